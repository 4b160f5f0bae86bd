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

function text(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

function snapshotRuns(value: unknown): SnapshotRun[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((raw) => {
    const run = raw as Record<string, unknown> | null;
    const runId = text(run?.runId);
    const agentId = text(run?.agentId);
    if (!run || !runId || !agentId) return [];
    return [
      {
        runId,
        agentId,
        trigger: text(run.trigger),
        agentName: text(run.agentName),
        agentHandle: text(run.agentHandle),
        startedAt: text(run.startedAt),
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
  const runId = text(event.runId);
  const agentId = text(event.agentId);
  if (!runId || !agentId) return;
  const agentName = text(event.agentName);
  const agentHandle = text(event.agentHandle);
  if (event.type === 'agent.run.started') {
    updateRunActivity((s) =>
      beginRun(s, { runId, agentId, trigger: text(event.trigger), agentName, agentHandle }, now),
    );
  } else if (event.type === 'agent.run.finished') {
    const errors = Array.isArray(event.errors)
      ? event.errors.filter((e): e is string => typeof e === 'string')
      : [];
    updateRunActivity((s) => {
      const ended = endRun(s, runId);
      if (errors.length === 0) return ended;
      const conversationId = text(event.conversationId);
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
