// The list offered under the composer while a mention or an emoji name is typed. Focus stays in the text
// box, which points at the selected row (aria-activedescendant); hovering selects a row, clicking picks it.
import type { ReactNode } from 'react';

export function SuggestionMenu<T>({
  id,
  label,
  items,
  selected,
  keyOf,
  render,
  onSelect,
  onPick,
}: {
  id: string;
  label: string;
  items: readonly T[];
  selected: number;
  keyOf(item: T): string;
  render(item: T): ReactNode;
  onSelect(index: number): void;
  onPick(item: T): void;
}) {
  return (
    <ul className="mention-menu" role="listbox" id={id} aria-label={label}>
      {items.map((item, i) => (
        <li
          key={keyOf(item)}
          id={`${id}-${i}`}
          role="option"
          aria-selected={i === selected}
          className={i === selected ? 'selected' : undefined}
          onMouseEnter={() => onSelect(i)}
          onMouseDown={(e) => {
            e.preventDefault();
            onPick(item);
          }}
        >
          {render(item)}
        </li>
      ))}
    </ul>
  );
}
