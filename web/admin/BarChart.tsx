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
        <line x1={10} y1={130} x2={610} y2={130} className="admin-chart__base" />
        {bars.map((b) => (
          <g key={b.title}>
            <rect x={b.x} y={b.y} width={b.width} height={b.height} rx={b.rx} className="admin-chart__bar">
              <title>{b.title}</title>
            </rect>
            {b.label && (
              <text x={b.x + b.width / 2} y={151} textAnchor="middle" className="admin-chart__label">
                {b.label}
              </text>
            )}
          </g>
        ))}
      </svg>
    </figure>
  );
}
