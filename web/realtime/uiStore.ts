// Live and layout state shared across screens: who is online, who is typing where, the member directory
// and the side panels. Presence and typing are fed by the event stream.
import { create } from 'zustand';
import { PRESENCE_STATUSES, type PresenceStatus, type StreamEvent } from './events';

export const TYPING_TTL_MS = 4500;
export const TYPING_PRUNE_MS = 2000;

const PANEL_LIMITS = { min: 280, max: 720 } as const;
const DETAILS_WIDTH_KEY = 'bw:detailsW';
const THREAD_WIDTH_KEY = 'bw:threadW';

/**
 * A member of the current workspace as ["members"] lists it; `id` is the user id or the agent id, and the
 * directory is keyed by `memberId`.
 */
export interface DirectoryEntry {
  id: string;
  memberId?: string;
  name?: string;
  handle?: string;
  /** "user" or "agent", as the server sends it. */
  kind?: string;
  avatarUrl?: string | null;
  avatarColor?: string | null;
  statusEmoji?: string | null;
  statusText?: string | null;
  [field: string]: unknown;
}

export interface UiStore {
  presence: Record<string, PresenceStatus | null>;
  /** Conversation id → member id → time of the member's last typing event (ms). */
  typing: Record<string, Record<string, number>>;
  /** Member id → member. */
  directory: Record<string, DirectoryEntry>;
  detailsMemberId: string | null;
  threadConvId: string | null;
  threadRootId: string | null;
  detailsWidth: number;
  threadWidth: number;
  viewerFile: unknown;
  viewerSiblings: unknown[];
  mobileDrawerOpen: boolean;

  setPresence(memberId: string, status: PresenceStatus | null): void;
  noteTyping(conversationId: string, memberId: string, at?: number): void;
  pruneTyping(now?: number): void;
  setDirectory(entries: DirectoryEntry[]): void;
  /** Opening the profile panel closes the thread panel, and the reverse. */
  openDetails(memberId: string | null): void;
  openThread(conversationId: string | null, rootId?: string | null): void;
  setDetailsWidth(width: number): void;
  setThreadWidth(width: number): void;
  openViewer(file: unknown, siblings?: unknown[]): void;
  setMobileDrawerOpen(open: boolean): void;
  /** Forgets everything live (used when the account is deleted). */
  reset(): void;
}

export function clampPanelWidth(width: number): number {
  return Math.min(PANEL_LIMITS.max, Math.max(PANEL_LIMITS.min, Math.round(width)));
}

function storedWidth(key: string, fallback: number): number {
  try {
    const raw = window.localStorage.getItem(key);
    const value = raw === null ? NaN : Number(raw);
    return Number.isFinite(value) ? clampPanelWidth(value) : fallback;
  } catch {
    return fallback;
  }
}

function storeWidth(key: string, width: number): void {
  try {
    window.localStorage.setItem(key, String(width));
  } catch {
    /* the width simply isn't remembered */
  }
}

/** Stores of other areas that hold live state and must be emptied with this one. */
const resetHooks: Array<() => void> = [];
export function onUiStoreReset(hook: () => void): void {
  resetHooks.push(hook);
}

export const useUiStore = create<UiStore>()((set) => ({
  presence: {},
  typing: {},
  directory: {},
  detailsMemberId: null,
  threadConvId: null,
  threadRootId: null,
  detailsWidth: storedWidth(DETAILS_WIDTH_KEY, 320),
  threadWidth: storedWidth(THREAD_WIDTH_KEY, 440),
  viewerFile: null,
  viewerSiblings: [],
  mobileDrawerOpen: false,

  setPresence: (memberId, status) => set((s) => ({ presence: { ...s.presence, [memberId]: status } })),
  noteTyping: (conversationId, memberId, at = Date.now()) =>
    set((s) => ({
      typing: { ...s.typing, [conversationId]: { ...s.typing[conversationId], [memberId]: at } },
    })),
  pruneTyping: (now = Date.now()) =>
    set((s) => {
      let changed = false;
      const typing: UiStore['typing'] = {};
      for (const [conversationId, members] of Object.entries(s.typing)) {
        const kept: Record<string, number> = {};
        for (const [memberId, at] of Object.entries(members)) {
          if (now - at > TYPING_TTL_MS) changed = true;
          else kept[memberId] = at;
        }
        if (Object.keys(kept).length > 0) typing[conversationId] = kept;
        else changed = true;
      }
      return changed ? { typing } : s;
    }),
  setDirectory: (entries) =>
    set({
      directory: Object.fromEntries(
        entries.flatMap((e) => (typeof e.memberId === 'string' ? [[e.memberId, e]] : [])),
      ),
    }),
  openDetails: (detailsMemberId) =>
    set(detailsMemberId ? { detailsMemberId, threadConvId: null, threadRootId: null } : { detailsMemberId }),
  openThread: (threadConvId, threadRootId = null) =>
    set(
      threadConvId
        ? { threadConvId, threadRootId, detailsMemberId: null }
        : { threadConvId: null, threadRootId: null },
    ),
  setDetailsWidth: (width) => {
    const detailsWidth = clampPanelWidth(width);
    storeWidth(DETAILS_WIDTH_KEY, detailsWidth);
    set({ detailsWidth });
  },
  setThreadWidth: (width) => {
    const threadWidth = clampPanelWidth(width);
    storeWidth(THREAD_WIDTH_KEY, threadWidth);
    set({ threadWidth });
  },
  openViewer: (viewerFile, viewerSiblings = []) => set({ viewerFile, viewerSiblings }),
  setMobileDrawerOpen: (mobileDrawerOpen) => set({ mobileDrawerOpen }),
  reset: () => {
    set({ presence: {}, typing: {}, directory: {} });
    resetHooks.forEach((hook) => hook());
  },
}));

/** Non-React access: `uiStore.getState()`, `uiStore.subscribe(...)`. */
export const uiStore = useUiStore;

/** The stream listener that keeps presence and typing current; installed once for the page. */
export function uiStoreListener(event: StreamEvent): void {
  const state = uiStore.getState();
  if (event.type === 'presence.update' && typeof event.memberId === 'string') {
    const status = PRESENCE_STATUSES.find((known) => known === event.status) ?? null;
    state.setPresence(event.memberId, status);
  } else if (
    event.type === 'typing' &&
    typeof event.conversationId === 'string' &&
    typeof event.memberId === 'string'
  ) {
    state.noteTyping(event.conversationId, event.memberId);
  }
}

let pruning: ReturnType<typeof setInterval> | null = null;

/** Starts the page-wide typing pruning; runs for the page's whole life. */
export function startUiPruning(): void {
  if (pruning !== null) return;
  pruning = setInterval(() => uiStore.getState().pruneTyping(), TYPING_PRUNE_MS);
}
