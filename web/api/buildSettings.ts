// Settings fixed when the client is built. All are unset in a normal build except the version; they exist
// so a development server or a test page can point the client elsewhere without code changes.
// The object is mutable only so tests can exercise each setting; nothing else writes to it.

export type TransportMode = 'ws' | 'sse' | 'auto';

const env = import.meta.env as Record<string, string | undefined>;

function transportFrom(value: string | undefined): TransportMode {
  const mode = (value ?? '').trim().toLowerCase();
  return mode === 'sse' || mode === 'auto' ? mode : 'ws';
}

export const buildSettings = {
  appVersion: env.VITE_APP_VERSION || '0.1.33',
  apiUrl: env.VITE_API_URL ?? '',
  wsUrl: env.VITE_WS_URL ?? '',
  sessionMode: env.VITE_SESSION_MODE ?? '',
  transportMode: transportFrom(env.VITE_EVENT_TRANSPORT),
  /** Where the settings page's help link writes to. */
  helpMailbox: env.VITE_HELP_MAILBOX || 'help@brindlow.app',
  /** The payment provider's receipt host; payment history links only to invoices there (none when unset). */
  invoiceHost: env.VITE_INVOICE_HOST ?? '',
};
