import { formatCount, formatKst, formatUsd, mailState } from './model';
import type { Overview } from './queries';

const MAIL_ERRORS: Record<string, string> = {
  recipient_changed: '관리자 권한 또는 수신 이메일 변경으로 중단',
  delivery_uncertain: '이전 전송 결과 확인 필요',
  mail_timeout: '메일 서비스 응답 지연',
  mail_response_invalid: '메일 서비스 응답 확인 필요',
};

function mailResult(item: Overview['mail']['recent'][number]): string {
  if (item.sentAt) return formatKst(item.sentAt);
  const error = item.lastError;
  if (!error) return '전송 대기';
  if (MAIL_ERRORS[error]) return MAIL_ERRORS[error];
  if (error.startsWith('mail_http_')) return `메일 서비스 오류 (${error.slice('mail_http_'.length)})`;
  return '메일 서비스 연결 실패';
}

export function AdminOperations({ data }: { data: Overview }) {
  const t = data.totals;
  return (
    <div className="admin-stack">
      {!data.billingEnabled && (
        <p className="admin-note">
          현재 팀 과금이 비활성 상태입니다. 아래에는 저장된 구독·원장 기록만 표시합니다.
        </p>
      )}
      <div className="admin-lists">
        <section className="admin-card" aria-labelledby="admin-subs">
          <h3 id="admin-subs">구독 상태</h3>
          <dl className="admin-facts">
            <div>
              <dt>구독 중</dt>
              <dd>{formatCount(data.subscriptions.active)}</dd>
            </div>
            <div>
              <dt>결제 연체</dt>
              <dd>{formatCount(data.subscriptions.pastDue)}</dd>
            </div>
            <div>
              <dt>구독 종료</dt>
              <dd>{formatCount(data.subscriptions.ended)}</dd>
            </div>
          </dl>
        </section>
        <section className="admin-card" aria-labelledby="admin-credit">
          <h3 id="admin-credit">크레딧과 사용 청구</h3>
          <p className="admin-muted small">{`최근 ${data.days}일 · USD`}</p>
          <dl className="admin-facts">
            <div>
              <dt>충전 크레딧</dt>
              <dd>{formatUsd(t.topupMicro)}</dd>
            </div>
            <div>
              <dt>토큰 사용 청구</dt>
              <dd>{formatUsd(t.tokenSpendMicro)}</dd>
            </div>
            <div>
              <dt>컴퓨트·디스크 청구</dt>
              <dd>{formatUsd(t.computeSpendMicro)}</dd>
            </div>
          </dl>
          <p className="admin-muted small">
            원장 기준이며 실제 매출·순이익이 아닙니다. 무료 지급 크레딧은 충전액에 포함하지 않습니다.
          </p>
        </section>
        <section className="admin-card" aria-labelledby="admin-mail">
          <h3 id="admin-mail">가입·결제 알림 메일</h3>
          <p className="admin-muted small">
            {data.mailConfigured ? '수신처·메일 서비스 설정됨' : '메일 설정 확인 필요'}
          </p>
          <dl className="admin-facts">
            <div>
              <dt>발송 대기·재시도</dt>
              <dd>{formatCount(data.mail.pending)}</dd>
            </div>
            <div>
              <dt>발송 완료</dt>
              <dd>{formatCount(data.mail.sent)}</dd>
            </div>
            <div>
              <dt>확인 필요한 실패</dt>
              <dd>{formatCount(data.mail.failed)}</dd>
            </div>
          </dl>
        </section>
      </div>
      <section className="admin-card admin-stack" aria-labelledby="admin-recent-mail">
        <header>
          <h3 id="admin-recent-mail">최근 가입·결제 알림</h3>
          <p className="admin-muted small">최근 20건 · 메일 실패가 가입이나 결제 처리를 막지 않습니다.</p>
        </header>
        <div className="admin-table-wrap">
          <table className="admin-table">
            <thead>
              <tr>
                {['대상 고객 · 수신처', '생성 시각 (KST)', '전송 상태', '시도', '최근 전송 결과'].map((h) => (
                  <th key={h} scope="col">
                    {h}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {data.mail.recent.length === 0 ? (
                <tr>
                  <td colSpan={5}>조회 결과가 없습니다.</td>
                </tr>
              ) : (
                data.mail.recent.map((m) => (
                  <tr key={m.id}>
                    <td>
                      <strong>{m.name ?? '—'}</strong>
                      <div className="admin-muted small" dir="ltr">
                        {m.recipient ?? m.email ?? '—'}
                      </div>
                      <div className="small">
                        {m.kind === 'billing' ? '결제 안내' : '운영자 가입 알림'} · {m.subject}
                      </div>
                    </td>
                    <td>{formatKst(m.createdAt)}</td>
                    <td>{mailState(m)}</td>
                    <td>{`${m.attempts} / 6`}</td>
                    <td>{mailResult(m)}</td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
        </div>
      </section>
    </div>
  );
}
