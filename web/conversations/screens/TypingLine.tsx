import { useT } from '@/i18n';
import { useUiStore } from '@/realtime/uiStore';
import type { DirectoryMember } from './directory';
import { othersTyping } from './rules';

/** Who else is typing here; the UiStore forgets a typist 4.5 to 6.5 s after their last keystroke event. */
export function TypingLine({
  conversationId,
  meMemberId,
  directory,
}: {
  conversationId: string;
  meMemberId: string;
  directory: Map<string, DirectoryMember>;
}) {
  const { t, p } = useT();
  const perMember = useUiStore((s) => s.typing[conversationId]);
  const typists = othersTyping(perMember, meMemberId);
  return (
    <div className="typing-line" aria-live="polite">
      {typists.length > 0 && (
        <>
          <span className="typing-line__dots" aria-hidden="true">
            <span />
            <span />
            <span />
          </span>
          {t('ui.isTyping', {
            name: typists.map((id) => directory.get(id)?.name ?? p('someone')).join(', '),
          })}
        </>
      )}
    </div>
  );
}
