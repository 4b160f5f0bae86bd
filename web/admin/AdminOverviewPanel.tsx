import { BarChart } from './BarChart';
import { formatCount, formatShare, formatUsd } from './model';
import type { Overview } from './queries';

function Figure({ label, value, note }: { label: string; value: string; note: string }) {
  return (
    <div className="admin-card admin-figure">
      <div className="admin-muted">{label}</div>
      <div className="admin-figure__value">{value}</div>
      <div className="admin-muted small">{note}</div>
    </div>
  );
}

function Facts({ rows }: { rows: [string, string][] }) {
  return (
    <dl className="admin-facts">
      {rows.map(([label, value]) => (
        <div key={label}>
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

export function AdminOverviewPanel({ data }: { data: Overview }) {
  const t = data.totals;
  const days = data.days;
  return (
    <div className="admin-stack">
      <div className="admin-figures">
        <Figure label="전체 고객" value={formatCount(t.users)} note="누적 가입 계정" />
        <Figure label="신규 가입" value={formatCount(t.newUsers)} note={`최근 ${days}일`} />
        <Figure label="활성 고객" value={formatCount(t.activeUsers)} note="기간 중 메시지를 보낸 사람" />
        <Figure
          label="활성 팀"
          value={formatCount(t.activeTeams)}
          note={`전체 ${formatCount(t.teams)}개 팀`}
        />
        <Figure
          label="사람 메시지"
          value={formatCount(t.humanMessages)}
          note={`봇 메시지 ${formatCount(t.botMessages)}건 별도`}
        />
        <Figure
          label="AI 사용 청구액"
          value={formatUsd((t.tokenSpendMicro ?? 0) + (t.computeSpendMicro ?? 0))}
          note="토큰·컴퓨트·디스크 원장 합계"
        />
      </div>
      <div className="admin-charts">
        <BarChart
          title="가입 추이"
          sub="날짜별 새 계정 수"
          points={data.series.map((d) => ({ date: d.date, value: d.signups }))}
        />
        <BarChart
          title="대화 추이"
          sub="삭제되지 않은 사람 메시지 수"
          points={data.series.map((d) => ({ date: d.date, value: d.humanMessages }))}
        />
      </div>
      <div className="admin-lists">
        <section className="admin-card" aria-labelledby="admin-funnel">
          <h3 id="admin-funnel">가입에서 팀의 첫 대화까지</h3>
          <Facts
            rows={[
              [
                '이메일 인증 고객',
                `${formatCount(t.verifiedUsers)} · ${formatShare(t.verifiedUsers, t.users)}`,
              ],
              [
                '함께 대화한 팀',
                `${formatCount(t.activatedTeams)} · ${formatShare(t.activatedTeams, t.teams)}`,
              ],
            ]}
          />
          <p className="admin-muted small">
            함께 대화한 팀은 사람이 2명 이상이고, 사람 메시지가 있는 팀입니다. 두 지표는 누적 기준입니다.
          </p>
        </section>
        <section className="admin-card" aria-labelledby="admin-ai">
          <h3 id="admin-ai">AI와 컴퓨팅</h3>
          <p className="admin-muted small">현재 등록 상태</p>
          <Facts
            rows={[
              ['연결된 봇', formatCount(t.agents)],
              ['자체 봇', formatCount(t.bots)],
              [
                '실행·시작 중 컴퓨터',
                `${formatCount(t.runningWorkspaces)} / ${formatCount(t.botWorkspaces)}`,
              ],
            ]}
          />
          <p className="admin-muted small">봇은 사람 좌석 수와 구분해서 표시합니다.</p>
        </section>
        <section className="admin-card" aria-labelledby="admin-tokens">
          <h3 id="admin-tokens">기록된 토큰 사용량</h3>
          <p className="admin-muted small">{`최근 ${days}일`}</p>
          <Facts
            rows={[
              ['입력 토큰', formatCount(t.inputTokens)],
              ['출력 토큰', formatCount(t.outputTokens)],
              ['캐시 입력 토큰', formatCount(t.cachedInputTokens)],
            ]}
          />
          <p className="admin-muted small">{`추정 기록 ${formatCount(t.estimatedEvents)}건 포함`}</p>
        </section>
      </div>
    </div>
  );
}
