// Sign-in usage events and failure reports, routed to the client's telemetry.
import { reportError, trackUsage } from '@/telemetry';

export function trackLogin(event: 'clicked' | 'succeeded' | 'cancelled', provider: string): void {
  trackUsage(`auth.login.${event}`, { provider });
}

export function trackLoginFailed(provider: string, reason: string): void {
  trackUsage('auth.login.failed', { provider, reason });
}

export function reportDeviceLoginError(provider: string | null, code: string): void {
  reportError(
    'error',
    'DeviceLoginError',
    `device login failed (${provider ?? 'email'}): ${code.slice(0, 200)}`,
    '',
  );
}
