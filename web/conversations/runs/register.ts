// The register of agent runs in progress and of runs that have just failed. It is fed only by realtime
// events, which can be lost, so snapshots and fixed age limits keep it from showing stale work. Every
// update replaces the maps whole, so a render never sees a half-applied change.
import { create } from 'zustand';
import { onUiStoreReset } from '@/realtime/uiStore';

export interface ActiveRun {
  agentId: string;
  agentName: string | null;
  agentHandle: string | null;
  trigger: string;
  /** Epoch milliseconds. */
  startedAt: number;
}

export interface RunFailure {
  runId: string;
  agentId: string;
  agentName: string | null;
  agentHandle: string | null;
  conversationId: string | null;
  errors: string[];
  at: number;
}

export interface RunBegin {
  runId: string;
  agentId: string;
  trigger?: string | null;
  agentName?: string | null;
  agentHandle?: string | null;
}

export interface SnapshotRun extends RunBegin {
  /** ISO 8601 from the server; anything unparsable falls back to what the register knows. */
  startedAt?: string | null;
}

export interface RunActivity {
  agentRuns: Record<string, ActiveRun>;
  recentFailures: RunFailure[];
}

export const MAX_FAILURES = 10;
/** Unlisted runs younger than this may have begun after the snapshot was taken. */
export const SNAPSHOT_GRACE_MS = 15_000;
export const RUN_MAX_AGE_MS = 210_000;
export const FAILURE_MAX_AGE_MS = 12_000;
export const RUN_PRUNE_EVERY_MS = 15_000;
export const FAILURE_PRUNE_EVERY_MS = 2_000;

export const emptyRunActivity: RunActivity = { agentRuns: {}, recentFailures: [] };

/** A run event without a trigger was started by a schedule. */
export function triggerOf(trigger: string | null | undefined): string {
  return trigger ? trigger : 'scheduled';
}

function upsert(existing: ActiveRun | undefined, run: RunBegin, startedAt: number): ActiveRun {
  return {
    agentId: run.agentId,
    agentName: run.agentName || existing?.agentName || null,
    agentHandle: run.agentHandle || existing?.agentHandle || null,
    trigger: triggerOf(run.trigger),
    startedAt,
  };
}

export function beginRun(state: RunActivity, run: RunBegin, now: number): RunActivity {
  const existing = state.agentRuns[run.runId];
  const entry = upsert(existing, run, existing?.startedAt ?? now);
  return { ...state, agentRuns: { ...state.agentRuns, [run.runId]: entry } };
}

export function endRun(state: RunActivity, runId: string): RunActivity {
  if (!(runId in state.agentRuns)) return state;
  const agentRuns = { ...state.agentRuns };
  delete agentRuns[runId];
  return { ...state, agentRuns };
}

export function recordFailure(state: RunActivity, failure: Omit<RunFailure, 'at'>, now: number): RunActivity {
  const kept = state.recentFailures.filter((f) => f.runId !== failure.runId);
  const recentFailures = [...kept, { ...failure, at: now }].slice(-MAX_FAILURES);
  return { ...state, recentFailures };
}

export function applySnapshot(state: RunActivity, runs: SnapshotRun[], now: number): RunActivity {
  const listed = new Set(runs.map((r) => r.runId));
  const agentRuns: Record<string, ActiveRun> = {};
  for (const [runId, run] of Object.entries(state.agentRuns)) {
    if (listed.has(runId) || now - run.startedAt <= SNAPSHOT_GRACE_MS) agentRuns[runId] = run;
  }
  for (const run of runs) {
    const parsed = run.startedAt ? Date.parse(run.startedAt) : NaN;
    const existing = state.agentRuns[run.runId];
    const startedAt = Number.isFinite(parsed) ? parsed : (existing?.startedAt ?? now);
    agentRuns[run.runId] = upsert(existing, run, startedAt);
  }
  return { ...state, agentRuns };
}

export function pruneRuns(state: RunActivity, now: number): RunActivity {
  const entries = Object.entries(state.agentRuns);
  const kept = entries.filter(([, run]) => now - run.startedAt <= RUN_MAX_AGE_MS);
  return kept.length === entries.length ? state : { ...state, agentRuns: Object.fromEntries(kept) };
}

export function pruneFailures(state: RunActivity, now: number): RunActivity {
  const kept = state.recentFailures.filter((f) => now - f.at <= FAILURE_MAX_AGE_MS);
  return kept.length === state.recentFailures.length ? state : { ...state, recentFailures: kept };
}

/** The page's one register; it lives in memory only and is emptied with the UiStore. */
export const useRunActivity = create<RunActivity>()(() => emptyRunActivity);
export const runActivity = useRunActivity;

export function updateRunActivity(change: (state: RunActivity) => RunActivity): void {
  const current = runActivity.getState();
  const next = change(current);
  if (next !== current) runActivity.setState(next, true);
}

export function resetRunActivity(): void {
  runActivity.setState(emptyRunActivity, true);
}

onUiStoreReset(resetRunActivity);
