const KNOWN = ['running', 'starting', 'stopping', 'stopped'];

/** The label key of a bot workspace's run state; a word the screen does not know reads "unknown". */
export function runStateKey(state: string): string {
  return `state.${KNOWN.includes(state) ? state : 'unknown'}`;
}

export const RUN_STATE_TONE: Record<string, string> = {
  running: 'ok',
  starting: 'info',
  stopping: 'warn',
};
