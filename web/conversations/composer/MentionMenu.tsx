// The list of members an "@" can name; hovering selects a row, clicking picks it.
import { useT } from '@/i18n';
import type { MentionCandidate } from './mentions';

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
    <ul className="mention-menu" role="listbox" id={id} aria-label={t('ui.mentionSuggestions')}>
      {candidates.map((c, i) => (
        <li
          key={c.memberId}
          id={`${id}-${i}`}
          role="option"
          aria-selected={i === selected}
          className={i === selected ? 'selected' : undefined}
          onMouseEnter={() => onSelect(i)}
          onMouseDown={(e) => {
            e.preventDefault();
            onPick(c);
          }}
        >
          <strong>@{c.handle}</strong> <span>{c.name}</span>
          {c.kind !== 'human' && (
            <span className="tag">{c.kind === 'agent' ? t('ui.agent') : t('ui.broadcast')}</span>
          )}
        </li>
      ))}
    </ul>
  );
}
