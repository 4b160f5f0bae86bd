// One reading of a member's presence for the avatars, hover cards, the DM header and the profile panel: live
// presence first, else what an agent says of itself.
import { nonEmptyText } from '@/api/guards';

/** The dot's state: live presence first; else an agent's own status (working, idle; paused or failed read as offline). */
export function presenceOf(
  entry: { kind: string; status?: unknown },
  live: string | null | undefined,
): string {
  if (live) return live;
  if (entry.kind !== 'agent') return 'offline';
  const own = nonEmptyText(entry.status) ?? 'idle';
  return own === 'working' ? 'working' : own === 'paused' || own === 'error' ? 'offline' : 'idle';
}
