import { AxisBottom, AxisLeft } from '@visx/axis';
import { Group } from '@visx/group';
import { scaleBand, scaleLinear, scaleOrdinal } from '@visx/scale';
import { BarStack } from '@visx/shape';
import { dayLabel, labelledDays } from './format';
import type { AgentAnalytics, DayEntry } from './types';

const HEIGHT = 220;
const MARGIN = { top: 10, right: 10, bottom: 28, left: 32 };

interface Props {
  series: DayEntry[];
  agents: AgentAnalytics[];
  width: number;
  locale: string;
  caption: string;
  labels: { day: string; total: string };
}

/**
 * Completions per UTC day, stacked by bot. The drawing is for the eye; a table with the same numbers
 * sits behind it for screen readers.
 */
export function CompletionsChart({ series, agents, width, locale, caption, labels }: Props) {
  const keys = agents.map((a) => a.memberId);
  const rows = series.map((d) => ({
    date: d.date,
    ...Object.fromEntries(keys.map((k) => [k, d.byAgent[k] ?? 0])),
  }));
  const innerWidth = Math.max(width - MARGIN.left - MARGIN.right, 10);
  const innerHeight = HEIGHT - MARGIN.top - MARGIN.bottom;
  const max = Math.max(1, ...series.map((d) => d.total));
  const x = scaleBand<string>({ domain: series.map((d) => d.date), range: [0, innerWidth], padding: 0.2 });
  const y = scaleLinear<number>({ domain: [0, max], range: [innerHeight, 0], nice: true });
  const color = scaleOrdinal<string, string>({ domain: keys, range: agents.map((a) => a.avatarColor) });
  const labelled = labelledDays(series);
  return (
    <figure className="analytics-chart">
      <svg width={width} height={HEIGHT} aria-hidden="true" focusable="false">
        <Group left={MARGIN.left} top={MARGIN.top}>
          <BarStack data={rows} keys={keys} x={(d) => d.date} xScale={x} yScale={y} color={color}>
            {(stacks) =>
              stacks.map((stack) =>
                stack.bars.map((bar) => (
                  <rect
                    key={`${stack.index}-${bar.index}`}
                    x={bar.x}
                    y={bar.y}
                    width={bar.width}
                    height={bar.height}
                    fill={bar.color}
                  />
                )),
              )
            }
          </BarStack>
          <AxisLeft
            scale={y}
            numTicks={Math.min(max, 4)}
            tickFormat={(v) => String(v)}
            stroke="currentColor"
            tickStroke="currentColor"
            tickLabelProps={{ fill: 'currentColor', fontSize: 11, textAnchor: 'end', dx: -4, dy: 3 }}
          />
          <AxisBottom
            top={innerHeight}
            scale={x}
            tickValues={series.map((d) => d.date).filter((d) => labelled.has(d))}
            tickFormat={(d) => dayLabel(d, locale)}
            stroke="currentColor"
            tickStroke="currentColor"
            tickLabelProps={{ fill: 'currentColor', fontSize: 11, textAnchor: 'middle' }}
          />
        </Group>
      </svg>
      <figcaption className="muted small">{caption}</figcaption>
      <table className="sr-only">
        <caption>{caption}</caption>
        <thead>
          <tr>
            <th scope="col">{labels.day}</th>
            {agents.map((a) => (
              <th scope="col" key={a.memberId}>
                @{a.handle}
              </th>
            ))}
            <th scope="col">{labels.total}</th>
          </tr>
        </thead>
        <tbody>
          {series.map((d) => (
            <tr key={d.date}>
              <th scope="row">{dayLabel(d.date, locale)}</th>
              {agents.map((a) => (
                <td key={a.memberId}>{d.byAgent[a.memberId] ?? 0}</td>
              ))}
              <td>{d.total}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </figure>
  );
}
