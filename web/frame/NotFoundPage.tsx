import { Link } from 'react-router-dom';
import { useT } from '@/i18n';

/** A frame route without a screen yet, or an address the app does not know: said so inside the frame. */
export function NotFoundPage() {
  const { t, p } = useT();
  return (
    <main className="not-found" aria-labelledby="not-found-title">
      <h1 id="not-found-title">{p('Not found.')}</h1>
      <p>
        <Link to="/">{t('ui.back')}</Link>
      </p>
    </main>
  );
}
