// The list of members an "@" can name.
import { useT } from '@/i18n';
import type { MentionCandidate } from './mentions';
import { SuggestionMenu } from './SuggestionMenu';

export function MentionMenu({
  id,
  candidates,
  selected,
  onSelect,
  onPick,
}: {
  id: string;
  candidates: readonly MentionCandidate[];
  selected: number;
  onSelect(index: number): void;
  onPick(candidate: MentionCandidate): void;
}) {
  const { t } = useT();
  return (
    <SuggestionMenu
      id={id}
      label={t('ui.mentionSuggestions')}
      items={candidates}
      selected={selected}
      keyOf={(c) => c.memberId}
      onSelect={onSelect}
      onPick={onPick}
      render={(c) => (
        <>
          <strong>@{c.handle}</strong> <span>{c.name}</span>
          {c.kind !== 'human' && (
            <span className="tag">{c.kind === 'agent' ? t('ui.agent') : t('ui.broadcast')}</span>
          )}
        </>
      )}
    />
  );
}
