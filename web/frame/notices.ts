import { appStore } from '@/boot/appStore';

export const NOTICE_MS = 6000;

/**
 * Clears a notice 6 seconds after it was set; setting a notice again (even the same kind) restarts the
 * time, so a second notice within the window still gets its full 6 seconds.
 */
export function installNoticeExpiry(store = appStore, ms = NOTICE_MS): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let lastSetter = store.getState().setNotice;
  const original = store.getState().setNotice;
  const arm = () => {
    clearTimeout(timer);
    if (store.getState().notice === null) return;
    timer = setTimeout(() => store.setState({ notice: null }), ms);
  };
  // Wrap the setter so every call counts as a fresh notice, not only a change of kind.
  const setNotice = (notice: Parameters<typeof original>[0]) => {
    original(notice);
    arm();
  };
  store.setState({ setNotice });
  lastSetter = setNotice;
  arm();
  return () => {
    clearTimeout(timer);
    if (store.getState().setNotice === lastSetter) store.setState({ setNotice: original });
  };
}
