// The emoji whose names start with (or hold) the ":ro" being typed.
import { useT } from '@/i18n';
import { SuggestionMenu } from './SuggestionMenu';

export interface ShortcodeCandidate {
  name: string;
  emoji: string;
}

export function ShortcodeMenu({
  id,
  candidates,
  selected,
  onSelect,
  onPick,
}: {
  id: string;
  candidates: readonly ShortcodeCandidate[];
  selected: number;
  onSelect(index: number): void;
  onPick(candidate: ShortcodeCandidate): void;
}) {
  const { p } = useT();
  return (
    <SuggestionMenu
      id={id}
      label={p('Emoji suggestions')}
      items={candidates}
      selected={selected}
      keyOf={(c) => c.name}
      onSelect={onSelect}
      onPick={onPick}
      render={(c) => (
        <>
          <span className="shortcode-emoji" aria-hidden="true">
            {c.emoji}
          </span>{' '}
          <span>:{c.name}:</span>
        </>
      )}
    />
  );
}
