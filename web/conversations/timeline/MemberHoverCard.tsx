// The card that opens when the pointer rests on an author's avatar or name.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { memberStatus } from '@/api/status';
import { useT } from '@/i18n';
import type { DirectoryEntry } from '@/realtime/uiStore';
import { useUiStore } from '@/realtime/uiStore';
import { AvatarImage } from './AvatarImage';
import { nonEmptyText } from '@/api/guards';
import { presenceOf } from '@/realtime/presence';

const OPEN_DELAY_MS = 350;
const CLOSE_DELAY_MS = 120;

/** The word beside the status dot, and the dot's own state. */
export function hoverStatus(
  entry: DirectoryEntry,
  presence: string | null | undefined,
): { word: string; dot: string } {
  const dot = presenceOf(entry, presence);
  // An agent's own status word ("paused") says more than its dot.
  const word = !presence && entry.kind === 'agent' ? (nonEmptyText(entry.status) ?? dot) : dot;
  return { word, dot };
}

/** The presence words the app translates; an agent's own status word from the server shows as it comes. */
function presenceWord(word: string, p: (text: string) => string): string {
  switch (word) {
    case 'online':
      return p('online');
    case 'offline':
      return p('offline');
    case 'working':
      return p('working');
    case 'idle':
      return p('idle');
    default:
      return word;
  }
}

// An emoji alone is a status too; an expired one is not shown.
function statusLine(entry: DirectoryEntry): string | null {
  const status = memberStatus(entry, Date.now());
  return status ? [status.emoji, status.text].filter(Boolean).join(' ') : null;
}

export function MemberHoverCard({ entry, children }: { entry: DirectoryEntry | null; children: ReactNode }) {
  const [open, setOpen] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  if (!entry) return <>{children}</>;
  const schedule = (next: boolean, delay: number) => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setOpen(next), delay);
  };
  return (
    <span
      className="hover-card-anchor"
      onMouseEnter={() => schedule(true, OPEN_DELAY_MS)}
      onMouseLeave={() => schedule(false, CLOSE_DELAY_MS)}
    >
      {children}
      {open && <HoverCard entry={entry} />}
    </span>
  );
}

// Every drawn message has two anchors and almost none is ever hovered: the card's texts and presence are
// read only while it is open.
function HoverCard({ entry }: { entry: DirectoryEntry }) {
  const { p } = useT();
  const presence = useUiStore((s) => s.presence[String(entry.memberId ?? entry.id)]);
  const status = hoverStatus(entry, presence);
  const line = statusLine(entry);
  const avatar = nonEmptyText(entry.avatarUrl);
  return (
    <span className="hover-card" role="tooltip">
      <span className="hover-card-head">
        <span
          className={`avatar avatar-lg${entry.kind === 'agent' ? ' avatar-agent' : ''}`}
          aria-hidden="true"
        >
          <AvatarImage url={avatar} initial={(nonEmptyText(entry.name) ?? '?').slice(0, 1)} />
          <span className={`status-dot status-${status.dot}`} />
        </span>
        <span>
          <strong>{nonEmptyText(entry.name)}</strong>
          {nonEmptyText(entry.handle) && <span className="muted"> @{nonEmptyText(entry.handle)}</span>}
          <span className="hover-card-status">{presenceWord(status.word, p)}</span>
        </span>
      </span>
      {line && <span className="hover-card-line">{line}</span>}
      {nonEmptyText(entry.title) && <span className="hover-card-line">{nonEmptyText(entry.title)}</span>}
      {nonEmptyText(entry.brief) && (
        <span className="hover-card-line muted">{nonEmptyText(entry.brief)}</span>
      )}
      <span className="hover-card-hint">{p('Click avatar or name for full profile')}</span>
    </span>
  );
}
