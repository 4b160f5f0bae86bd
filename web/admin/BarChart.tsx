// A day-by-day bar chart of the console, drawn with the same chart library as the team's analytics. The
// drawing has a name for screen readers, and a table with the same numbers sits behind it.
import { Group } from '@visx/group';
import { Bar, Line } from '@visx/shape';
import { chartBars, formatCount } from './model';

interface Props {
  title: string;
  sub: string;
  points: { date: string; value: number }[];
}

export function BarChart({ title, sub, points }: Props) {
  const { bars, max } = chartBars(points);
  return (
    <figure className="admin-card admin-chart">
      <figcaption className="admin-chart__head">
        <span>
          <strong>{title}</strong> <span className="admin-muted">{sub}</span>
        </span>
        <span className="admin-muted">최대 {formatCount(max)}</span>
      </figcaption>
      <svg viewBox="0 0 620 164" role="img" aria-label={`${title}: ${sub}`}>
        <Line from={{ x: 10, y: 130 }} to={{ x: 610, y: 130 }} className="admin-chart__base" />
        {bars.map((b) => (
          <Group key={b.title}>
            <Bar x={b.x} y={b.y} width={b.width} height={b.height} rx={b.rx} className="admin-chart__bar">
              <title>{b.title}</title>
            </Bar>
            {b.label && (
              <text x={b.x + b.width / 2} y={151} textAnchor="middle" className="admin-chart__label">
                {b.label}
              </text>
            )}
          </Group>
        ))}
      </svg>
      <table className="sr-only">
        <caption>{title}</caption>
        <tbody>
          {points.map((p) => (
            <tr key={p.date}>
              <th scope="row">{p.date}</th>
              <td>{formatCount(p.value)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </figure>
  );
}
