// The operator console ("/admin"): the whole service at a glance, outside the team frame and without
// needing a team. Its texts are fixed Korean, the language of the service's operators.
import { useQueryClient } from '@tanstack/react-query';
import { RefreshCw } from 'lucide-react';
import { Link, useSearchParams } from 'react-router-dom';
import { useMe } from '@/api/me';
import { AdminOperations } from './AdminOperations';
import { AdminOverviewPanel } from './AdminOverviewPanel';
import { AdminTeamTable, AdminUserTable } from './AdminTables';
import { readViewState, withParams, type AdminView } from './model';
import { useAccess, useOverview, useTeams, useUsers } from './queries';
import './admin.css';

const TABS: [AdminView, string][] = [
  ['overview', '사업 현황'],
  ['teams', '고객·팀 사용량'],
  ['users', '가입 고객'],
  ['operations', '결제·알림'],
];

function GateMessage({
  title,
  body,
  children,
}: {
  title: string;
  body?: string;
  children?: React.ReactNode;
}) {
  return (
    <div className="admin-card admin-gate" role="status">
      <h1>{title}</h1>
      {body && <p>{body}</p>}
      {children}
    </div>
  );
}

/** Loading, failure and refusal of the access check; the console itself only when allowed. */
export function AdminGate({ children }: { children: (userId: string) => React.ReactNode }) {
  const me = useMe();
  const access = useAccess(me);
  if (me === undefined || (me && access.isPending))
    return <GateMessage title="운영 현황을 불러오고 있습니다…" />;
  if (access.isError)
    return (
      <GateMessage
        title="운영 현황을 불러올 수 없습니다"
        body="서버 연결과 로그인 상태를 확인하고 다시 시도해 주세요."
      >
        <button type="button" className="btn btn--primary" onClick={() => void access.refetch()}>
          다시 시도
        </button>
      </GateMessage>
    );
  if (!me || me.spectator || access.data?.allowed !== true)
    return (
      <GateMessage
        title="운영 관리자 권한이 필요합니다"
        body="이메일 인증을 마친 지정 운영자 계정으로 로그인하세요. 팀 관리자 권한과는 별개입니다."
      >
        <Link to="/login?next=%2Fadmin">로그인</Link>
      </GateMessage>
    );
  return <>{children(me.user.id)}</>;
}

function Console({ userId }: { userId: string }) {
  const [params, setParams] = useSearchParams();
  const state = readViewState(params);
  const overview = useOverview(userId, state.days, true);
  const teams = useTeams(userId, state.days, state.q, state.page, state.view === 'teams');
  const users = useUsers(userId, state.days, state.q, state.page, state.view === 'users');
  const change = (c: Record<string, string | number | null>) =>
    setParams(withParams(params, c), { replace: false });
  const list = state.view === 'teams' ? teams : state.view === 'users' ? users : null;

  return (
    <>
      <section className="admin-hero">
        <div>
          <p className="admin-kicker">Brindlow business</p>
          <h1>고객이 어떻게 쓰고 있나요?</h1>
          <p className="admin-muted">가입부터 팀의 첫 대화, AI 사용과 결제까지 한곳에서 확인하세요.</p>
        </div>
        <label className="admin-period">
          조회 기간
          <select
            className="input"
            value={state.days}
            onChange={(e) => change({ days: e.target.value === '30' ? null : e.target.value, page: null })}
          >
            <option value={7}>최근 7일</option>
            <option value={30}>최근 30일</option>
            <option value={90}>최근 90일</option>
          </select>
        </label>
      </section>
      <nav className="admin-tabs" aria-label="관리자 메뉴">
        {TABS.map(([view, label]) => (
          <button
            key={view}
            type="button"
            className={`admin-tab${state.view === view ? ' admin-tab--active' : ''}`}
            aria-current={state.view === view ? 'page' : undefined}
            onClick={() => change({ view: view === 'overview' ? null : view, q: null, page: null })}
          >
            {label}
          </button>
        ))}
      </nav>
      {overview.isPending ? (
        <p className="admin-muted" role="status">
          운영 현황을 불러오고 있습니다…
        </p>
      ) : overview.isError || (list && list.isError) ? (
        <GateMessage
          title="운영 현황을 불러올 수 없습니다"
          body="서버 연결과 로그인 상태를 확인하고 다시 시도해 주세요."
        >
          <button
            type="button"
            className="btn btn--primary"
            onClick={() => {
              void overview.refetch();
              if (list) void list.refetch();
            }}
          >
            다시 시도
          </button>
        </GateMessage>
      ) : (
        <div className="admin-stack">
          <p className="admin-muted small admin-meta">
            <span>{`한국시간 · 오늘 포함 ${overview.data.days}일`}</span>
            <span>{`최근 집계 ${new Intl.DateTimeFormat('ko-KR', {
              timeZone: 'Asia/Seoul',
              month: '2-digit',
              day: '2-digit',
              hour: '2-digit',
              minute: '2-digit',
              hourCycle: 'h23',
            }).format(new Date(overview.data.generatedAt))}`}</span>
            <span>전체 팀 · 운영자 전용</span>
          </p>
          {state.view === 'overview' && <AdminOverviewPanel data={overview.data} />}
          {state.view === 'teams' && (
            <AdminTeamTable
              key={state.q}
              data={teams.data}
              q={state.q}
              onSearch={(q) => change({ q, page: null })}
              onPage={(page) => change({ page: page === 1 ? null : page })}
            />
          )}
          {state.view === 'users' && (
            <AdminUserTable
              key={state.q}
              data={users.data}
              q={state.q}
              onSearch={(q) => change({ q, page: null })}
              onPage={(page) => change({ page: page === 1 ? null : page })}
            />
          )}
          {state.view === 'operations' && <AdminOperations data={overview.data} />}
        </div>
      )}
    </>
  );
}

function RefreshButton({ userId }: { userId: string }) {
  const client = useQueryClient();
  const fetching =
    client.isFetching({ queryKey: ['admin-overview', userId] }) +
    client.isFetching({ queryKey: ['admin-teams', userId] }) +
    client.isFetching({ queryKey: ['admin-users', userId] });
  return (
    <button
      type="button"
      className="btn"
      onClick={() => {
        void client.refetchQueries({ queryKey: ['admin-access', userId] });
        for (const key of ['admin-overview', 'admin-teams', 'admin-users'])
          void client.invalidateQueries({ queryKey: [key, userId] });
      }}
    >
      <RefreshCw size={14} aria-hidden="true" className={fetching > 0 ? 'admin-spin' : undefined} /> 새로고침
    </button>
  );
}

export default function AdminConsole() {
  const me = useMe();
  const allowed = useAccess(me).data?.allowed === true && me && !me.spectator;
  return (
    <div className="admin-page" lang="ko">
      <header className="admin-header">
        <Link to="/" className="brand">
          <span className="brand__mark" aria-hidden="true">
            B
          </span>
          <span>Brindlow</span>
          <span className="sr-only"> 채팅으로</span>
        </Link>
        <span className="admin-title">운영 관리</span>
        <span className="admin-grow" />
        <Link to="/">채팅으로</Link>
        {allowed && <RefreshButton userId={me.user.id} />}
      </header>
      <main className="admin-main">
        <AdminGate>{(userId) => <Console userId={userId} />}</AdminGate>
      </main>
    </div>
  );
}
