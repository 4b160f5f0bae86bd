import { useAppStore } from './appStore';
import { getBridge } from '@/api/bridge';
import { useT } from '@/i18n';
import { applyUpdate, checkForUpdate } from './update';

/** The sign-in page's footer inside the desktop program: version, update button and a live status line. */
export function VersionFooter() {
  const { t } = useT();
  const { config, update, updateStatus } = useAppStore();
  if (!getBridge() || !config) return null;
  const busy = updateStatus === 'checking' || updateStatus === 'installing';

  let status: { text: string; alert: boolean } | null = null;
  if (!config.updatesEnabled) status = { text: t('shell.update.disabled'), alert: false };
  else if (updateStatus === 'checking') status = { text: t('shell.update.checking'), alert: false };
  else if (updateStatus === 'installing') status = { text: t('shell.update.installing'), alert: false };
  else if (updateStatus === 'check_failed') status = { text: t('shell.update.checkFailed'), alert: true };
  else if (updateStatus === 'install_failed') status = { text: t('shell.notice.update_failed'), alert: true };
  else if (update) status = { text: t('shell.update', { version: update }), alert: false };
  else if (updateStatus === 'current') status = { text: t('shell.update.current'), alert: false };

  const label =
    updateStatus === 'installing'
      ? t('shell.update.installing')
      : updateStatus === 'checking'
        ? t('shell.update.checking')
        : update
          ? t('shell.update.install')
          : t('shell.update.check');

  return (
    <footer className="auth-foot stack stack--tight">
      <span>Brindlow v{config.version}</span>
      {config.updatesEnabled && (
        <button
          type="button"
          className="btn btn--link small"
          disabled={busy}
          onClick={() => void (update ? applyUpdate() : checkForUpdate())}
        >
          {label}
        </button>
      )}
      <span role={status?.alert ? 'alert' : 'status'} className="small">
        {status?.text}
      </span>
    </footer>
  );
}

/** The bottom bar offering a downloaded update while the app is in use. */
export function UpdatePrompt() {
  const { t } = useT();
  const { update, updateStatus, setUpdate } = useAppStore();
  if (!update) return null;
  const checking = updateStatus === 'checking';
  return (
    <div className="update-bar" role="status">
      {updateStatus === 'installing' ? (
        <>
          <span className="pulse" aria-hidden="true" /> {t('shell.update.installing')}
        </>
      ) : (
        <>
          <span>{t('shell.update', { version: update })}</span>
          <button
            type="button"
            className="btn btn--primary"
            disabled={checking}
            onClick={() => void applyUpdate()}
          >
            {t('shell.update.apply')}
          </button>
          <button
            type="button"
            className="icon-btn"
            aria-label={t('shell.dismiss')}
            disabled={checking}
            onClick={() => setUpdate(null)}
          >
            ×
          </button>
        </>
      )}
    </div>
  );
}
