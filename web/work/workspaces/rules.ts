// Pure rules of the bot workspace screens: sizes, slots, the one-step resize and price texts.

export interface WorkspaceSpec {
  vcpu: number;
  memMb: number;
  diskGb: number;
  slots: number;
}

export interface WorkspaceOptions {
  tiers: {
    vcpu: number[];
    memMb: number[];
    diskGb: { min: number; max: number; step: number };
    slots: { min: number; max: number; per?: { memMb: number; slots: number } };
  };
  lowest?: WorkspaceSpec;
  botModels: string[];
}

export interface BotWorkspace extends WorkspaceSpec {
  id: string;
  name: string;
  runState: string;
  plan: string;
  botCount: number;
  runMode: string;
  idleMinutes: number;
  bots: { id: string; name: string; model?: string; mascotVariant?: string | null }[];
}

export const FALLBACK_SIZE: WorkspaceSpec = { vcpu: 1, memMb: 2048, diskGb: 10, slots: 5 };
export const IDLE_CHOICES = [5, 10, 30, 60, 120, 240];
export const MODEL_ORDER = ['flow', 'logic', 'architect'];
/** Below this balance a second workspace cannot be created. */
export const LOW_BALANCE_MICROS = 20_000_000;

export function largestSlots(options: WorkspaceOptions, memMb: number): number {
  const { max, per } = options.tiers.slots;
  return per ? Math.min(max, Math.floor(memMb / per.memMb) * per.slots) : max;
}

export function diskChoices(options: WorkspaceOptions): number[] {
  const { min, max, step } = options.tiers.diskGb;
  const out: number[] = [];
  for (let n = min; n <= max && step > 0; n += step) out.push(n);
  return out;
}

export function slotChoices(options: WorkspaceOptions, memMb: number): number[] {
  const out: number[] = [];
  for (let n = options.tiers.slots.min; n <= largestSlots(options, memMb); n += 1) out.push(n);
  return out;
}

export function isValidSize(options: WorkspaceOptions, size: WorkspaceSpec): boolean {
  const { min, max, step } = options.tiers.diskGb;
  return (
    options.tiers.vcpu.includes(size.vcpu) &&
    options.tiers.memMb.includes(size.memMb) &&
    size.diskGb >= min &&
    size.diskGb <= max &&
    (size.diskGb - min) % step === 0 &&
    size.slots >= options.tiers.slots.min &&
    size.slots <= largestSlots(options, size.memMb)
  );
}

/** A new memory size lowers the slot choice when the new size allows fewer. */
export function withMemory(options: WorkspaceOptions, size: WorkspaceSpec, memMb: number): WorkspaceSpec {
  return { ...size, memMb, slots: Math.min(size.slots, largestSlots(options, memMb)) };
}

export function sameSize(a: WorkspaceSpec, b: WorkspaceSpec): boolean {
  return a.vcpu === b.vcpu && a.memMb === b.memMb && a.diskGb === b.diskGb && a.slots === b.slots;
}

/** The workspace size one memory step up or down (cores and disk kept), or null when there is no such step. */
export function resizeStep(
  options: WorkspaceOptions,
  w: WorkspaceSpec,
  direction: 'up' | 'down',
): WorkspaceSpec | null {
  const list = options.tiers.memMb;
  const at = list.indexOf(w.memMb);
  if (at < 0) return null;
  const memMb = list[direction === 'up' ? at + 1 : at - 1];
  if (memMb === undefined) return null;
  const room = largestSlots(options, memMb);
  const slots = direction === 'up' ? Math.max(w.slots, room) : Math.min(w.slots, room);
  return { vcpu: w.vcpu, memMb, diskGb: w.diskGb, slots };
}

/** Money in micro-dollars as shown on these screens. */
export function priceText(micros: number | null | undefined, locale: string): string {
  if (micros === null || micros === undefined) return '?';
  const usd = micros / 1_000_000;
  if (usd === 0) return '$0';
  if (usd < 0.01) return '<$0.01';
  if (usd >= 1000) return `$${new Intl.NumberFormat(locale, { maximumFractionDigits: 0 }).format(usd)}`;
  return `$${usd.toFixed(2)}`;
}

export function gbText(memMb: number): string {
  return String(Math.floor(memMb / 1024));
}
