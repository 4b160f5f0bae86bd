import { useQuery } from '@tanstack/react-query';
import { useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { pinsQuery } from './api';
import type { DirectoryMember } from './directory';
import { pinExcerpt } from './rules';

export function PinsDialog({
  conversationId,
  directory,
  onClose,
}: {
  conversationId: string;
  directory: Map<string, DirectoryMember>;
  onClose: () => void;
}) {
  const { t, p } = useT();
  const pins = useQuery(pinsQuery(conversationId));
  const list = pins.data?.pins ?? [];
  return (
    <Dialog
      title={t('ui.pinnedMessages')}
      sub={t('ui.hoverAnyMessageAndClickThePinToKeepItHere')}
      onClose={onClose}
    >
      {pins.isPending ? (
        <p className="muted" role="status">
          {t('ui.loadingPinnedMessages')}
        </p>
      ) : list.length === 0 ? (
        <p className="muted">
          {t('ui.nothingPinnedYetPinADecisionALinkOrAStandingRuleSoItStopsDrowningInScrollba')}
        </p>
      ) : (
        <ul className="pins-list stack">
          {list.map((pin) => {
            const pinner = pin.pinnedBy ? directory.get(pin.pinnedBy)?.name : undefined;
            return (
              <li key={pin.id} className="pins-list__item">
                <div className="small">
                  <strong>{directory.get(pin.memberId)?.name ?? p('Unknown')}</strong>
                  {pinner && (
                    <span className="muted">
                      {' '}
                      · {t('ui.pinnedBy')} {pinner}
                    </span>
                  )}
                </div>
                <p>{pinExcerpt(pin.bodyMd)}</p>
              </li>
            );
          })}
        </ul>
      )}
      <div className="dialog__actions">
        <button type="button" className="btn" onClick={onClose} aria-label={t('ui.closePinnedMessages')}>
          {t('ui.close')}
        </button>
      </div>
    </Dialog>
  );
}
