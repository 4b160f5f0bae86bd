import { beforeEach, describe, expect, it } from 'vitest';
import { uiStore } from '@/realtime/uiStore';
import { runActivityListener } from './listener';
import {
  applySnapshot,
  beginRun,
  emptyRunActivity,
  pruneFailures,
  pruneRuns,
  recordFailure,
  runActivity,
  type RunActivity,
} from './register';
import { agentLabel, failureReason, phaseText, shownFailures, shownRuns } from './texts';

const T0 = 1_700_000_000_000;
const helper = { agentId: 'ag_1', agentName: 'Helper', agentHandle: 'helper' };

function failure(runId: string, conversationId: string | null = 'c1') {
  return { runId, ...helper, conversationId, errors: ['reply rejected: empty_body'] };
}

describe('run register', () => {
  it('a repeated start keeps the first start time and fills in a missing name', () => {
    let s = beginRun(emptyRunActivity, { runId: 'r1', agentId: 'ag_1', agentHandle: 'helper' }, T0);
    s = beginRun(s, { runId: 'r1', agentId: 'ag_1', trigger: 'mention', agentName: 'Helper' }, T0 + 5000);
    expect(s.agentRuns.r1).toEqual({ ...helper, trigger: 'mention', startedAt: T0 });
    expect(beginRun(emptyRunActivity, { runId: 'r2', agentId: 'a' }, T0).agentRuns.r2.trigger).toBe(
      'scheduled',
    );
  });

  it('a snapshot keeps young unlisted runs, drops old ones and takes listed start times', () => {
    let s = beginRun(emptyRunActivity, { runId: 'young', agentId: 'a' }, T0 - 5_000);
    s = beginRun(s, { runId: 'old', agentId: 'a' }, T0 - 20_000);
    s = beginRun(s, { runId: 'listed', agentId: 'a', agentName: 'Kept' }, T0 - 1_000);
    s = applySnapshot(
      s,
      [
        { runId: 'listed', agentId: 'a', startedAt: new Date(T0 - 40_000).toISOString() },
        { runId: 'fresh', agentId: 'b', startedAt: 'not a time', trigger: 'dm' },
      ],
      T0,
    );
    expect(Object.keys(s.agentRuns).sort()).toEqual(['fresh', 'listed', 'young']);
    expect(s.agentRuns.listed).toMatchObject({
      startedAt: T0 - 40_000,
      agentName: 'Kept',
      trigger: 'scheduled',
    });
    expect(s.agentRuns.fresh).toMatchObject({ startedAt: T0, trigger: 'dm' });
  });

  it('keeps one failure per run and only the last ten', () => {
    let s: RunActivity = emptyRunActivity;
    for (let i = 0; i < 11; i++) s = recordFailure(s, failure(`r${i}`), T0 + i);
    s = recordFailure(s, failure('r5'), T0 + 100);
    expect(s.recentFailures.map((f) => f.runId)).toEqual([
      'r1',
      'r2',
      'r3',
      'r4',
      'r6',
      'r7',
      'r8',
      'r9',
      'r10',
      'r5',
    ]);
    expect(s.recentFailures.at(-1)?.at).toBe(T0 + 100);
  });

  it('prunes runs past 210 s and failures past 12 s, and leaves the state alone otherwise', () => {
    let s = beginRun(emptyRunActivity, { runId: 'r', agentId: 'a' }, T0);
    s = recordFailure(s, failure('f'), T0);
    expect(pruneRuns(s, T0 + 210_000)).toBe(s);
    expect(pruneRuns(s, T0 + 210_001).agentRuns).toEqual({});
    expect(pruneFailures(s, T0 + 12_000)).toBe(s);
    expect(pruneFailures(s, T0 + 12_001).recentFailures).toEqual([]);
  });
});

describe('listener', () => {
  beforeEach(() => uiStore.getState().reset());

  it('a started run shows until it finishes; a failed finish records the failure; reset empties it', () => {
    runActivityListener({ type: 'agent.run.started', runId: 'r1', agentId: 'ag_1', trigger: 'mention' }, T0);
    expect(Object.keys(runActivity.getState().agentRuns)).toEqual(['r1']);
    runActivityListener(
      { type: 'agent.run.finished', runId: 'r1', agentId: 'ag_1', conversationId: 'c1', errors: ['x', 'y'] },
      T0 + 1,
    );
    expect(runActivity.getState().agentRuns).toEqual({});
    expect(runActivity.getState().recentFailures).toMatchObject([
      { runId: 'r1', conversationId: 'c1', errors: ['x', 'y'] },
    ]);
    runActivityListener({ type: 'agent.run.finished', runId: 'r2', agentId: 'ag_1', errors: [] }, T0 + 2);
    expect(runActivity.getState().recentFailures).toHaveLength(1);
    uiStore.getState().reset();
    expect(runActivity.getState()).toEqual(emptyRunActivity);
  });
});

describe('pill texts', () => {
  it.each([
    ['mention', 0, 'reading the thread'],
    ['mention', 1_199, 'reading the thread'],
    ['mention', 1_200, 'drafting a reply'],
    ['dm', 3_499, 'replying to you'],
    ['approval_response', 2_000, 'acting on your approval'],
    ['scheduled', 2_000, 'working'],
    ['toString', 2_000, 'working'],
    ['dm', 3_500, 'thinking'],
    ['dm', 12_000, 'still thinking (long answer)'],
    ['dm', 30_000, 'running tools / waiting on model'],
  ])('%s after %i ms is %s', (trigger, elapsed, text) => {
    expect(phaseText(trigger, elapsed)).toBe(text);
  });

  it.each([
    [['reply rejected: empty_body'], 'returned an empty reply'],
    [['Reply Rejected:tool_call_json'], 'pasted a tool call as text'],
    [['guard: bearer_token_leak'], 'leaked its auth token'],
    [['reply rejected: EMPTY_BODY'], 'blocked (EMPTY_BODY)'],
    [['reply rejected: mystery_code'], 'blocked (mystery_code)'],
    [['reply rejected: empty_body', 'a', 'b'], 'returned an empty reply (+2 more)'],
    [['Error: connection refused by upstream'], 'Error: connection refused by upstream'],
    [['x'.repeat(80)], 'x'.repeat(80)],
    [['x'.repeat(81)], `${'x'.repeat(77)}…`],
  ])('%j reads %s', (errors, reason) => {
    expect(failureReason(errors)).toBe(reason);
  });

  it('names the agent from the run, then the directory by agent id, then the handle', () => {
    const directory = { m_9: { id: 'ag_1', name: 'Directory Helper', kind: 'agent' } };
    expect(agentLabel(helper, directory)).toBe('Helper');
    expect(agentLabel({ ...helper, agentName: null }, directory)).toBe('Directory Helper');
    expect(agentLabel({ ...helper, agentName: null }, {})).toBe('@helper');
    expect(agentLabel({ agentId: 'x', agentName: null, agentHandle: null }, {})).toBe('agent');
  });

  it('shows runs of any conversation under 180 s, and failures of this conversation or none', () => {
    let s = beginRun(emptyRunActivity, { runId: 'new', agentId: 'a' }, T0 - 179_999);
    s = beginRun(s, { runId: 'stale', agentId: 'a' }, T0 - 180_000);
    expect(shownRuns(s.agentRuns, T0).map(([id]) => id)).toEqual(['new']);
    s = recordFailure(s, failure('here', 'c1'), T0);
    s = recordFailure(s, failure('elsewhere', 'c2'), T0);
    s = recordFailure(s, failure('anywhere', null), T0);
    expect(shownFailures(s.recentFailures, 'c1').map((f) => f.runId)).toEqual(['here', 'anywhere']);
  });
});
