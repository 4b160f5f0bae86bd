// What a run pill says. These texts are fixed English in every locale: they name what an agent is doing
// and why its turn was rejected, and are not part of the translated interface.
import type { ActiveRun, RunFailure } from './register';

export const PILL_MAX_AGE_MS = 180_000;

const TRIGGER_PHASE: Record<string, string> = {
  mention: 'drafting a reply',
  dm: 'replying to you',
  approval_response: 'acting on your approval',
};

export function phaseText(trigger: string, elapsedMs: number): string {
  if (elapsedMs < 1_200) return 'reading the thread';
  if (elapsedMs < 3_500) return Object.hasOwn(TRIGGER_PHASE, trigger) ? TRIGGER_PHASE[trigger] : 'working';
  if (elapsedMs < 12_000) return 'thinking';
  if (elapsedMs < 30_000) return 'still thinking (long answer)';
  return 'running tools / waiting on model';
}

const REJECTION_REASONS: Record<string, string> = {
  heartbeat_leaked: 'tried to reply with silence sentinel',
  tool_use_markup: 'leaked tool-call markup',
  tool_call_json: 'pasted a tool call as text',
  function_call_json: 'pasted a function call as text',
  action_json_leaked: 'pasted an <actions> entry as text',
  curl_transcript: 'pasted a curl transcript',
  bearer_token_leak: 'leaked its auth token',
  pure_json_dump: 'returned a raw JSON dump',
  history_format_echo: 'echoed the prompt format',
  runaway_repetition: 'got stuck in a repetition loop',
  empty_body: 'returned an empty reply',
  python_traceback: 'crashed with a python traceback',
  gateway_error_echo: 'passed through an LLM-gateway error',
  assistant_refusal: 'hallucinated an assistant refusal',
  meta_narration: 'narrated the action instead of doing it',
  done_requires_evidence: 'tried to mark task done without evidence',
};

// The whole string must be "word[ rejected]: code"; a free-form message that merely starts with
// "Error: something" is shown as written rather than read as a rejection code.
const REJECTION = /^[a-z_]+(?:\s+rejected)?:\s*([a-z_]+)$/i;
const LONG_ERROR = 80;
const CUT_TO = 77;

export function failureReason(errors: readonly string[]): string {
  const first = errors[0] ?? '';
  const code = REJECTION.exec(first)?.[1];
  let reason: string;
  if (code !== undefined) {
    reason = Object.hasOwn(REJECTION_REASONS, code) ? REJECTION_REASONS[code] : `blocked (${code})`;
  } else {
    reason = first.length > LONG_ERROR ? `${first.slice(0, CUT_TO)}…` : first;
  }
  return errors.length > 1 ? `${reason} (+${errors.length - 1} more)` : reason;
}

/** A directory entry as the UiStore holds it (keyed by member id): an agent's `id` is its agent id. */
interface DirectoryLike {
  id: string;
  name?: unknown;
  kind?: unknown;
}

export function agentLabel(
  run: Pick<ActiveRun | RunFailure, 'agentId' | 'agentName' | 'agentHandle'>,
  directory: Record<string, DirectoryLike>,
): string {
  if (run.agentName) return run.agentName;
  const known = Object.values(directory).find((entry) => entry.kind === 'agent' && entry.id === run.agentId);
  if (known && typeof known.name === 'string' && known.name) return known.name;
  if (run.agentHandle) return `@${run.agentHandle}`;
  return 'agent';
}

export function shownRuns(runs: Record<string, ActiveRun>, now: number): [string, ActiveRun][] {
  return Object.entries(runs)
    .filter(([, run]) => now - run.startedAt < PILL_MAX_AGE_MS)
    .sort((a, b) => a[1].startedAt - b[1].startedAt);
}

export function shownFailures(failures: readonly RunFailure[], conversationId: string): RunFailure[] {
  return failures.filter((f) => f.conversationId === null || f.conversationId === conversationId);
}
