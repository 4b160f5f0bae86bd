// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startUiPruning, uiStore, uiStoreListener } from './uiStore';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  uiStore.getState().reset();
  vi.useRealTimers();
});

describe('UiStore live state', () => {
  it('tracks presence from the stream, unknown statuses as null', () => {
    uiStoreListener({ type: 'presence.update', memberId: 'a', status: 'busy' });
    uiStoreListener({ type: 'presence.update', memberId: 'b', status: 'sleeping' });
    uiStoreListener({ type: 'presence.update', memberId: 'c', status: null });
    expect(uiStore.getState().presence).toEqual({ a: 'busy', b: null, c: null });
  });

  it('forgets typing members 4.5 s after their last typing event, checking every 2 s', () => {
    startUiPruning();
    uiStoreListener({ type: 'typing', conversationId: 'c1', memberId: 'ann' });
    vi.advanceTimersByTime(2000);
    uiStoreListener({ type: 'typing', conversationId: 'c1', memberId: 'bob' });
    vi.advanceTimersByTime(4000); // ann typed 6 s ago, bob 4 s ago
    expect(uiStore.getState().typing).toEqual({ c1: { bob: expect.any(Number) } });
    vi.advanceTimersByTime(2000);
    expect(uiStore.getState().typing).toEqual({});
  });

  it('opening the profile panel closes the thread panel and the reverse; widths are clamped', () => {
    const s = uiStore.getState();
    s.openThread('c1', 'm1');
    s.openDetails('ann');
    expect(uiStore.getState()).toMatchObject({
      detailsMemberId: 'ann',
      threadConvId: null,
      threadRootId: null,
    });
    s.openThread('c1', 'm2');
    expect(uiStore.getState()).toMatchObject({
      detailsMemberId: null,
      threadConvId: 'c1',
      threadRootId: 'm2',
    });
    s.setThreadWidth(2000);
    s.setDetailsWidth(10.4);
    expect(uiStore.getState()).toMatchObject({ threadWidth: 720, detailsWidth: 280 });
    expect(window.localStorage.getItem('bw:threadW')).toBe('720');
  });
});

describe('member directory', () => {
  it('is keyed by member id, so humans and agents are found by the id messages carry', () => {
    uiStore.getState().setDirectory([
      { id: 'u_ann', memberId: 'm_ann', name: 'Ann', handle: 'ann', kind: 'user' },
      { id: 'a_bot', memberId: 'm_bot', name: 'Helper', handle: 'helper', kind: 'agent' },
    ]);
    const directory = uiStore.getState().directory;
    expect(Object.keys(directory)).toEqual(['m_ann', 'm_bot']);
    expect(directory.m_bot?.id).toBe('a_bot');
    uiStore.getState().reset();
    expect(uiStore.getState().directory).toEqual({});
  });
});
