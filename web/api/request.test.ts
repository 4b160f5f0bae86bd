import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CursorPager } from './pager';
import { api, ApiError, isAbort } from './request';
import { sessionToken } from './session';

type Handler = (url: string, init: RequestInit) => Response;

function stubFetch(handler: Handler) {
  const calls: Array<{ url: string; init: RequestInit }> = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      calls.push({ url, init });
      return handler(url, init);
    }),
  );
  return calls;
}

const json = (status: number, body: unknown) =>
  new Response(typeof body === 'string' ? body : JSON.stringify(body), { status });

beforeEach(() => sessionToken.clear());
afterEach(() => vi.unstubAllGlobals());

/** Just enough of XMLHttpRequest to drive an upload from the test. */
class FakeXhr {
  static install(): FakeXhr[] {
    const sent: FakeXhr[] = [];
    vi.stubGlobal(
      'XMLHttpRequest',
      class extends FakeXhr {
        constructor() {
          super();
          sent.push(this);
        }
      },
    );
    return sent;
  }
  url = '';
  body: unknown;
  aborted = false;
  headers: Record<string, string> = {};
  status = 0;
  responseText = '';
  withCredentials = false;
  private listeners = new EventTarget();
  readonly upload = new EventTarget();
  open(_method: string, url: string) {
    this.url = url;
  }
  setRequestHeader(name: string, value: string) {
    this.headers[name] = value;
  }
  addEventListener(type: string, fn: EventListener) {
    this.listeners.addEventListener(type, fn);
  }
  send(body: unknown) {
    this.body = body;
  }
  abort() {
    this.aborted = true;
    this.listeners.dispatchEvent(new Event('abort'));
  }
  progress(loaded: number, total: number) {
    this.upload.dispatchEvent(
      Object.assign(new Event('progress'), { loaded, total, lengthComputable: true }),
    );
  }
  respond(status: number, text: string) {
    this.status = status;
    this.responseText = text;
    this.listeners.dispatchEvent(new Event('load'));
  }
}

describe('request', () => {
  it('sends JSON with the bearer token and parses the answer', async () => {
    sessionToken.set('tok');
    const calls = stubFetch(() => json(200, { ok: 1 }));
    await expect(api.post('/things', { a: 1 })).resolves.toEqual({ ok: 1 });
    const { url, init } = calls[0]!;
    expect(url).toBe('/api/things');
    expect(init.method).toBe('POST');
    expect(init.credentials).toBe('include');
    expect(init.body).toBe('{"a":1}');
    expect(init.headers).toEqual({
      accept: 'application/json',
      'content-type': 'application/json',
      authorization: 'Bearer tok',
    });
  });

  it('sends no body and no content type for an empty body, and nothing back for 204', async () => {
    const calls = stubFetch(() => new Response(null, { status: 204 }));
    await expect(api.post('/x', null)).resolves.toBeUndefined();
    expect(calls[0]!.init.body).toBeUndefined();
    expect(calls[0]!.init.headers).toEqual({ accept: 'application/json' });
  });

  it('uploads a multipart form with one part named "file", reports progress and maps refusals', async () => {
    sessionToken.set('tok');
    const sent = FakeXhr.install();
    const seen: Array<[number, number]> = [];
    const ok = api.upload<{ key: string }>('/uploads', new Blob(['hi']), {
      onProgress: (done, total) => seen.push([done, total]),
    });
    const xhr = sent[0]!;
    expect(xhr.url).toBe('/api/uploads');
    expect([...(xhr.body as FormData).keys()]).toEqual(['file']);
    expect(xhr.headers).toEqual({ accept: 'application/json', authorization: 'Bearer tok' });
    expect(xhr.headers).not.toHaveProperty('content-type');
    xhr.progress(1, 2);
    xhr.respond(201, '{"key":"k1"}');
    await expect(ok).resolves.toEqual({ key: 'k1' });
    expect(seen).toEqual([[1, 2]]);

    const refused = api.upload('/uploads', new Blob(['hi']));
    sent[1]!.respond(413, '{"error":"file_too_large","limitBytes":5}');
    await expect(refused).rejects.toMatchObject({
      message: 'file_too_large',
      status: 413,
      body: { limitBytes: 5 },
    });
  });

  it('aborts an upload when its signal fires', async () => {
    const sent = FakeXhr.install();
    const controller = new AbortController();
    const pending = api.upload('/uploads', new Blob(['hi']), { signal: controller.signal });
    controller.abort();
    const error = await pending.catch((e: unknown) => e);
    expect(isAbort(error)).toBe(true);
    expect(sent[0]!.aborted).toBe(true);
  });

  it.each([
    [
      'an error code',
      400,
      { error: 'validation', field: 'x' },
      'validation',
      { error: 'validation', field: 'x' },
    ],
    ['no error member', 500, { detail: 'boom' }, 'http_500', { detail: 'boom' }],
    ['a body that is not JSON', 502, '<html>bad gateway</html>', 'http_502', {}],
    ['a JSON array', 400, [1, 2], 'http_400', {}],
  ])('raises ApiError for %s', async (_name, status, body, message, parsed) => {
    stubFetch(() => json(status, body));
    const error = await api.get('/x').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ message, status, body: parsed });
  });

  it('clears the token on the first 401 that carried it, and leaves the slot alone otherwise', async () => {
    stubFetch(() => json(401, { error: 'unauthenticated' }));
    sessionToken.clear();
    await expect(api.get('/me')).rejects.toThrow('unauthenticated');
    sessionToken.set('kept');
    stubFetch(() => json(403, { error: 'unauthorized' }));
    await expect(api.get('/x')).rejects.toThrow('unauthorized');
    expect(sessionToken.get()).toBe('kept');
    stubFetch(() => json(401, {}));
    await expect(api.get('/x')).rejects.toThrow('http_401');
    expect(sessionToken.get()).toBeNull();
  });

  it('keeps a token stored while a refused request was out', async () => {
    sessionToken.set('old');
    let answer: (r: Response) => void = () => {};
    vi.stubGlobal('fetch', () => new Promise<Response>((resolve) => (answer = resolve)));
    const pending = api.get('/x').catch((e: unknown) => e);
    sessionToken.set('new');
    answer(json(401, {}));
    expect(await pending).toMatchObject({ status: 401 });
    expect(sessionToken.get()).toBe('new');
  });

  it('lets a non-JSON success body fail the call', async () => {
    stubFetch(() => new Response('not json', { status: 200 }));
    await expect(api.get('/x')).rejects.toThrow(SyntaxError);
  });
});

describe('CursorPager', () => {
  it('follows cursors, collects the field and keeps the last page', async () => {
    const pages: Record<string, unknown> = {
      '/api/goals': { goals: [1, 2], nextCursor: 'c 1' },
      '/api/goals?cursor=c%201': { nextCursor: 'c2' },
      '/api/goals?cursor=c2': { goals: [3], nextCursor: '', total: 3 },
    };
    const calls = stubFetch((url) => json(200, pages[url]));
    const result = await new CursorPager<number>('/goals', 'goals').collect();
    expect(result.items).toEqual([1, 2, 3]);
    expect(result.lastPage).toEqual({ goals: [3], nextCursor: '', total: 3 });
    expect(calls).toHaveLength(3);
  });

  it('stops after 50 pages even when the server keeps handing out cursors', async () => {
    let n = 0;
    const calls = stubFetch(() => json(200, { tasks: [n], nextCursor: `c${++n}` }));
    const result = await new CursorPager('/tasks', 'tasks').collect();
    expect(calls).toHaveLength(50);
    expect(result.items).toHaveLength(50);
  });
});
