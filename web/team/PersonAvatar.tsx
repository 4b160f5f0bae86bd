// A member's avatar with their presence dot; as a button it opens their profile panel.
import { mediaUrl } from '@/api/media';
import type { DirectoryEntry } from '@/realtime/uiStore';
import { uiStore, useUiStore } from '@/realtime/uiStore';

function text(value: unknown): string | null {
  return typeof value === 'string' && value ? value : null;
}

/** The dot's state: live presence first; else an agent's own status (working, idle; paused or failed read as offline). */
export function presenceOf(
  entry: { kind: string; status?: unknown },
  live: string | null | undefined,
): string {
  if (live) return live;
  if (entry.kind !== 'agent') return 'offline';
  const own = text(entry.status) ?? 'idle';
  return own === 'working' ? 'working' : own === 'paused' || own === 'error' ? 'offline' : 'idle';
}

interface Props {
  entry: DirectoryEntry;
  size?: 'md' | 'lg';
  /** The accessible name of the button that opens the profile panel; without it the avatar is decoration. */
  openLabel?: string;
}

export function PersonAvatar({ entry, size = 'md', openLabel }: Props) {
  const live = useUiStore((s) => s.presence[entry.memberId]);
  const dot = presenceOf(entry, live);
  const photo = text(entry.avatarUrl);
  const className = `avatar${size === 'lg' ? ' avatar-lg' : ''}${entry.kind === 'agent' ? ' avatar-agent' : ''}`;
  const inner = (
    <>
      {photo ? <img src={mediaUrl(photo)} alt="" /> : (text(entry.name) ?? '?').slice(0, 1).toUpperCase()}
      <span className={`status-dot status-${dot}`} />
    </>
  );
  if (!openLabel)
    return (
      <span className={className} aria-hidden="true">
        {inner}
      </span>
    );
  return (
    <button
      type="button"
      className={className}
      aria-label={openLabel}
      onClick={(e) => {
        e.stopPropagation();
        uiStore.getState().openDetails(entry.memberId);
      }}
    >
      {inner}
    </button>
  );
}
