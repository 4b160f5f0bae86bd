// Anonymous usage statistics about sign-in, sent only with the user's consent and bounded per page load.
import { useSyncExternalStore } from 'react';
import { buildSettings } from '@/api/buildSettings';
import { detectShell } from '@/api/bridge';
import { platformString, postTelemetry } from './post';

export const CONSENT_KEY = 'kestrune.usageStats';
export const INSTALL_STATE_KEY = 'kestrune.installState';
export const FIRST_RUN_KEY = 'kestrune.firstRunSent';

const MAX_EVENTS = 30;

function readKey(key: string): { ok: boolean; value: string | null } {
  try {
    return { ok: true, value: window.localStorage.getItem(key) };
  } catch {
    return { ok: false, value: null };
  }
}

function writeKey(key: string, value: string): boolean {
  try {
    window.localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** Records whether this is the first start ever on this device; written once, never changed. */
export function markInstallState(): void {
  try {
    const storage = window.localStorage;
    if (storage.getItem(INSTALL_STATE_KEY) !== null) return;
    storage.setItem(INSTALL_STATE_KEY, storage.length === 0 ? 'fresh' : 'existing');
  } catch {
    /* no storage, no install state */
  }
}

/** The consent toggle's state; observable so the sign-in and settings toggles move together. */
class ConsentStore {
  private memory: boolean | null = null;
  private readonly listeners = new Set<() => void>();

  get(): boolean {
    const stored = readKey(CONSENT_KEY);
    if (stored.ok && stored.value !== null) return stored.value === '1';
    return this.memory ?? false;
  }

  set(on: boolean): void {
    this.memory = on;
    writeKey(CONSENT_KEY, on ? '1' : '0');
    for (const listener of [...this.listeners]) listener();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
}

export class UsageReporter {
  private sent = 0;
  private appVersion = buildSettings.appVersion;

  constructor(
    readonly consent: ConsentStore = new ConsentStore(),
    private readonly post: (path: string, body: string) => void = postTelemetry,
  ) {}

  setVersion(version: unknown): void {
    if (typeof version === 'string' && version.trim() !== '') this.appVersion = version.trim();
  }

  track(feature: string, metadata?: Record<string, unknown>): boolean {
    try {
      if (!this.consent.get() || this.sent >= MAX_EVENTS) return false;
      const event: Record<string, unknown> = { consent: true, feature };
      if (metadata !== undefined) event.metadata = metadata;
      event.appVersion = this.appVersion;
      event.os = platformString().slice(0, 200);
      event.shell = detectShell();
      const body = JSON.stringify(event);
      this.sent++;
      this.post('/telemetry/feature', body);
      return true;
    } catch {
      return false;
    }
  }

  setConsent(on: boolean): void {
    this.consent.set(on);
    if (on) this.maybeSendFirstRun();
  }

  /** Once per installation, and only for installations that started fresh inside the shell. */
  private maybeSendFirstRun(): void {
    if (!detectShell()) return;
    const state = readKey(INSTALL_STATE_KEY);
    const marker = readKey(FIRST_RUN_KEY);
    if (!state.ok || !marker.ok || state.value !== 'fresh' || marker.value !== null) return;
    if (!writeKey(FIRST_RUN_KEY, '1')) return;
    this.track('app.first_run');
  }
}

export const usageReporter = new UsageReporter();

export function trackUsage(feature: string, metadata?: Record<string, unknown>): boolean {
  return usageReporter.track(feature, metadata);
}

export function setUsageConsent(on: boolean): void {
  usageReporter.setConsent(on);
}

export function getUsageConsent(): boolean {
  return usageReporter.consent.get();
}

export function useUsageConsent(): boolean {
  return useSyncExternalStore(usageReporter.consent.subscribe, () => usageReporter.consent.get());
}
