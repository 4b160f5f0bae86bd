import { appendQuery } from './origin';
import { api } from './request';

const MAX_PAGES = 50;

export interface PagedResult<T> {
  items: T[];
  /** The last page as the server sent it; it may carry members beside the list. */
  lastPage: Record<string, unknown>;
}

/**
 * Collects a cursor-paged list. The page cap keeps a server that never stops handing out cursors from
 * pinning the client in a request loop.
 */
export class CursorPager<T = unknown> {
  constructor(
    private readonly path: string,
    private readonly field: string,
  ) {}

  async collect(signal?: AbortSignal): Promise<PagedResult<T>> {
    const items: T[] = [];
    let lastPage: Record<string, unknown> = {};
    let cursor: string | null = null;
    for (let page = 0; page < MAX_PAGES; page++) {
      const path: string = cursor === null ? this.path : appendQuery(this.path, 'cursor', cursor);
      lastPage = (await api.get<Record<string, unknown> | null>(path, signal)) ?? {};
      const list = lastPage[this.field];
      if (Array.isArray(list)) items.push(...(list as T[]));
      const next = lastPage.nextCursor;
      if (typeof next !== 'string' || next === '') break;
      cursor = next;
    }
    return { items, lastPage };
  }
}
