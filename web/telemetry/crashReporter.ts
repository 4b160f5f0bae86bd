// Error reports: uncaught errors, unhandled rejections, crashed screens, failed shell operations and the
// shell's native crash records. Bounded per page load and de-duplicated so a render loop that throws on
// every frame sends one report, not thousands.
import { buildSettings } from '@/api/buildSettings';
import { detectShell } from '@/api/bridge';
import { platformString, postTelemetry } from './post';

export type ErrorType = 'error' | 'unhandledrejection' | 'error-boundary';

const MAX_REPORTS = 10;
const KEY_STACK_CHARS = 200;
const LIMITS = { name: 200, message: 2000, stack: 16000, appVersion: 64, os: 200 } as const;

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** Browser noise that says nothing about our code. */
function isNoise(message: string): boolean {
  return /^resizeobserver loop/i.test(message) || /^script error\.?$/i.test(message);
}

/**
 * An invitation token in a page address admits whoever holds it to a team; reports keep the route and drop
 * the token, wherever it shows up (the address, or an error text that quotes it).
 */
export function redactInviteTokens(value: string): string {
  return value.replace(/\/invite\/[^/?#\s"'`)]+/g, '/invite/<redacted>');
}

function pagePath(): string {
  try {
    return window.location.href.replace(window.location.origin, '').split(/[?#]/)[0] ?? '';
  } catch {
    return '';
  }
}

export class CrashReporter {
  private sent = 0;
  private readonly keys = new Set<string>();
  private appVersion = buildSettings.appVersion;

  constructor(private readonly post: (path: string, body: string) => void = postTelemetry) {}

  /** Takes the version the shell reports; blank text keeps the built-in one. */
  setVersion(version: unknown): void {
    if (typeof version === 'string' && version.trim() !== '') this.appVersion = version.trim();
  }

  reportError(errorType: ErrorType, name: unknown, message: unknown, stack: unknown): boolean {
    try {
      const n = text(name);
      const m = text(message);
      const s = text(stack);
      if (n === '' && m === '' && s === '') return false;
      if (isNoise(m) || this.sent >= MAX_REPORTS) return false;
      const key = `${errorType}|${n}|${(s !== '' ? s : m).slice(0, KEY_STACK_CHARS)}`;
      if (this.keys.has(key)) return false;
      this.keys.add(key);
      const report = {
        errorType,
        name: n.slice(0, LIMITS.name),
        message: redactInviteTokens(m).slice(0, LIMITS.message),
        stack: redactInviteTokens(s).slice(0, LIMITS.stack),
        url: redactInviteTokens(pagePath()),
        appVersion: this.appVersion.slice(0, LIMITS.appVersion),
        os: platformString().slice(0, LIMITS.os),
        shell: detectShell(),
      };
      this.sent++;
      this.post('/telemetry/crash', JSON.stringify(report));
      return true;
    } catch {
      return false;
    }
  }

  /** Reports the window's uncaught errors and unhandled rejections; installed once per window. */
  install(target: Window): void {
    const marked = target as Window & { __bwCrashReporter?: boolean };
    if (marked.__bwCrashReporter) return;
    marked.__bwCrashReporter = true;
    target.addEventListener('error', (event: ErrorEvent) => {
      const error: unknown = event.error;
      if (typeof error === 'object' && error !== null) {
        const e = error as { name?: unknown; message?: unknown; stack?: unknown };
        this.reportError('error', text(e.name) || 'Error', text(e.message) || event.message, e.stack);
      } else {
        this.reportError('error', 'Error', event.message, '');
      }
    });
    target.addEventListener('unhandledrejection', (event: PromiseRejectionEvent) => {
      const reason: unknown = event.reason;
      if (typeof reason === 'object' && reason !== null) {
        const r = reason as { name?: unknown; message?: unknown; stack?: unknown };
        this.reportError(
          'unhandledrejection',
          text(r.name) || 'UnhandledRejection',
          text(r.message) || String(reason),
          r.stack,
        );
      } else {
        this.reportError('unhandledrejection', 'UnhandledRejection', String(reason), '');
      }
    });
  }
}

export const crashReporter = new CrashReporter();

export function reportError(errorType: ErrorType, name: unknown, message: unknown, stack: unknown): boolean {
  return crashReporter.reportError(errorType, name, message, stack);
}

export function setReporterVersion(version: unknown): void {
  crashReporter.setVersion(version);
}
