// The console's view state from its address, and the fixed formats and chart geometry it draws with.
import { scaleBand, scaleLinear } from '@visx/scale';

export type AdminView = 'overview' | 'teams' | 'users' | 'operations';
export interface AdminViewState {
  days: 7 | 30 | 90;
  view: AdminView;
  q: string;
  page: number;
}

const VIEWS: readonly AdminView[] = ['overview', 'teams', 'users', 'operations'];
export const MAX_QUERY = 100;

/** Cut to at most `max` code points, so no emoji is split. */
export function cutCodePoints(text: string, max: number): string {
  return Array.from(text).slice(0, max).join('');
}

export function readViewState(params: URLSearchParams): AdminViewState {
  const days = params.get('days');
  const view = params.get('view') as AdminView | null;
  const page = params.get('page') ?? '';
  const pageNumber = /^[1-9]\d{0,4}$/.test(page) ? Number(page) : 1;
  return {
    days: days === '7' ? 7 : days === '90' ? 90 : 30,
    view: view && VIEWS.includes(view) ? view : 'overview',
    q: cutCodePoints((params.get('q') ?? '').trim(), MAX_QUERY),
    page: pageNumber <= 10000 ? pageNumber : 1,
  };
}

/** The address after a change: only the named parameters are replaced, and empty ones are dropped. */
export function withParams(
  params: URLSearchParams,
  change: Record<string, string | number | null>,
): URLSearchParams {
  const next = new URLSearchParams(params);
  for (const [key, value] of Object.entries(change)) {
    if (value === null || value === '') next.delete(key);
    else next.set(key, String(value));
  }
  return next;
}

const counts = new Intl.NumberFormat('ko-KR');
export function formatCount(value: unknown): string {
  const n = typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
  return counts.format(n);
}

const usd = new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD' });
export function formatUsd(micro: unknown): string {
  const n = typeof micro === 'number' && Number.isFinite(micro) ? micro / 1e6 : 0;
  if (n > 0 && n < 0.01) return '<$0.01';
  return usd.format(n);
}

const kst = new Intl.DateTimeFormat('ko-KR', {
  timeZone: 'Asia/Seoul',
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  hourCycle: 'h23',
});
export function formatKst(value: string | null | undefined): string {
  if (!value) return '—';
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? '—' : kst.format(date);
}

export function formatShare(part: number, whole: number): string {
  if (!whole) return '—';
  return `${Math.min(100, Math.round((part / whole) * 100))}%`;
}

export interface Bar {
  x: number;
  y: number;
  width: number;
  height: number;
  rx: number;
  label: string | null;
  title: string;
}

/** Bars of a 620 × 164 drawing: baseline at y 130, 110 high at most, every ceil(n/6)-th day labelled. */
export function chartBars(points: readonly { date: string; value: number }[]): { bars: Bar[]; max: number } {
  const n = points.length;
  const max = points.reduce((m, p) => Math.max(m, p.value), 0);
  if (n === 0) return { bars: [], max };
  // One slot of 600 / n per day between x 10 and 610; each bar leaves 1 on either side of its slot.
  const x = scaleBand<number>({ domain: points.map((_, i) => i), range: [10, 610], padding: 0 });
  const height = scaleLinear<number>({ domain: [0, Math.max(max, 1)], range: [0, 110] });
  const slot = x.bandwidth();
  const every = Math.ceil(n / 6);
  const bars = points.map((p, i) => {
    const h = height(p.value);
    return {
      x: (x(i) ?? 10) + 1,
      y: 130 - h,
      width: Math.max(1, slot - 2),
      height: h,
      rx: Math.min(3, slot / 4),
      label: i % every === 0 ? p.date.slice(5) : null,
      title: `${p.date}: ${p.value}`,
    };
  });
  return { bars, max };
}

export function mailState(item: {
  sentAt?: string | null;
  attempts?: number;
  lastError?: string | null;
}): string {
  if (item.sentAt) return '발송 완료';
  if ((item.attempts ?? 0) >= 6) return '확인 필요';
  if (item.lastError) return '재시도 대기';
  return '대기';
}
