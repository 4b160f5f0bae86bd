// What a key press in the composer means. Kept apart from the component so every rule can be checked with
// a table of key presses.

export interface ComposerKey {
  key: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey?: boolean;
  isComposing?: boolean;
  keyCode?: number;
}

export type ComposerKeyAction =
  | { kind: 'none' }
  | { kind: 'menuMove'; delta: 1 | -1 }
  | { kind: 'menuPick' }
  | { kind: 'menuClose' }
  | { kind: 'send' }
  | { kind: 'format'; action: 'bold' | 'italic' | 'code' | 'link' };

const SHORTCUTS: Record<string, 'bold' | 'italic' | 'code' | 'link'> = {
  b: 'bold',
  i: 'italic',
  e: 'code',
  k: 'link',
};

export function composerKeyAction(event: ComposerKey, menuOpen: boolean): ComposerKeyAction {
  // Keys that finish an input-method composition belong to the input method, not to the composer.
  if (event.isComposing || event.keyCode === 229) return { kind: 'none' };
  if (menuOpen) {
    if (event.key === 'ArrowDown') return { kind: 'menuMove', delta: 1 };
    if (event.key === 'ArrowUp') return { kind: 'menuMove', delta: -1 };
    if (event.key === 'Tab' || (event.key === 'Enter' && !event.shiftKey)) return { kind: 'menuPick' };
    if (event.key === 'Escape') return { kind: 'menuClose' };
  }
  if (event.key === 'Enter' && !event.shiftKey && !event.ctrlKey && !event.metaKey && !event.altKey) {
    return { kind: 'send' };
  }
  if ((event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey) {
    const action = SHORTCUTS[event.key.toLowerCase()];
    if (action) return { kind: 'format', action };
  }
  return { kind: 'none' };
}

/** Down and Up move through the menu and wrap around at either end. */
export function moveSelection(index: number, delta: 1 | -1, count: number): number {
  if (count <= 0) return 0;
  return (index + delta + count) % count;
}
