// A member's avatar with their presence dot; as a button it opens their profile panel.
import { mediaUrl } from '@/api/media';
import type { DirectoryEntry } from '@/realtime/uiStore';
import { uiStore, useUiStore } from '@/realtime/uiStore';
import { nonEmptyText } from '@/api/guards';
import { presenceOf } from '@/realtime/presence';

interface Props {
  entry: DirectoryEntry;
  size?: 'md' | 'lg';
  /** The accessible name of the button that opens the profile panel; without it the avatar is decoration. */
  openLabel?: string;
}

export function PersonAvatar({ entry, size = 'md', openLabel }: Props) {
  const live = useUiStore((s) => s.presence[entry.memberId]);
  const dot = presenceOf(entry, live);
  const photo = nonEmptyText(entry.avatarUrl);
  const className = `avatar${size === 'lg' ? ' avatar-lg' : ''}${entry.kind === 'agent' ? ' avatar-agent' : ''}`;
  const inner = (
    <>
      {photo ? (
        <img src={mediaUrl(photo)} alt="" />
      ) : (
        (nonEmptyText(entry.name) ?? '?').slice(0, 1).toUpperCase()
      )}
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
