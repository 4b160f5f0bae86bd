/**
 * A practice request carried to the user's bot DM in the navigation state `learn`. The DM screen places it in the
 * composer, unsent, once per hand-off id.
 */
export interface LearnHandoff {
  id: string;
  userId: string;
  workspaceId: string;
  memberId: string;
  text: string;
}

/** Longest request handed to the composer; longer texts are ignored rather than cut. */
export const HANDOFF_MAX_CHARS = 4000;

export function newHandoff(fields: Omit<LearnHandoff, 'id'>): LearnHandoff {
  return { id: crypto.randomUUID(), ...fields };
}

/**
 * The hand-off in a navigation state when it is well formed and meant for this user, team and DM; anything else
 * (a stale entry from another team, a forged state) is ignored.
 */
export function handoffFor(
  state: unknown,
  here: { userId: string; workspaceId: string; memberId: string },
): LearnHandoff | null {
  if (!state || typeof state !== 'object') return null;
  const learn = (state as { learn?: unknown }).learn;
  if (!learn || typeof learn !== 'object') return null;
  const h = learn as Partial<Record<keyof LearnHandoff, unknown>>;
  if (typeof h.id !== 'string' || h.id === '') return null;
  if (typeof h.text !== 'string' || h.text.trim() === '' || h.text.length > HANDOFF_MAX_CHARS) return null;
  if (!here.userId || h.userId !== here.userId) return null;
  if (!here.workspaceId || h.workspaceId !== here.workspaceId) return null;
  if (!here.memberId || h.memberId !== here.memberId) return null;
  return { id: h.id, userId: h.userId, workspaceId: h.workspaceId, memberId: h.memberId, text: h.text };
}

// Ids already placed in a composer in this page's life: going back and forward to the same history entry, or a
// second render before the state is cleared, must not add the request twice.
const taken = new Set<string>();

export function handoffTaken(id: string): boolean {
  return taken.has(id);
}

/** True the first time an id is taken. */
export function takeHandoff(id: string): boolean {
  if (taken.has(id)) return false;
  taken.add(id);
  return true;
}
