// The task dialog's comment box: plain text with the composer's "@" menu, so that a bot or a teammate is
// named by picking them rather than by remembering their exact handle.
import { useId, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import {
  applyMention,
  detectMention,
  mentionCandidates,
  MentionMenu,
  type MentionCandidate,
  type MentionQuery,
} from '@/conversations/composer';
import { useT } from '@/i18n';
import type { DirectoryEntry } from '@/realtime/uiStore';

export function CommentBox({
  value,
  directory,
  busy,
  onChange,
  onSave,
  onCancel,
}: {
  value: string;
  directory: readonly DirectoryEntry[];
  busy: boolean;
  onChange(text: string): void;
  onSave(): void;
  onCancel(): void;
}) {
  const { p } = useT();
  const menuId = useId();
  const box = useRef<HTMLTextAreaElement>(null);
  const caretAfterPick = useRef<number | null>(null);
  const [query, setQuery] = useState<MentionQuery | null>(null);
  const [selection, setSelection] = useState<{ rows: MentionCandidate[] | null; index: number }>({
    rows: null,
    index: 0,
  });

  // A comment names people and bots one by one: "everyone" is a conversation's word, not a card's.
  const candidates = useMemo(
    () => (query ? mentionCandidates(query.q, directory, '').filter((c) => c.kind !== 'special') : []),
    [query, directory],
  );
  const menuOpen = query !== null && candidates.length > 0;
  const selected = selection.rows === candidates ? selection.index : 0;

  useLayoutEffect(() => {
    const caret = caretAfterPick.current;
    if (caret === null || !box.current) return;
    caretAfterPick.current = null;
    box.current.focus();
    box.current.setSelectionRange(caret, caret);
  });

  const pick = (candidate: MentionCandidate) => {
    if (!query) return;
    const result = applyMention(value, query, candidate.handle);
    caretAfterPick.current = result.caret;
    onChange(result.text);
    setQuery(null);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.nativeEvent.isComposing) return;
    if (menuOpen) {
      const step = e.key === 'ArrowDown' ? 1 : e.key === 'ArrowUp' ? -1 : 0;
      if (step !== 0) {
        e.preventDefault();
        setSelection({ rows: candidates, index: (selected + step + candidates.length) % candidates.length });
        return;
      }
      if (e.key === 'Tab' || (e.key === 'Enter' && !e.shiftKey && !e.ctrlKey && !e.metaKey)) {
        e.preventDefault();
        const candidate = candidates[selected];
        if (candidate) pick(candidate);
        return;
      }
      if (e.key === 'Escape') {
        // Closing the menu must not close the comment box or the dialog around it.
        e.preventDefault();
        e.stopPropagation();
        setQuery(null);
        return;
      }
    }
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      onSave();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onCancel();
    }
  };

  const label = p('Write a comment. ⌘↵ to save, Esc to cancel. @ to mention.');
  return (
    <div className="stack stack--tight task-comment-box">
      {menuOpen && (
        <MentionMenu
          id={menuId}
          candidates={candidates}
          selected={selected}
          onSelect={(index) => setSelection({ rows: candidates, index })}
          onPick={pick}
        />
      )}
      <textarea
        ref={box}
        autoFocus
        rows={3}
        aria-label={label}
        placeholder={label}
        role="combobox"
        aria-autocomplete="list"
        aria-expanded={menuOpen}
        aria-controls={menuOpen ? menuId : undefined}
        aria-activedescendant={menuOpen ? `${menuId}-${selected}` : undefined}
        value={value}
        onChange={(e) => {
          onChange(e.target.value);
          setQuery(detectMention(e.target.value, e.target.selectionStart));
        }}
        onSelect={(e) => setQuery(detectMention(e.currentTarget.value, e.currentTarget.selectionStart))}
        onKeyDown={onKeyDown}
      />
      <div className="work-row">
        <button
          type="button"
          className="btn btn--small btn--primary"
          disabled={!value.trim() || busy}
          onClick={onSave}
        >
          {p('Save')}
        </button>
        <button type="button" className="btn btn--small" onClick={onCancel}>
          {p('Cancel')}
        </button>
      </div>
    </div>
  );
}
