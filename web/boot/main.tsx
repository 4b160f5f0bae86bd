// The client's entry. Module initialisation runs in a fixed order before boot: state first, then the
// install marker, theme, localization, the crash reporter and the usage reporter; boot itself is started
// last and nobody waits for it.
import { QueryClientProvider } from '@tanstack/react-query';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './fonts.css';
import './boot.css';
// Module-level state is created by these imports: API base and session slot, event stream, UiStore,
// file tokens, AppStore and the consent store.
import { setServerOrigin } from '@/api/origin';
import { setTokenStore } from '@/api/session';
import { queryClient } from '@/api/queryClient';
import '@/api/fileTokens';
import '@/realtime/eventStream';
import { startUiPruning } from '@/realtime/uiStore';
import { useLiveStream } from '@/realtime/useLiveStream';
import { appStore } from './appStore';
import { crashReporter, reportError, setReporterVersion } from '@/telemetry/crashReporter';
import { markInstallState, usageReporter } from '@/telemetry/usage';
import { initTheme } from '@/frame/theme';
import { initLocalization, loadEffectiveLocaleBundle, setSystemLocales } from '@/i18n';
import { AppRoot } from '@/frame/AppRoot';
import { BootErrorScreen } from './BootErrorScreen';
import { ErrorBoundary } from './ErrorBoundary';
import { detectShell, loadBridge, setBridge } from '@/api/bridge';
import { bootShell, updateErrorMessage, type ShellBootResult } from './bootShell';
import { installExternalLinkInterception } from './externalLinks';
import { receiveLink } from './linkQueue';

startUiPruning();
markInstallState();
initTheme();
initLocalization();
crashReporter.install(window);
void boot();

/** One event stream for the page's whole life, connected while someone is signed in. */
function LiveStream() {
  useLiveStream();
  return null;
}

async function boot(): Promise<void> {
  const bridge = detectShell() ? loadBridge() : null;
  setBridge(bridge);
  if (bridge) installExternalLinkInterception(bridge);

  let result: ShellBootResult;
  try {
    result = await bootShell({
      bridge,
      setServerOrigin,
      onConfig: (config) => {
        appStore.getState().setConfig(config);
        setReporterVersion(config.version);
        usageReporter.setVersion(config.version);
        setSystemLocales(Array.isArray(config.systemLocales) ? config.systemLocales : []);
      },
      setTokenStore,
      onLink: receiveLink,
      onSecretDown: () => appStore.getState().setSecretDown(true),
      onUpdate: (version) => appStore.getState().setUpdate(version),
      onUpdateError: (info) => reportError('error', 'UpdateError', updateErrorMessage(info), ''),
      onNativeCrash: (record) => reportError('error', record.name, record.message, record.stack),
    });
  } catch (err) {
    result = { shell: true, ok: false, error: err instanceof Error ? err.message : String(err) };
  }

  try {
    await loadEffectiveLocaleBundle();
  } catch {
    /* the built-in texts carry the first drawing */
  }

  const container = document.getElementById('root');
  if (!container) return;
  const root = createRoot(container);
  if (result.shell && !result.ok) {
    root.render(<BootErrorScreen error={result.error} />);
    return;
  }
  root.render(
    <StrictMode>
      <ErrorBoundary>
        <QueryClientProvider client={queryClient}>
          <LiveStream />
          <AppRoot />
        </QueryClientProvider>
      </ErrorBoundary>
    </StrictMode>,
  );
}
