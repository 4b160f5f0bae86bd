// The console's two searchable, paged tables: teams with their usage, and every account.
import { useState, type FormEvent, type ReactNode } from 'react';
import { cutCodePoints, formatCount, formatKst, formatUsd, MAX_QUERY } from './model';
import type { Page, TeamItem, UserItem } from './queries';

interface TableProps<T> {
  data: Page<T> | undefined;
  q: string;
  onSearch(q: string): void;
  onPage(page: number): void;
}

function SearchForm({
  q,
  placeholder,
  onSearch,
}: {
  q: string;
  placeholder: string;
  onSearch(q: string): void;
}) {
  const [text, setText] = useState(q);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    onSearch(cutCodePoints(text.trim(), MAX_QUERY));
  };
  return (
    <form className="admin-search" role="search" onSubmit={submit}>
      <input
        className="input"
        type="search"
        aria-label={placeholder}
        placeholder={placeholder}
        maxLength={MAX_QUERY}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <button type="submit" className="btn">
        검색
      </button>
    </form>
  );
}

function Pager({ data, onPage }: { data: Page<unknown>; onPage(page: number): void }) {
  return (
    <div className="admin-pager">
      <span>{`전체 ${formatCount(data.total)}건 · ${data.page}페이지`}</span>
      <button type="button" className="btn" disabled={data.page <= 1} onClick={() => onPage(data.page - 1)}>
        이전
      </button>
      <button
        type="button"
        className="btn"
        disabled={data.page * data.pageSize >= data.total}
        onClick={() => onPage(data.page + 1)}
      >
        다음
      </button>
    </div>
  );
}

function Table({ head, rows, empty }: { head: string[]; rows: ReactNode[][]; empty: boolean }) {
  return (
    <div className="admin-table-wrap">
      <table className="admin-table">
        <thead>
          <tr>
            {head.map((h) => (
              <th key={h} scope="col">
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {empty ? (
            <tr>
              <td colSpan={head.length}>조회 결과가 없습니다.</td>
            </tr>
          ) : (
            rows.map((cells, i) => (
              <tr key={i}>
                {cells.map((cell, j) => (
                  <td key={j}>{cell}</td>
                ))}
              </tr>
            ))
          )}
        </tbody>
      </table>
    </div>
  );
}

const SUBSCRIPTIONS: Record<string, [string, boolean]> = {
  active: ['구독 중', false],
  past_due: ['결제 연체', true],
  ended: ['구독 종료', false],
};

function SubscriptionBadge({ value }: { value: string }) {
  const [label, warn] = SUBSCRIPTIONS[value] ?? ['미구독', false];
  return <span className={`admin-badge${warn ? ' admin-badge--warn' : ''}`}>{label}</span>;
}

export function AdminTeamTable({ data, q, onSearch, onPage }: TableProps<TeamItem>) {
  const rows = (data?.items ?? []).map((t) => [
    <>
      <strong>{t.name}</strong>
      <div className="admin-muted small">
        {t.ownerName ?? '삭제된 계정'} · <span dir="ltr">{t.ownerEmail ?? '—'}</span>
      </div>
    </>,
    formatKst(t.createdAt),
    `${formatCount(t.people)} / ${formatCount(t.activePeople)}`,
    formatCount(t.bots),
    formatCount(t.messages),
    `${formatCount(t.inputTokens)} / ${formatCount(t.outputTokens)}`,
    formatUsd(t.spendMicro),
    formatUsd(t.balanceMicro),
    <SubscriptionBadge value={t.subscription} />,
  ]);
  return (
    <section className="admin-card admin-stack" aria-labelledby="admin-teams-title">
      <header>
        <h2 id="admin-teams-title">고객·팀 사용량</h2>
        <p className="admin-muted small">모든 팀 · 메시지·활성·사용액은 선택한 기간 기준</p>
      </header>
      <SearchForm q={q} placeholder="팀·고객 이름·이메일" onSearch={onSearch} />
      <Table
        head={[
          '팀·고객',
          '생성일 (KST)',
          '사람 / 활성',
          '봇',
          '메시지',
          '토큰 입력 / 출력',
          '사용 청구액',
          '가용 크레딧',
          '구독',
        ]}
        rows={rows}
        empty={rows.length === 0}
      />
      {data && <Pager data={data} onPage={onPage} />}
    </section>
  );
}

export function AdminUserTable({ data, q, onSearch, onPage }: TableProps<UserItem>) {
  const rows = (data?.items ?? []).map((u) => [
    <>
      <strong>{u.name}</strong>
      <div className="admin-muted small" dir="ltr">
        {u.email}
      </div>
    </>,
    u.verified ? (
      <span className="admin-badge">인증 완료</span>
    ) : (
      <span className="admin-badge admin-badge--warn">미인증</span>
    ),
    formatKst(u.createdAt),
    formatCount(u.teams),
    formatKst(u.lastActiveAt),
  ]);
  return (
    <section className="admin-card admin-stack" aria-labelledby="admin-users-title">
      <header>
        <h2 id="admin-users-title">가입 고객</h2>
        <p className="admin-muted small">전체 가입 고객 · 최근 활동은 선택한 기간 중 사람 메시지 기준</p>
      </header>
      <SearchForm q={q} placeholder="고객 이름·이메일" onSearch={onSearch} />
      <Table
        head={['고객', '이메일 인증', '가입일 (KST)', '소속 팀', '최근 메시지 (KST)']}
        rows={rows}
        empty={rows.length === 0}
      />
      {data && <Pager data={data} onPage={onPage} />}
    </section>
  );
}
