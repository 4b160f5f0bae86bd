// The two settings an owner keeps on a bot's agent: who may message it directly, and after how many bot
// messages in a row it pauses. Stored values are read leniently; what the owner types is checked strictly.

export const DEFAULT_PAUSE_AT = 100;
export const MAX_PAUSE_AT = 10000;

export type DmPolicy = 'owner' | 'team';
export type AgentConfig = Record<string, unknown>;

/** "team" only when stored exactly so; anything else keeps the bot to its owner. */
export function storedDmPolicy(config: AgentConfig): DmPolicy {
  return config.dmPolicy === 'team' ? 'team' : 'owner';
}

/** 0 is no limit; 1..10000 the limit; anything else reads as the default. */
export function storedPauseAt(config: AgentConfig): number {
  const v = config.chainPauseAt;
  return typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= MAX_PAUSE_AT ? v : DEFAULT_PAUSE_AT;
}

/** The typed threshold, or null: a whole number from 1 to the largest, without leading zeros or signs. */
export function parsePauseAt(text: string): number | null {
  const value = text.trim();
  if (!/^[1-9]\d*$/.test(value)) return null;
  const n = Number(value);
  return n <= MAX_PAUSE_AT ? n : null;
}

/** What Save sends: only the keys that change what is stored. */
export function policyChanges(
  config: AgentConfig,
  choice: { dmPolicy: DmPolicy; noLimit: boolean; pauseText: string },
): { dmPolicy?: DmPolicy; chainPauseAt?: number } {
  const changes: { dmPolicy?: DmPolicy; chainPauseAt?: number } = {};
  if (choice.dmPolicy !== storedDmPolicy(config)) changes.dmPolicy = choice.dmPolicy;
  const stored = storedPauseAt(config);
  if (choice.noLimit) {
    if (stored !== 0) changes.chainPauseAt = 0;
  } else {
    const typed = parsePauseAt(choice.pauseText);
    if (typed !== null && (stored === 0 || typed !== stored)) changes.chainPauseAt = typed;
  }
  if (changes.dmPolicy !== undefined && changes.dmPolicy === config.dmPolicy) delete changes.dmPolicy;
  if (changes.chainPauseAt !== undefined && changes.chainPauseAt === config.chainPauseAt)
    delete changes.chainPauseAt;
  return changes;
}

/** How many runs the list shows: a page at a time, never more than there are. */
export const RUNS_PAGE = 8;
export function nextShown(shown: number, total: number): number {
  return Math.min(total, shown + RUNS_PAGE);
}

export interface AgentRun {
  id: string;
  status: string;
  trigger: string;
  errorText?: string;
  traceJson?: string[];
  summary?: string;
  startedAt: string;
  durationSec?: number;
}

/** The run's detail: its error, else up to four steps, else its summary. */
export function runDetail(run: AgentRun): { text: string; error: boolean } {
  if (run.errorText) return { text: run.errorText, error: true };
  if (run.traceJson && run.traceJson.length > 0)
    return { text: run.traceJson.slice(0, 4).join(' · '), error: false };
  return { text: run.summary ?? '', error: false };
}

/** "HH:MM" of the start in local time, then " · {n}s" when the duration is known. */
export function runTime(run: AgentRun): string {
  const at = new Date(run.startedAt);
  const hhmm = `${String(at.getHours()).padStart(2, '0')}:${String(at.getMinutes()).padStart(2, '0')}`;
  return typeof run.durationSec === 'number' ? `${hhmm} · ${run.durationSec}s` : hhmm;
}
