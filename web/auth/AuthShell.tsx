import type { ReactNode } from 'react';
import { Brand } from '@/ui/Brand';
import { LanguagePicker } from '@/i18n/LanguagePicker';

/** The signed-out page: brand and compact language picker above one centred card. */
export function AuthShell({ children, below }: { children: ReactNode; below?: ReactNode }) {
  return (
    <main className="auth-page">
      <div className="auth-top">
        <Brand />
        <LanguagePicker compact />
      </div>
      <section className="card auth-card">{children}</section>
      {below}
    </main>
  );
}
