import { useT } from '@/i18n';
import { mobilePlatform, openInAppLink } from './modes';

/** Phones get a way into the mobile app; no store listing is configured, so the install button stays hidden. */
export function OpenInApp({ token }: { token: string }) {
  const { t } = useT();
  const platform = mobilePlatform(
    navigator.userAgent,
    navigator.platform ?? '',
    navigator.maxTouchPoints ?? 0,
  );
  const link = openInAppLink(platform, token);
  if (!link) return null;
  return (
    <div className="card invite-team">
      <strong>{t('invite.app.title')}</strong>
      <a className="btn btn--primary btn--block" href={link}>
        {t('invite.app.open')}
      </a>
      <p className="muted small">{t('invite.app.pending')}</p>
      <p className="muted small">{t('invite.app.browser')}</p>
    </div>
  );
}
