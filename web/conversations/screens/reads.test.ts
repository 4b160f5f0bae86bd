// @vitest-environment jsdom
import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useOpenedLastRead } from './reads';

describe('the last-read time of an open', () => {
  it('is taken once when the list is first seen, so the open’s own read cannot move it', () => {
    const { result, rerender } = renderHook(
      ({ id, loaded, at }: { id: string | null; loaded: boolean; at: string | null | undefined }) =>
        useOpenedLastRead(id, loaded, at),
      {
        initialProps: {
          id: 'c1' as string | null,
          loaded: false,
          at: undefined as string | null | undefined,
        },
      },
    );
    expect(result.current).toBeUndefined();
    rerender({ id: 'c1', loaded: true, at: '2026-12-15T05:00:00.000Z' });
    expect(result.current).toBe('2026-12-15T05:00:00.000Z');
    // The read request of this open moves the list's time to now; the marker keeps the earlier one.
    rerender({ id: 'c1', loaded: true, at: '2026-12-15T06:00:00.000Z' });
    expect(result.current).toBe('2026-12-15T05:00:00.000Z');
    // Another conversation is a new open; one never read gives null, not "unknown".
    rerender({ id: 'c2', loaded: true, at: null });
    expect(result.current).toBeNull();
    rerender({ id: null, loaded: true, at: 'x' });
    expect(result.current).toBeUndefined();
  });
});
