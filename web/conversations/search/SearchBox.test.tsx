// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { queryKeys } from '@/api/queryKeys';
import { SearchBox } from './SearchBox';

const M = '\u2063';
const matchBody = {
  matches: [
    {
      id: 'm1',
      ts: '2026-01-02T10:00:00Z',
      bodyMd: `say ${M}zebra${M} now`,
      author: { name: 'Ada', handle: 'ada' },
      conversation: { id: 'c1', kind: 'channel', name: 'general' },
    },
  ],
};

function Where() {
  const loc = useLocation();
  return <output data-testid="where">{loc.pathname + loc.search}</output>;
}

function setup(workspaceId = 'ws1') {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  const me = (ws: string) => ({
    user: { id: 'u1', handle: 'ada' },
    memberId: 'mb1',
    workspaceId: ws,
    workspaces: [],
    spectator: false,
  });
  client.setQueryData(queryKeys.me(), me(workspaceId));
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <SearchBox />
        <Where />
      </MemoryRouter>
    </QueryClientProvider>,
  );
  const input = screen.getByRole('combobox');
  const type = async (value: string) => {
    fireEvent.change(input, { target: { value } });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(300);
    });
  };
  const switchWorkspace = async (ws: string) => {
    client.setQueryData(queryKeys.me(), me(ws));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
  };
  return { input, type, switchWorkspace };
}

describe('SearchBox', () => {
  let fetchMock: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    vi.useFakeTimers();
    fetchMock = vi.fn(async () => new Response(JSON.stringify(matchBody), { status: 200 }));
    vi.stubGlobal('fetch', fetchMock);
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('asks for more characters without a request, then answers repeats from the cache', async () => {
    const { input, type } = setup();
    fireEvent.focusIn(input);
    await type('ze');
    expect(screen.getByText('Type at least 3 characters…')).toBeTruthy();
    expect(fetchMock).not.toHaveBeenCalled();

    await type('zebra');
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(String(fetchMock.mock.calls[0]![0])).toContain('/search?q=zebra&limit=12');
    expect(screen.getAllByRole('option')).toHaveLength(1);

    await type('zeb');
    await type('zebra');
    expect(fetchMock).toHaveBeenCalledTimes(2);
    expect(screen.getAllByRole('option')[0]!.querySelectorAll('mark')).toHaveLength(1);

    fireEvent.keyDown(input, { key: 'Enter' });
    expect(screen.getByTestId('where').textContent).toBe('/c/c1?m=m1');
    expect((input as HTMLInputElement).value).toBe('');
  });

  it('sends one request per burst of typing and forgets cached answers on a workspace switch', async () => {
    const { input, type, switchWorkspace } = setup();
    fireEvent.focusIn(input);
    fireEvent.change(input, { target: { value: 'zeb' } });
    fireEvent.change(input, { target: { value: 'zebr' } });
    await type('zebra');
    expect(fetchMock).toHaveBeenCalledTimes(1);

    await switchWorkspace('ws2');
    await type('zeb');
    await type('zebra');
    // The other workspace's cached answer is not reused.
    expect(fetchMock).toHaveBeenCalledTimes(3);
  });
});
