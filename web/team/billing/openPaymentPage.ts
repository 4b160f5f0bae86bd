// Provider pages open in the system browser from the desktop window; in a browser, or when the shell
// cannot open it, the page itself goes there.
import { getBridge } from '@/api/bridge';

/** True when the page opened outside this window (the caller then watches for the outcome). */
export async function openPaymentPage(url: string): Promise<boolean> {
  const bridge = getBridge();
  if (bridge) {
    try {
      await bridge.invoke('open_external', { url });
      return true;
    } catch {
      // Falls back to navigating this window.
    }
  }
  window.location.assign(url);
  return false;
}
