// Shell state as the page sees it: configuration, the vault warning, update offers and notices.
import { create } from 'zustand';

export interface ShellConfig {
  serverOrigin: string;
  apiBase: string;
  wsBase: string;
  version: string;
  platform: string;
  updatesEnabled: boolean;
  systemLocales: string[];
}

export type UpdateStatus = 'idle' | 'checking' | 'current' | 'check_failed' | 'installing' | 'install_failed';
export type NoticeKind = 'other_workspace' | 'not_found' | 'update_failed';

export interface AppStore {
  config: ShellConfig | null;
  secretDown: boolean;
  update: string | null;
  updateStatus: UpdateStatus;
  notice: NoticeKind | null;
  setConfig(config: ShellConfig | null): void;
  setSecretDown(down: boolean): void;
  /** A new offer resets the status, except while a check or an installation is running. */
  setUpdate(version: string | null): void;
  setUpdateStatus(status: UpdateStatus): void;
  setNotice(notice: NoticeKind | null): void;
}

export const useAppStore = create<AppStore>()((set) => ({
  config: null,
  secretDown: false,
  update: null,
  updateStatus: 'idle',
  notice: null,
  setConfig: (config) => set({ config }),
  setSecretDown: (secretDown) => set({ secretDown }),
  setUpdate: (update) =>
    set((state) => ({
      update,
      updateStatus:
        state.updateStatus === 'checking' || state.updateStatus === 'installing'
          ? state.updateStatus
          : 'idle',
    })),
  setUpdateStatus: (updateStatus) => set({ updateStatus }),
  setNotice: (notice) => set({ notice }),
}));

/** Non-React access: `appStore.getState()`, `appStore.subscribe(...)`. */
export const appStore = useAppStore;
