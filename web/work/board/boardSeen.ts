import { readStorage, writeStorage } from '@/ui/storage';
/** What the marker reads of a card. */
export interface TaskStamp {
  id: string;
  updatedAt?: string;
}

const key = (workspaceId: string) => `bw:boardLastSeen:${workspaceId}`;

/** A workspace seen for the first time starts "now", so old cards don't light the badge. */
export function readBoardLastSeen(workspaceId: string, now: number): number {
  const stored = Number(readStorage(key(workspaceId)));
  if (Number.isFinite(stored) && stored > 0) return stored;
  writeStorage(key(workspaceId), String(now));
  return now;
}

const listeners = new Set<() => void>();

export function subscribeBoardLastSeen(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function writeBoardLastSeen(workspaceId: string, value: number): void {
  writeStorage(key(workspaceId), String(value));
  for (const l of [...listeners]) l();
}

export function unseenTaskCount(tasks: TaskStamp[] | undefined, lastSeen: number): number {
  return (tasks ?? []).filter((t) => t.updatedAt && Date.parse(t.updatedAt) > lastSeen).length;
}

/** While the board is open: the later of now and the newest card change. */
export function seenUpTo(tasks: TaskStamp[] | undefined, now: number): number {
  return Math.max(now, ...(tasks ?? []).map((t) => (t.updatedAt ? Date.parse(t.updatedAt) || 0 : 0)));
}
