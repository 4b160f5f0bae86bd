import { useEffect, useSyncExternalStore } from 'react';
import { loadedShortcodes, loadShortcodes, onShortcodesLoaded, type ShortcodeTable } from './shortcodes';

/** The shortcode table once loaded; asks for it while `wanted` (a body with a shortcode, a typed ":ro"). */
export function useShortcodes(wanted: boolean): ShortcodeTable | null {
  const current = useSyncExternalStore(onShortcodesLoaded, loadedShortcodes);
  useEffect(() => {
    // Without the table the shortcodes stay as typed, which is still readable.
    if (wanted && !current) loadShortcodes().catch(() => {});
  }, [wanted, current]);
  return current;
}
