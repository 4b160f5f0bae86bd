import { appStore } from './appStore';
import { getBridge } from '@/api/bridge';
import { reportError } from '@/telemetry';

const busy = () => {
  const status = appStore.getState().updateStatus;
  return status === 'checking' || status === 'installing';
};

export async function checkForUpdate(): Promise<void> {
  const bridge = getBridge();
  const { config } = appStore.getState();
  if (!bridge || !config?.updatesEnabled || busy()) return;
  const store = appStore.getState();
  store.setUpdateStatus('checking');
  try {
    const result = await bridge.invoke<unknown>('update_check');
    const version = typeof result === 'string' && result ? result : null;
    appStore.setState({ update: version, updateStatus: version ? 'idle' : 'current' });
  } catch {
    store.setUpdateStatus('check_failed');
  }
}

export async function applyUpdate(): Promise<void> {
  const bridge = getBridge();
  const store = appStore.getState();
  if (!bridge || !store.update || busy()) return;
  store.setUpdateStatus('installing');
  try {
    await bridge.invoke('update_apply'); // On success the shell restarts the program.
  } catch (error) {
    const detail = (error instanceof Error ? error.message : String(error ?? ''))
      .replace(/\s+/g, ' ')
      .trim()
      .slice(0, 200);
    appStore.setState({ update: null, updateStatus: 'install_failed' });
    appStore.getState().setNotice('update_failed');
    reportError(
      'error',
      'UpdateError',
      detail ? `update install failed: ${detail}` : 'update install failed',
      '',
    );
  }
}
