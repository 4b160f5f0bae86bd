import { describe, expect, it } from 'vitest';
import { ResumeTracker } from './resumeTracker';

const hello = (rt?: object) => ({ type: 'hello', ...(rt ? { rt } : {}) });
const resumable = (cursor?: string) => hello({ v: 1, resume: true, workspaceId: 'w', cursor });

describe('ResumeTracker', () => {
  it.each([
    // [name, last before, event, reconnected, deliver, signal, last after]
    ['first hello adopts its cursor', null, resumable('5-1'), false, true, null, '5-1'],
    [
      'reconnected hello with a cursor held waits for the resume answer',
      '5-1',
      resumable('9-0'),
      true,
      true,
      null,
      '5-1',
    ],
    [
      'reconnected hello without a cursor held resyncs',
      null,
      resumable('9-0'),
      true,
      true,
      'resynced',
      '9-0',
    ],
    [
      'hello of another resume version clears the cursor',
      '5-1',
      hello({ v: 2, resume: true, cursor: '9-0' }),
      false,
      true,
      null,
      null,
    ],
    [
      'hello with resume off after a reconnect resyncs',
      '5-1',
      hello({ v: 1, resume: false }),
      true,
      true,
      'resynced',
      null,
    ],
    ['hello with an invalid cursor keeps none', null, resumable('5'), false, true, null, null],
    [
      'resume.ok moves forward',
      '5-1',
      { type: 'resume.ok', cursor: '5-2', replayed: 3 },
      true,
      false,
      'resumed',
      '5-2',
    ],
    [
      'resume.ok never moves back',
      '5-1',
      { type: 'resume.ok', cursor: '4-9', replayed: 'x' },
      true,
      false,
      'resumed',
      '5-1',
    ],
    [
      'resume.resync adopts its cursor',
      '5-1',
      { type: 'resume.resync', cursor: '1-0' },
      true,
      false,
      'resynced',
      '1-0',
    ],
    [
      'resume.resync without a cursor clears it',
      '5-1',
      { type: 'resume.resync' },
      true,
      false,
      'resynced',
      null,
    ],
    ['newer event', '5-1', { type: 'x', _c: '10-0' }, false, true, null, '10-0'],
    ['same cursor is a duplicate', '5-1', { type: 'x', _c: '5-1' }, false, false, null, '5-1'],
    ['older cursor is a duplicate', '5-1', { type: 'x', _c: '5-0' }, false, false, null, '5-1'],
    ['numeric, not textual, order', '9-0', { type: 'x', _c: '10-0' }, false, true, null, '10-0'],
    ['no cursor is always delivered', '5-1', { type: 'x' }, false, true, null, '5-1'],
    ['a malformed cursor is no cursor', '5-1', { type: 'x', _c: '01-2' }, false, true, null, '5-1'],
    [
      'beyond 64 bits is no cursor',
      null,
      { type: 'x', _c: '18446744073709551616-0' },
      false,
      true,
      null,
      null,
    ],
    [
      'the largest 64-bit value is a cursor',
      null,
      { type: 'x', _c: '18446744073709551615-0' },
      false,
      true,
      null,
      '18446744073709551615-0',
    ],
  ])('%s', (_name, before, event, reconnected, deliver, signal, after) => {
    const tracker = new ResumeTracker();
    tracker.last = before;
    const result = tracker.track(event, reconnected);
    expect(result.deliver).toBe(deliver);
    expect(result.signal?.kind ?? null).toBe(signal);
    expect(tracker.last).toBe(after);
  });

  it('reports the replayed count, 0 when it is not a number', () => {
    const tracker = new ResumeTracker();
    expect(tracker.track({ type: 'resume.ok', replayed: 12 }, true).signal).toEqual({
      kind: 'resumed',
      replayed: 12,
    });
    expect(tracker.track({ type: 'resume.ok' }, true).signal).toEqual({ kind: 'resumed', replayed: 0 });
  });
});
