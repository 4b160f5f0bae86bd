// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import { afterEach, describe, expect, it } from 'vitest';
import { queryKeys } from '@/api/queryKeys';
import type { LinkedBot } from '../queries';
import { PracticeControl } from './PracticeControl';

afterEach(cleanup);

const bot = (memberId: string, name: string, extra: Partial<LinkedBot> = {}): LinkedBot => ({
  agentId: `ag_${memberId}`,
  memberId,
  name,
  handle: name.toLowerCase(),
  listen: 'mention',
  budgetUsdMonth: null,
  spentUsdMonth: 0,
  runState: 'running',
  stale: false,
  ownerIsMe: true,
  ...extra,
});

function DmStand() {
  const { pathname, state } = useLocation();
  return <output data-testid="dm">{JSON.stringify({ pathname, state })}</output>;
}

function mount(role: string, bots: LinkedBot[]) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  client.setQueryData(queryKeys.me(), {
    user: { id: 'u1', handle: 'ada' },
    memberId: 'mb1',
    workspaceId: 'ws1',
    workspaces: [{ id: 'ws1', name: 'Team', role }],
    spectator: false,
  });
  client.setQueryData(queryKeys.linkedBots('u1', 'ws1'), { items: bots });
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={['/automation']}>
        <Routes>
          <Route path="/automation" element={<PracticeControl text="Make a list." />} />
          <Route path="/d/:memberId" element={<DmStand />} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

describe('the practice control', () => {
  it('offers only the lesson text to a guest', () => {
    mount('guest', [bot('m1', 'Drafter')]);
    screen.getByText('You can read the lesson. Practicing with a bot requires write access to this team.');
    expect(screen.queryByRole('combobox')).toBeNull();
  });

  it('asks to link a bot when the only own bot is gone from its workspace', () => {
    mount('member', [bot('m1', 'Drafter', { stale: true }), bot('m2', 'Helper', { ownerIsMe: false })]);
    const link = screen.getByRole('link', { name: 'Link my bot' });
    expect(link.getAttribute('href')).toBe('/bots?invite=1');
    expect(screen.queryByRole('button', { name: 'Try with my bot' })).toBeNull();
  });

  it("opens the chosen own bot's DM carrying the request for this user and team", () => {
    mount('member', [
      bot('m1', 'Drafter'),
      bot('m2', 'Helper', { ownerIsMe: false }),
      bot('m3', 'Scout'),
      bot('m4', 'Old', { stale: true }),
    ]);
    const select = screen.getByRole('combobox', { name: 'My bot' }) as HTMLSelectElement;
    expect([...select.options].map((o) => o.text)).toEqual(['Drafter (@drafter)', 'Scout (@scout)']);
    fireEvent.change(select, { target: { value: 'm3' } });
    fireEvent.click(screen.getByRole('button', { name: 'Try with my bot' }));
    const { pathname, state } = JSON.parse(screen.getByTestId('dm').textContent ?? '{}');
    expect(pathname).toBe('/d/m3');
    expect(state.learn).toEqual({
      id: expect.stringMatching(/^[0-9a-f-]{36}$/),
      userId: 'u1',
      workspaceId: 'ws1',
      memberId: 'm3',
      text: 'Make a list.',
    });
  });
});
