import { useLayoutEffect, useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Link } from 'react-router-dom';
import { BarChart3 } from 'lucide-react';
import { NO_RETRY, queryKeys, staleTimes } from '@/api/queryKeys';
import { api } from '@/api/request';
import { useT } from '@/i18n';
import { enKo } from '../enKo';
import { CompletionsChart } from './CompletionsChart';
import { percent, spendAgainstBudget, usd } from './format';
import { ANALYTICS_TEXT } from './text';
import { RANGES, type Analytics, type Range } from './types';
import '../work.css';
import './analytics.css';
import { LearnButton } from '@/work/automation/LearnButton';

const analyticsQuery = (days: Range) => ({
  queryKey: queryKeys.analytics(days),
  queryFn: ({ signal }: { signal: AbortSignal }) => api.get<Analytics>(`/analytics?days=${days}`, signal),
  staleTime: staleTimes.analytics,
  retry: NO_RETRY,
});

function useWidth() {
  const ref = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(600);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => setWidth(Math.max(240, Math.floor(el.clientWidth)));
    measure();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    observer?.observe(el);
    return () => observer?.disconnect();
  }, []);
  return { ref, width };
}

/** What the team's bots delivered over 7, 30 or 90 UTC days, and (for members) what it cost. */
export function AnalyticsPage() {
  const { t, locale } = useT();
  const tr = (key: keyof typeof ANALYTICS_TEXT, params?: Record<string, string>) =>
    enKo(locale, ANALYTICS_TEXT[key], params);
  const [days, setDays] = useState<Range>(30);
  const query = useQuery(analyticsQuery(days));
  const data = query.data;
  const { ref, width } = useWidth();
  const names = new Map(data?.agents.map((a) => [a.memberId, a]) ?? []);
  const money = data?.costUsdRange !== undefined;
  const when = (iso: string) =>
    new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short', timeZone: 'UTC' }).format(
      new Date(iso),
    );

  return (
    <main className="work-page" aria-labelledby="analytics-title">
      <header className="work-page__header">
        <h1 id="analytics-title">
          <BarChart3 size={20} aria-hidden="true" /> {t('ui.analytics')}
        </h1>
        <div className="work-page__actions" role="radiogroup" aria-label={tr('range')}>
          {RANGES.map((r) => (
            <button
              key={r}
              type="button"
              role="radio"
              aria-checked={days === r}
              className={`btn btn--small${days === r ? ' btn--primary' : ''}`}
              onClick={() => setDays(r)}
            >
              {tr('days', { count: String(r) })}
            </button>
          ))}
        </div>
        <LearnButton page="analytics" />
      </header>
      <div ref={ref}>
        {query.isPending ? (
          <p role="status">{tr('loading')}</p>
        ) : query.isError || !data ? (
          <p className="work-error" role="alert">
            {tr('failedLoad')}
          </p>
        ) : (
          <>
            <ul className="analytics-cards">
              <li className="work-card">
                <span className="muted small">{tr('completed')}</span>
                <strong>{data.tasksCompleted}</strong>
                <span className="muted small">
                  {tr('byPeople', { count: String(data.tasksCompletedByHumans) })}
                </span>
              </li>
              <li className="work-card">
                <span className="muted small">{tr('actions')}</span>
                <strong>{data.actionsApplied}</strong>
              </li>
              <li className="work-card">
                <span className="muted small">{tr('runs')}</span>
                <strong>{data.runs}</strong>
                <span className="muted small">
                  {tr('failed', { share: percent(data.failedRuns, data.runs) })}
                </span>
              </li>
              <li className="work-card">
                <span className="muted small">{tr('open')}</span>
                <strong>{data.openTasks}</strong>
              </li>
              {money && (
                <li className="work-card">
                  <span className="muted small">{tr('spend')}</span>
                  <strong>{usd(data.costUsdRange ?? 0, locale)}</strong>
                  <span className="muted small">
                    {tr('thisMonth', { amount: usd(data.costUsdMonth ?? 0, locale) })}
                  </span>
                </li>
              )}
            </ul>
            <CompletionsChart
              series={data.series}
              agents={data.agents}
              width={width}
              locale={locale}
              caption={tr('chart')}
              labels={{ day: tr('day'), total: tr('total') }}
            />
            <h2>{tr('perBot')}</h2>
            {data.agents.length === 0 ? (
              <p className="work-empty">{tr('noBots')}</p>
            ) : (
              <div className="analytics-table" role="region" aria-label={tr('perBot')} tabIndex={0}>
                <table>
                  <thead>
                    <tr>
                      <th scope="col">{tr('bot')}</th>
                      <th scope="col">{tr('done')}</th>
                      <th scope="col">{tr('openCol')}</th>
                      <th scope="col">{tr('runsCol')}</th>
                      <th scope="col">{tr('messages')}</th>
                      {money && <th scope="col">{tr('spendBudget')}</th>}
                      <th scope="col">{tr('lastActive')}</th>
                    </tr>
                  </thead>
                  <tbody>
                    {data.agents.map((a) => (
                      <tr key={a.memberId}>
                        <th scope="row">
                          <span
                            className="analytics-swatch"
                            style={{ background: a.avatarColor }}
                            aria-hidden="true"
                          />
                          <Link to={`/agents/${encodeURIComponent(a.id)}`}>@{a.handle}</Link>
                        </th>
                        <td>{a.tasksCompleted}</td>
                        <td>{Object.values(a.tasksOpen).reduce((n, v) => n + v, 0)}</td>
                        <td>
                          {a.runs.total} ({a.runs.failed})
                        </td>
                        <td>{a.messages}</td>
                        {money && (
                          <td>
                            {spendAgainstBudget(a.costUsdMonth ?? 0, a.budgetUsdMonth, locale)}
                            {a.pauseReason === 'budget' && (
                              <span className="work-badge work-badge--warn">{tr('paused')}</span>
                            )}
                          </td>
                        )}
                        <td>{a.lastActiveAt ? when(a.lastActiveAt) : tr('never')}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            )}
            <h2>{tr('recent')}</h2>
            {data.recentCompletions.length === 0 ? (
              <p className="work-empty">{tr('noneRecent')}</p>
            ) : (
              <ul className="analytics-recent">
                {data.recentCompletions.map((c) => (
                  <li key={c.taskId}>
                    <Link to={`/board?task=${encodeURIComponent(c.taskId)}`}>{c.title}</Link>{' '}
                    <span className="muted small">
                      {c.byAgent && c.completedBy
                        ? `@${names.get(c.completedBy)?.handle ?? ''}`
                        : tr('person')}{' '}
                      · {when(c.completedAt)}
                    </span>
                  </li>
                ))}
              </ul>
            )}
          </>
        )}
      </div>
    </main>
  );
}
