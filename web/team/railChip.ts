import type { MeWorkspace } from '@/api/me';

/** The chip shows one letter: the first character of the trimmed name, upper-cased; "?" for a blank name. */
export function chipLetter(name: string | null | undefined): string {
  const first = Array.from((name ?? '').trim())[0];
  return first ? first.toLocaleUpperCase() : '?';
}

export function chipTooltip(workspace: Pick<MeWorkspace, 'name' | 'handle'>): string {
  return `${workspace.name} (@${workspace.handle})`;
}
