import { uiStore } from '@/realtime/uiStore';

/** Joining another team must not leave a panel open on a member or thread of the old one. */
export function closeSidePanels(): void {
  const state = uiStore.getState();
  state.openDetails(null);
  state.openThread(null);
}
