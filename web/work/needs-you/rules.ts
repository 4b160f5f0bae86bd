import type { NeedsYouItem } from './queries';

// The kinds the inbox knows how to show; anything else is neither shown nor counted.
export const KEPT_KINDS: readonly string[] = [
  'approval',
  'task_review',
  'verification_failed',
  'stalled_goal',
  'budget',
];

export function keptItems(items: readonly unknown[] | undefined): NeedsYouItem[] {
  return (items ?? []).filter((item): item is NeedsYouItem => {
    const kind = (item as { kind?: unknown } | null)?.kind;
    return typeof kind === 'string' && KEPT_KINDS.includes(kind);
  });
}

export function inboxCounts(items: readonly NeedsYouItem[]) {
  return {
    total: items.length,
    critical: items.filter((i) => i.priority === 'critical').length,
    high: items.filter((i) => i.priority === 'high').length,
  };
}

/** What an item offers: "open" (and "preview") are links; decisions need a way to decide and a writer. */
export function itemActions(item: NeedsYouItem, canWrite: boolean): { links: string[]; buttons: string[] } {
  // A request whose link is the bare Approvals page is decided there only (credential requests).
  const actions = item.kind === 'approval' && item.link === '/approvals' ? ['open'] : item.actions;
  const links = actions.filter((a) => a === 'open' || a === 'preview');
  const buttons = canWrite ? actions.filter((a) => a !== 'open' && a !== 'preview') : [];
  return { links, buttons };
}

/** A kind tag as words: "task_review" → "task review". */
export const kindTag = (kind: string) => kind.replaceAll('_', ' ');
