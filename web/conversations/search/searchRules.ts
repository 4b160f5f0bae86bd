// Pure rules of the search box: excerpt highlighting, where a match opens, and the scoped query cache.

export const MIN_QUERY = 3;
export const CACHE_SIZE = 40;
export const DEBOUNCE_MS = 220;
/** The server brackets each hit in an excerpt with this invisible separator. */
export const HIT_MARK = '\u2063';

export interface SearchMatch {
  id: string;
  ts: string;
  bodyMd: string;
  author?: { name?: string | null; handle?: string | null } | null;
  conversation?: { id: string; kind: string; name?: string | null; otherMemberId?: string | null } | null;
}

export interface ExcerptPart {
  text: string;
  hit: boolean;
}

/** Parts at odd positions are hits; empty parts are dropped so no empty highlight renders. */
export function splitExcerpt(excerpt: string): ExcerptPart[] {
  return excerpt
    .split(HIT_MARK)
    .map((text, i) => ({ text, hit: i % 2 === 1 }))
    .filter((part) => part.text.length > 0);
}

/** Where opening a match goes; null when it has no conversation. A note to self has no other member. */
export function matchPath(match: SearchMatch, myMemberId: string | null): string | null {
  const c = match.conversation;
  if (!c) return null;
  const suffix = `?m=${encodeURIComponent(match.id)}`;
  if (c.kind === 'dm') {
    const other = c.otherMemberId ?? myMemberId;
    return other ? `/d/${encodeURIComponent(other)}${suffix}` : null;
  }
  return `/c/${encodeURIComponent(c.id)}${suffix}`;
}

/**
 * Recent answers by query, for one account in one workspace only: reading or writing under another
 * scope empties it first, so a previous team's matches never show (and never fail to open).
 */
export class SearchCache {
  private scope: string | null = null;
  private readonly entries = new Map<string, SearchMatch[]>();

  constructor(private readonly limit = CACHE_SIZE) {}

  private enter(scope: string) {
    if (scope === this.scope) return;
    this.scope = scope;
    this.entries.clear();
  }

  get(scope: string, query: string): SearchMatch[] | undefined {
    this.enter(scope);
    return this.entries.get(query);
  }

  set(scope: string, query: string, matches: SearchMatch[]): void {
    this.enter(scope);
    this.entries.delete(query);
    this.entries.set(query, matches);
    while (this.entries.size > this.limit) {
      const oldest = this.entries.keys().next().value as string;
      this.entries.delete(oldest);
    }
  }
}
