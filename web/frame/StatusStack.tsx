import { useAppStore } from '@/boot/appStore';
import { useT } from '@/i18n';

/** Vault warning and shell notices, pinned at the top centre above every screen. */
export function StatusStack() {
  const { t } = useT();
  const { secretDown, notice, setSecretDown, setNotice } = useAppStore();
  if (!secretDown && !notice) return null;
  return (
    <div className="status-stack">
      {secretDown && (
        <div className="status-entry" role="alert">
          <span>{t('shell.secretDown')}</span>
          <button
            type="button"
            className="icon-btn"
            aria-label={t('shell.dismiss')}
            onClick={() => setSecretDown(false)}
          >
            ×
          </button>
        </div>
      )}
      {notice && (
        <div className="status-entry" role="status">
          <span>{t(`shell.notice.${notice}`)}</span>
          <button
            type="button"
            className="icon-btn"
            aria-label={t('shell.dismiss')}
            onClick={() => setNotice(null)}
          >
            ×
          </button>
        </div>
      )}
    </div>
  );
}
