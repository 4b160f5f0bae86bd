// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Me } from '@/api/me';
import { queryKeys } from '@/api/queryKeys';
import type { StreamEvent } from './events';
import { useLiveStream } from './useLiveStream';

const stream = vi.hoisted(() => {
  const listeners = new Set<(event: StreamEvent) => void>();
  return {
    connect: vi.fn(),
    disconnect: vi.fn(),
    on(listener: (event: StreamEvent) => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    emit(event: StreamEvent) {
      for (const listener of [...listeners]) listener(event);
    },
  };
});
vi.mock('./eventStream', () => ({ eventStream: stream }));

function identity(user = 'u1', member = 'm1', workspace: string | null = 'w1', name = 'Ada'): Me {
  return {
    user: { id: user, name } as Me['user'],
    memberId: member,
    workspaceId: workspace,
    workspaces: [],
    spectator: false,
  };
}

function Page() {
  useLiveStream();
  return null;
}

let client: QueryClient;

function mount(me: Me | null) {
  client = new QueryClient();
  client.setQueryData(queryKeys.me(), me);
  return render(
    <QueryClientProvider client={client}>
      <Page />
    </QueryClientProvider>,
  );
}

/** Query notifications reach components on a timer; the change is settled once it has run. */
const setMe = (me: Me | null) =>
  act(async () => {
    client.setQueryData(queryKeys.me(), me);
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
const invalidated = (key: readonly unknown[]) => client.getQueryState(key)?.isInvalidated;

beforeEach(() => {
  // The identity refetches the tests trigger never answer; the cached values stay what the test set.
  vi.stubGlobal('fetch', () => new Promise(() => {}));
  stream.connect.mockClear();
  stream.disconnect.mockClear();
});
afterEach(() => vi.unstubAllGlobals());

describe('the page stream wiring', () => {
  it('connects only for a signed-in identity and disconnects on sign-out', async () => {
    const view = mount(null);
    expect(stream.connect).not.toHaveBeenCalled();
    await setMe(identity());
    expect(stream.connect).toHaveBeenCalledTimes(1);
    await setMe(identity('u1', 'm1', 'w1', 'Ada Renamed'));
    expect(stream.connect).toHaveBeenCalledTimes(1);
    await setMe(null);
    expect(stream.disconnect).toHaveBeenCalledTimes(1);
    view.unmount();
  });

  it.each([
    ['another user', identity('u2', 'm1', 'w1')],
    ['another member', identity('u1', 'm2', 'w1')],
    ['another workspace', identity('u1', 'm1', 'w2')],
    ['no workspace', identity('u1', 'm1', null)],
  ])('reconnects for %s', async (_label, next) => {
    const view = mount(identity());
    await setMe(next);
    expect(stream.disconnect).toHaveBeenCalledTimes(1);
    expect(stream.connect).toHaveBeenCalledTimes(2);
    expect(stream.disconnect.mock.invocationCallOrder[0]).toBeLessThan(
      stream.connect.mock.invocationCallOrder[1]!,
    );
    view.unmount();
  });

  it('a resynchronisation refreshes everything but the timelines; a refusal only the identity', () => {
    // The shown timelines are refreshed by the conversation listener on the hello that follows.
    const view = mount(identity());
    const members = queryKeys.members();
    const timeline = queryKeys.messages('c1');
    client.setQueryData(members, { humans: [], agents: [] });
    client.setQueryData(timeline, { pages: [] });

    act(() => stream.emit({ type: 'bus.unauthorized' }));
    expect([invalidated(queryKeys.me()), invalidated(members), invalidated(timeline)]).toEqual([
      true,
      false,
      false,
    ]);

    act(() => stream.emit({ type: 'bus.resynced', gapMs: 9000 }));
    expect([invalidated(members), invalidated(timeline)]).toEqual([true, false]);
    view.unmount();
  });
});
