// Feeds the run register from the event stream. Installed once at the application root, beside the
// presence and typing listener; the pruning timers run for the page's whole life.
import { eventStream } from '@/realtime/eventStream';
import type { StreamEvent } from '@/realtime/events';
import {
  applySnapshot,
  beginRun,
  endRun,
  FAILURE_PRUNE_EVERY_MS,
  pruneFailures,
  pruneRuns,
  recordFailure,
  RUN_PRUNE_EVERY_MS,
  updateRunActivity,
  type SnapshotRun,
} from './register';
import { nonEmptyText } from '@/api/guards';

function snapshotRuns(value: unknown): SnapshotRun[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((raw) => {
    const run = raw as Record<string, unknown> | null;
    const runId = nonEmptyText(run?.runId);
    const agentId = nonEmptyText(run?.agentId);
    if (!run || !runId || !agentId) return [];
    return [
      {
        runId,
        agentId,
        trigger: nonEmptyText(run.trigger),
        agentName: nonEmptyText(run.agentName),
        agentHandle: nonEmptyText(run.agentHandle),
        startedAt: nonEmptyText(run.startedAt),
      },
    ];
  });
}

export function runActivityListener(event: StreamEvent, now = Date.now()): void {
  if (event.type === 'agent.runs.snapshot') {
    const runs = snapshotRuns(event.runs);
    updateRunActivity((s) => applySnapshot(s, runs, now));
    return;
  }
  const runId = nonEmptyText(event.runId);
  const agentId = nonEmptyText(event.agentId);
  if (!runId || !agentId) return;
  const agentName = nonEmptyText(event.agentName);
  const agentHandle = nonEmptyText(event.agentHandle);
  if (event.type === 'agent.run.started') {
    updateRunActivity((s) =>
      beginRun(s, { runId, agentId, trigger: nonEmptyText(event.trigger), agentName, agentHandle }, now),
    );
  } else if (event.type === 'agent.run.finished') {
    const errors = Array.isArray(event.errors)
      ? event.errors.filter((e): e is string => typeof e === 'string')
      : [];
    updateRunActivity((s) => {
      const ended = endRun(s, runId);
      if (errors.length === 0) return ended;
      const conversationId = nonEmptyText(event.conversationId);
      return recordFailure(ended, { runId, agentId, agentName, agentHandle, conversationId, errors }, now);
    });
  }
}

let timers: ReturnType<typeof setInterval>[] | null = null;

export function startRunPruning(): void {
  if (timers) return;
  timers = [
    setInterval(() => updateRunActivity((s) => pruneRuns(s, Date.now())), RUN_PRUNE_EVERY_MS),
    setInterval(() => updateRunActivity((s) => pruneFailures(s, Date.now())), FAILURE_PRUNE_EVERY_MS),
  ];
}

/** Returns the listener's removal; the pruning stays, as it must outlive any one mount. */
export function installRunActivity(): () => void {
  startRunPruning();
  return eventStream.on((event) => runActivityListener(event));
}
