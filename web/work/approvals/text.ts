// Approvals texts, built in for English and Korean.
export const APPROVALS_TEXT = {
  title: { en: 'Approvals', ko: '승인' },
  intro: {
    en: 'Bots ask here before they do something that matters. Approve or deny; the bot answers in the conversation where it asked.',
    ko: '봇은 중요한 일을 하기 전에 여기에서 허락을 구합니다. 승인하거나 거절하면 봇이 요청한 대화에서 답합니다.',
  },
  waiting: { en: '{count} waiting', ko: '{count}건 대기 중' },
  empty: { en: 'Nothing is waiting for a decision.', ko: '결정을 기다리는 요청이 없습니다.' },
  loadFailed: { en: 'Could not load the approvals.', ko: '승인 요청을 불러오지 못했습니다.' },
  bot: { en: 'Bot', ko: '봇' },
  scope: { en: 'Scope', ko: '범위' },
  expires: { en: 'Expires {time}', ko: '{time}에 만료' },
  noExpiry: { en: 'No expiry', ko: '만료 없음' },
  details: { en: 'Request details', ko: '요청 세부 정보' },
  note: { en: 'Decision note', ko: '결정 메모' },
  approve: { en: 'Approve', ko: '승인' },
  deny: { en: 'Deny', ko: '거절' },
  deciding: { en: 'Deciding…', ko: '결정하는 중…' },
  sensitive: {
    en: 'This asks for a credential. It can only be denied here; set credentials in Bot workspaces.',
    ko: '자격 증명을 요청합니다. 여기에서는 거절만 할 수 있으며, 자격 증명은 봇 작업 공간에서 설정하세요.',
  },
  openWorkspaces: { en: 'Open Bot workspaces', ko: '봇 작업 공간 열기' },
  approved: { en: 'Approved. The bot carries on.', ko: '승인했습니다. 봇이 이어서 진행합니다.' },
  denied: { en: 'Denied. The bot is told why.', ko: '거절했습니다. 봇에게 이유가 전달됩니다.' },
  decided: {
    en: 'Someone already decided this request.',
    ko: '다른 사람이 이미 이 요청을 결정했습니다.',
  },
  expired: { en: 'This request has expired.', ko: '이 요청은 만료되었습니다.' },
  refused: {
    en: 'Credential requests can only be denied.',
    ko: '자격 증명 요청은 거절만 할 수 있습니다.',
  },
} as const;

/** The words a failed decision shows, by the server's code; other failures use the shared wording. */
export function decisionErrorText(code: string): keyof typeof APPROVALS_TEXT | null {
  if (code === 'approval_decided') return 'decided';
  if (code === 'approval_expired') return 'expired';
  if (code === 'approval_sensitive') return 'refused';
  return null;
}
