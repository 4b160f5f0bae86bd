// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { describe, expect, it, vi } from 'vitest';
import { queryKeys } from '@/api/queryKeys';
import type { StreamEvent } from '@/realtime/events';
import { useIdentityRecovery } from './identityRecovery';

const stream = vi.hoisted(() => {
  const listeners = new Set<(event: StreamEvent) => void>();
  return {
    on(listener: (event: StreamEvent) => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    emit(event: StreamEvent) {
      for (const listener of [...listeners]) listener(event);
    },
  };
});
vi.mock('@/realtime/eventStream', () => ({ eventStream: stream }));

function Probe({ failed }: { failed: boolean }) {
  useIdentityRecovery(failed);
  return null;
}

describe('identity recovery', () => {
  it('asks for the identity again when the network or the stream comes back, only while it failed', () => {
    const client = new QueryClient();
    const refetch = vi.spyOn(client, 'refetchQueries').mockResolvedValue();
    const view = render(
      <QueryClientProvider client={client}>
        <Probe failed />
      </QueryClientProvider>,
    );
    const signals: Array<[string, () => void]> = [
      ['online', () => window.dispatchEvent(new Event('online'))],
      ['resumed', () => stream.emit({ type: 'bus.resumed', replayed: 0 })],
      ['resynced', () => stream.emit({ type: 'bus.resynced', gapMs: 1 })],
      ['transport change', () => stream.emit({ type: 'bus.transport', transport: 'sse' })],
    ];
    const counts = signals.map(([, fire]) => {
      refetch.mockClear();
      act(fire);
      return refetch.mock.calls.length;
    });
    expect(counts).toEqual([1, 1, 1, 0]);
    expect(refetch).not.toHaveBeenCalled();
    act(signals[0]![1]);
    expect(refetch).toHaveBeenCalledWith({ queryKey: queryKeys.me() });

    view.rerender(
      <QueryClientProvider client={client}>
        <Probe failed={false} />
      </QueryClientProvider>,
    );
    refetch.mockClear();
    for (const [, fire] of signals) act(fire);
    expect(refetch).not.toHaveBeenCalled();
  });
});
