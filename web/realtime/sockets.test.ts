import { describe, expect, it, vi } from 'vitest';
import { SseSocket } from './sockets';

function bodyOf(chunks: string[], fail = false): ReadableStream<Uint8Array> {
  const encoder = new TextEncoder();
  return new ReadableStream({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(encoder.encode(chunk));
      if (fail) controller.error(new Error('reset'));
      else controller.close();
    },
  });
}

function run(response: Response | Error) {
  const fetchImpl = vi.fn(async (_url: string, _init?: RequestInit) => {
    if (response instanceof Error) throw response;
    return response;
  });
  const socket = new SseSocket(
    'http://server.test/events/stream?cursor=1-0',
    fetchImpl as unknown as typeof fetch,
  );
  const seen: string[] = [];
  socket.onopen = () => seen.push('open');
  socket.onmessage = (data) => seen.push(`data ${String(data)}`);
  const closed = new Promise<number>((resolve) => (socket.onclose = resolve));
  return { socket, seen, closed, fetchImpl };
}

describe('SseSocket', () => {
  it.each([
    [401, 4401],
    [403, 1006],
    [500, 1006],
  ])('a %i answer closes with %i without opening', async (status, code) => {
    const { seen, closed } = run(new Response('no', { status }));
    expect(await closed).toBe(code);
    expect(seen).toEqual([]);
  });

  it('delivers data frames, hides the farewell and closes with its code', async () => {
    const { seen, closed, fetchImpl } = run(
      new Response(
        bodyOf([
          'data: {"type":"hello"}\n\n',
          'data: {"type":"bye","code":4401}\n\n',
          'data: {"type":"bye",broken\n\n',
        ]),
        { status: 200 },
      ),
    );
    expect(await closed).toBe(4401);
    expect(seen).toEqual(['open', 'data {"type":"hello"}', 'data {"type":"bye",broken']);
    const init = fetchImpl.mock.calls[0]![1];
    expect(init).toMatchObject({ headers: { accept: 'text/event-stream' }, cache: 'no-store' });
  });

  it('closes with 1006 when the body fails or the request cannot be made', async () => {
    expect(await run(new Response(bodyOf(['data: a\n\n'], true), { status: 200 })).closed).toBe(1006);
    expect(await run(new TypeError('network')).closed).toBe(1006);
  });

  it('reports no close when the client closes it', async () => {
    let push: (text: string) => void = () => {};
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        push = (text) => controller.enqueue(new TextEncoder().encode(text));
      },
    });
    const { socket, seen } = run(new Response(body, { status: 200 }));
    const onclose = vi.fn();
    socket.onclose = onclose;
    await vi.waitFor(() => expect(seen).toEqual(['open']));
    socket.close();
    push('data: late\n\n');
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(onclose).not.toHaveBeenCalled();
    expect(seen).toEqual(['open']);
  });
});
