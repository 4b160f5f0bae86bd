// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TeamAgentBudget } from './TeamAgentBudget';

const patch = vi.hoisted(() => vi.fn());
vi.mock('@/api/request', () => ({ api: { patch } }));

afterEach(() => {
  cleanup();
  patch.mockReset();
});

function mount(cap: number | null, admin: boolean) {
  render(
    <QueryClientProvider client={new QueryClient()}>
      <TeamAgentBudget teamId="ws_1" cap={cap} admin={admin} />
    </QueryClientProvider>,
  );
  return screen.getByRole('spinbutton', { name: 'Monthly agent budget' }) as HTMLInputElement;
}

describe('TeamAgentBudget', () => {
  it('refuses a negative cap without sending, then clears the cap to unlimited', async () => {
    const input = mount(20, true);
    const save = screen.getByRole('button', { name: 'Save budget' }) as HTMLButtonElement;
    expect([input.value, save.disabled]).toEqual(['20', true]);
    fireEvent.change(input, { target: { value: '-5' } });
    fireEvent.click(save);
    expect(screen.getByRole('alert').textContent).toBe(
      'Enter a dollar amount, or leave empty for unlimited.',
    );
    expect(patch).not.toHaveBeenCalled();

    patch.mockResolvedValue({});
    fireEvent.change(input, { target: { value: '' } });
    fireEvent.click(save);
    await waitFor(() => expect(screen.getByText('Saved.')).toBeTruthy());
    expect(patch).toHaveBeenCalledWith('/workspaces/ws_1', { budgetUsdMonth: null });
  });

  it('shows the cap read-only to everyone else', () => {
    const input = mount(null, false);
    expect([input.value, input.disabled]).toEqual(['', true]);
    expect(screen.queryByRole('button')).toBeNull();
  });
});
