import { NOTES_PROMPT, type EnKoText } from './lessons';

// Texts of the Bot tasks page, the practice control and the Learn dialog, built in for English and Korean.
export const AUTOMATION_TEXT = {
  title: { en: 'Bot tasks', ko: '봇 작업' },
  heading: { en: 'Start with a small request', ko: '작은 요청으로 시작하기' },
  intro: {
    en: 'Try an example with your workspace bot. Review it in the DM, send it, then refine the answer.',
    ko: '작업 공간 봇과 예시를 해 보세요. DM에서 검토하고 보낸 뒤 답을 다듬으세요.',
  },
  readOnly: {
    en: 'You can read the lesson. Practicing with a bot requires write access to this team.',
    ko: '안내는 읽을 수 있습니다. 봇과 연습하려면 이 팀의 쓰기 권한이 필요합니다.',
  },
  botsLoading: { en: 'Loading your bots…', ko: '내 봇을 불러오는 중…' },
  botsFailed: { en: 'Could not load your bots.', ko: '내 봇을 불러오지 못했습니다.' },
  retry: { en: 'Retry', ko: '다시 시도' },
  noBots: {
    en: 'You have no linked bots in this team yet. Link one, then return to this lesson.',
    ko: '이 팀에 연결된 내 봇이 아직 없습니다. 봇을 연결한 뒤 이 안내로 돌아오세요.',
  },
  linkBot: { en: 'Link my bot', ko: '내 봇 연결하기' },
  myBot: { en: 'My bot', ko: '내 봇' },
  botOption: { en: '{name} (@{handle})', ko: '{name} (@{handle})' },
  tryIt: { en: 'Try with my bot', ko: '내 봇으로 해 보기' },
  tryNote: {
    en: 'This prepares an example in the DM. Review and send it to get a reply; normal bot usage applies.',
    ko: 'DM에 예시를 준비합니다. 검토하고 보내야 답장을 받으며, 일반 봇 사용량이 적용됩니다.',
  },
  learnTitle: { en: 'Learn with an example', ko: '예시로 배우기' },
  close: { en: 'Close', ko: '닫기' },
  example: { en: 'Example', ko: '예시' },
  tryHeading: { en: 'Try it', ko: '해 보기' },
  back: { en: 'Back', ko: '뒤로' },
  next: { en: 'Next', ko: '다음' },
  gotIt: { en: 'Got it', ko: '알겠습니다' },
  approvalNote: { en: 'Practice only · not a real request', ko: '연습 전용 · 실제 요청이 아닙니다' },
  approvalSample: {
    en: 'Helper: May I continue reviewing the draft?',
    ko: 'Helper: 초안 검토를 계속해도 될까요?',
  },
  approveExample: { en: 'Approve example', ko: '예시 승인' },
  denyExample: { en: 'Deny example', ko: '예시 거절' },
  exampleApproved: {
    en: 'Example approved. A real decision is saved. Ask your bot for follow-up work in a DM or @mention.',
    ko: '예시를 승인했습니다. 실제 결정은 저장됩니다. 후속 작업은 DM이나 @멘션으로 봇에게 요청하세요.',
  },
  exampleDenied: {
    en: 'Example denied. Leave a reason on a real request, then DM your bot if you want another approach.',
    ko: '예시를 거절했습니다. 실제 요청에는 이유를 남기고, 다른 방법을 원하면 봇에게 DM을 보내세요.',
  },
  boardNote: {
    en: 'Practice card · your team Board stays as it is',
    ko: '연습 카드 · 팀 보드는 그대로 유지됩니다',
  },
  boardCard: { en: 'Review the welcome text', ko: '환영 문구 검토하기' },
  backlog: { en: 'Backlog', ko: '백로그' },
  inProgress: { en: 'In progress', ko: '진행 중' },
  done: { en: 'Done', ko: '완료' },
  boardStatus: {
    en: 'Current status: {status}. On the real Board, drag a card to another column.',
    ko: '현재 상태: {status}. 실제 보드에서는 카드를 다른 열로 끌어다 놓으세요.',
  },
} as const;

/** The three ready-made requests of the Bot tasks page. */
export const TASK_CARDS: readonly { id: string; title: EnKoText; request: EnKoText }[] = [
  { id: 'notes', title: { en: 'Notes to to-dos', ko: '메모를 할 일로' }, request: NOTES_PROMPT },
  {
    id: 'plan',
    title: { en: 'Plan a small task', ko: '작은 작업 계획하기' },
    request: {
      en: 'Suggest three small tasks and a completion check for each to prepare a team welcome guide. Only suggest a plan; do not create cards or start work yet.',
      ko: '팀 환영 안내서를 준비하기 위한 작은 작업 세 개와 각각의 완료 기준을 제안해 주세요. 계획만 제안하고, 아직 카드를 만들거나 작업을 시작하지 마세요.',
    },
  },
  {
    id: 'message',
    title: { en: 'Improve a message', ko: '메시지 다듬기' },
    request: {
      en: 'Make this team announcement short and friendly: Please post a progress update by Friday at 3 pm, including anything you are blocked on.',
      ko: '이 팀 공지를 짧고 친근하게 바꿔 주세요: 금요일 오후 3시까지 막혀 있는 일을 포함해 진행 상황을 올려 주세요.',
    },
  },
];
