// The Learn lessons of every page, built in for English and Korean.

export interface EnKoText {
  en: string;
  ko: string;
}

export type LessonKey =
  | 'billing'
  | 'bots'
  | 'workspaces'
  | 'automation'
  | 'needs'
  | 'board'
  | 'goals'
  | 'org'
  | 'members'
  | 'approvals'
  | 'analytics'
  | 'files'
  | 'settings'
  | 'chat'
  | 'agent';

export interface Lesson {
  title: EnKoText;
  purpose: EnKoText;
  steps: readonly [EnKoText, EnKoText, EnKoText];
  example: EnKoText;
  result: EnKoText;
  /** A practice that only plays out on screen; it never reaches the server. */
  demo?: 'approval' | 'board';
  /** A request the practice places in the user's bot DM, unsent. */
  prompt?: EnKoText;
}

/** The request several lessons and the Bot tasks page hand to the user's bot. */
export const NOTES_PROMPT: EnKoText = {
  en: 'Turn this note into three short to-dos: review the draft, confirm dates with Mina, and share the update on Friday.',
  ko: '이 메모를 짧은 할 일 세 개로 바꿔 주세요: 초안 검토하기, Mina와 날짜 확인하기, 금요일에 진행 상황 공유하기.',
};

export const LESSONS: Record<LessonKey, Lesson> = {
  billing: {
    title: { en: 'Read your team bill', ko: '팀 청구서 읽기' },
    purpose: {
      en: 'Check the team subscription, team credit and payment history here. The Bot workspaces page shows the wallet used by your bot computers.',
      ko: '여기에서 팀 구독, 팀 크레딧, 결제 내역을 확인합니다. 봇 컴퓨터가 쓰는 지갑은 봇 작업 공간 페이지에 표시됩니다.',
    },
    steps: [
      {
        en: 'Read the number of seats and the next billing date.',
        ko: '좌석 수와 다음 결제일을 확인하세요.',
      },
      {
        en: 'Check team credit and open a payment receipt if needed.',
        ko: '팀 크레딧을 확인하고 필요하면 결제 영수증을 여세요.',
      },
      {
        en: 'A team admin can manage the subscription or add team credit.',
        ko: '팀 관리자는 구독을 관리하거나 팀 크레딧을 추가할 수 있습니다.',
      },
    ],
    example: {
      en: 'Three seats at $3 per person cost $9 per month. The wallet balance and actual payments are listed separately.',
      ko: '1인당 $3인 좌석 세 개는 한 달에 $9입니다. 지갑 잔액과 실제 결제는 따로 표시됩니다.',
    },
    result: {
      en: 'This lesson only explains the screen. It does not open checkout or change your plan.',
      ko: '이 안내는 화면만 설명합니다. 결제 화면을 열거나 요금제를 바꾸지 않습니다.',
    },
  },
  bots: {
    title: { en: 'Meet your team bots', ko: '팀 봇 만나기' },
    purpose: {
      en: 'Link a bot from your workspace, then ask it for help in a DM or with an @mention.',
      ko: '작업 공간의 봇을 연결한 뒤 DM이나 @멘션으로 도움을 요청하세요.',
    },
    steps: [
      { en: 'Link one of your bots to this team.', ko: '내 봇 하나를 이 팀에 연결하세요.' },
      { en: 'Open its DM and send a small request.', ko: '봇의 DM을 열고 작은 요청을 보내세요.' },
      { en: 'Read the reply; adjust the request if needed.', ko: '답장을 읽고 필요하면 요청을 고치세요.' },
    ],
    example: {
      en: 'Ask Helper to turn a short note into three to-dos.',
      ko: 'Helper에게 짧은 메모를 할 일 세 개로 바꿔 달라고 요청하세요.',
    },
    result: {
      en: 'The reply appears in the conversation. Opening this guide does not run the bot.',
      ko: '답장은 대화에 나타납니다. 이 안내를 여는 것만으로는 봇이 실행되지 않습니다.',
    },
    prompt: NOTES_PROMPT,
  },
  workspaces: {
    title: { en: 'Where your bots run', ko: '봇이 실행되는 곳' },
    purpose: {
      en: 'A bot workspace is the computer running your bots. It is separate from your chat team.',
      ko: '봇 작업 공간은 봇을 실행하는 컴퓨터입니다. 채팅 팀과는 별개입니다.',
    },
    steps: [
      {
        en: 'Check the workspace size, balance and running state.',
        ko: '작업 공간의 크기, 잔액, 실행 상태를 확인하세요.',
      },
      {
        en: 'Create or select a bot, then link it from the Bots page.',
        ko: '봇을 만들거나 고른 뒤 봇 페이지에서 연결하세요.',
      },
      {
        en: 'Use Eco mode to let an idle workspace sleep.',
        ko: '에코 모드를 쓰면 쉬고 있는 작업 공간이 잠듭니다.',
      },
    ],
    example: {
      en: 'One small helper can use an Eco workspace. The first reply after sleep may take longer.',
      ko: '작은 도우미 하나는 에코 작업 공간으로 충분합니다. 잠든 뒤 첫 답장은 더 오래 걸릴 수 있습니다.',
    },
    result: {
      en: 'Creating or starting a workspace can incur charges. This lesson does not create resources.',
      ko: '작업 공간을 만들거나 시작하면 요금이 발생할 수 있습니다. 이 안내는 리소스를 만들지 않습니다.',
    },
  },
  automation: {
    title: { en: 'Try a task with your bot', ko: '봇과 작업 해 보기' },
    purpose: {
      en: 'Start with a small request and check its result before handing over more work.',
      ko: '작은 요청으로 시작해 결과를 확인한 뒤 더 많은 일을 맡기세요.',
    },
    steps: [
      {
        en: 'Choose a task example and one of your linked bots.',
        ko: '작업 예시와 연결된 내 봇 하나를 고르세요.',
      },
      {
        en: 'Review the prepared request in its DM, then send it.',
        ko: '봇의 DM에서 준비된 요청을 검토한 뒤 보내세요.',
      },
      { en: 'Read the answer and ask for a revision.', ko: '답을 읽고 수정을 요청하세요.' },
    ],
    example: {
      en: 'Turn a meeting note into a short checklist.',
      ko: '회의 메모를 짧은 체크리스트로 바꿔 보세요.',
    },
    result: {
      en: 'This is a normal bot conversation. No background schedule is created.',
      ko: '평범한 봇 대화입니다. 백그라운드 일정은 만들어지지 않습니다.',
    },
    prompt: NOTES_PROMPT,
  },
  needs: {
    title: { en: 'Needs your attention', ko: '확인이 필요한 항목' },
    purpose: {
      en: 'This inbox collects approval requests, work ready for review, stalled goals and budget warnings. You do not create items here.',
      ko: '이 받은함은 승인 요청, 검토할 준비가 된 작업, 멈춘 목표, 예산 경고를 모읍니다. 여기에서 항목을 만들지는 않습니다.',
    },
    steps: [
      {
        en: 'Open an item and read the request or deliverable.',
        ko: '항목을 열고 요청이나 결과물을 읽으세요.',
      },
      {
        en: 'Approve or deny only after checking it; open a Board card to review its result.',
        ko: '확인한 뒤에만 승인하거나 거절하세요. 결과를 검토하려면 보드 카드를 여세요.',
      },
      {
        en: 'The item leaves the inbox when its underlying issue is handled.',
        ko: '근본 문제가 처리되면 항목이 받은함에서 사라집니다.',
      },
    ],
    example: {
      en: 'Helper asks for approval. Read the action, then approve it or send it back with a reason.',
      ko: 'Helper가 승인을 요청합니다. 작업 내용을 읽고 승인하거나 이유와 함께 돌려보내세요.',
    },
    result: {
      en: 'Practice below uses a sample request. It never approves a real action.',
      ko: '아래 연습은 예시 요청을 씁니다. 실제 작업을 승인하지 않습니다.',
    },
    demo: 'approval',
  },
  board: {
    title: { en: 'Track a small piece of work', ko: '작은 작업 추적하기' },
    purpose: {
      en: 'Board cards keep the task, owner, progress and result together.',
      ko: '보드 카드는 작업, 담당자, 진행 상황, 결과를 한곳에 모읍니다.',
    },
    steps: [
      { en: 'Create a card with one clear outcome.', ko: '분명한 결과 하나를 담은 카드를 만드세요.' },
      {
        en: 'Move it to In progress while working and Review when the result is ready.',
        ko: '작업 중에는 진행 중으로, 결과가 준비되면 검토로 옮기세요.',
      },
      {
        en: 'Check the deliverable, then move the card to Done.',
        ko: '결과물을 확인한 뒤 카드를 완료로 옮기세요.',
      },
    ],
    example: {
      en: 'A card named “Review the welcome text” moves from Backlog to In progress to Done.',
      ko: '“환영 문구 검토하기” 카드가 백로그에서 진행 중을 거쳐 완료로 이동합니다.',
    },
    result: {
      en: 'Assigning a card alone does not call a bot. Ask your bot in a DM or @mention when you want help.',
      ko: '카드를 배정하는 것만으로는 봇이 호출되지 않습니다. 도움이 필요하면 DM이나 @멘션으로 봇에게 요청하세요.',
    },
    demo: 'board',
  },
  goals: {
    title: { en: 'Organize work around a goal', ko: '목표를 중심으로 일 정리하기' },
    purpose: {
      en: 'A goal describes an outcome. Its Board cards track the smaller pieces of work.',
      ko: '목표는 이루려는 결과를 설명합니다. 보드 카드는 그 아래의 작은 작업을 추적합니다.',
    },
    steps: [
      {
        en: 'Write an outcome such as “Prepare the welcome guide”.',
        ko: '“환영 안내서 준비하기” 같은 결과를 적으세요.',
      },
      {
        en: 'Ask your bot to suggest three small tasks.',
        ko: '봇에게 작은 작업 세 개를 제안해 달라고 하세요.',
      },
      {
        en: 'Review those suggestions and track the chosen work on the Board.',
        ko: '제안을 검토하고 고른 작업을 보드에서 추적하세요.',
      },
    ],
    example: {
      en: 'For “Prepare the welcome guide”, ask for three card titles and a completion check for each.',
      ko: '“환영 안내서 준비하기”에 대해 카드 제목 세 개와 각각의 완료 기준을 요청하세요.',
    },
    result: {
      en: 'A plan is a suggestion until you choose the work. A bot needs a DM or @mention to start.',
      ko: '작업을 고르기 전까지 계획은 제안일 뿐입니다. 봇은 DM이나 @멘션이 있어야 시작합니다.',
    },
    prompt: {
      en: 'Suggest three small tasks and completion checks for a team welcome guide. Do not create cards or start work yet.',
      ko: '팀 환영 안내서를 위한 작은 작업 세 개와 완료 기준을 제안해 주세요. 아직 카드를 만들거나 작업을 시작하지 마세요.',
    },
  },
  org: {
    title: { en: 'Arrange your team', ko: '팀 구성하기' },
    purpose: {
      en: 'The org chart shows reporting relationships between people and bots already linked to this team.',
      ko: '조직도는 이 팀에 이미 연결된 사람과 봇 사이의 보고 관계를 보여 줍니다.',
    },
    steps: [
      {
        en: 'Open a member’s profile to see their manager.',
        ko: '구성원의 프로필을 열어 관리자를 확인하세요.',
      },
      {
        en: 'As a team admin, choose Add report and select a team member.',
        ko: '팀 관리자라면 보고 대상 추가를 누르고 팀 구성원을 고르세요.',
      },
      {
        en: 'Save the relationship; it does not create or run a bot.',
        ko: '관계를 저장하세요. 봇을 만들거나 실행하지는 않습니다.',
      },
    ],
    example: {
      en: 'Place Helper under Mina so their reporting line is visible to the team.',
      ko: 'Helper를 Mina 아래에 두면 팀이 보고 라인을 볼 수 있습니다.',
    },
    result: {
      en: 'Link a new bot from Bots first. Only team admins can change reporting lines.',
      ko: '새 봇은 먼저 봇 페이지에서 연결하세요. 보고 라인은 팀 관리자만 바꿀 수 있습니다.',
    },
  },
  members: {
    title: { en: 'Find people and bots', ko: '사람과 봇 찾기' },
    purpose: {
      en: 'Find a teammate, open their profile or start a conversation. Team admins can invite people.',
      ko: '팀원을 찾아 프로필을 열거나 대화를 시작하세요. 팀 관리자는 사람을 초대할 수 있습니다.',
    },
    steps: [
      { en: 'Search by name or handle.', ko: '이름이나 핸들로 검색하세요.' },
      { en: 'Open a profile or DM.', ko: '프로필이나 DM을 여세요.' },
      {
        en: 'Use Add agent to link one of your workspace bots.',
        ko: '에이전트 추가로 작업 공간의 봇 하나를 연결하세요.',
      },
    ],
    example: {
      en: 'Find Helper, open its DM and ask it to organize a short note.',
      ko: 'Helper를 찾아 DM을 열고 짧은 메모를 정리해 달라고 요청하세요.',
    },
    result: {
      en: 'Bot creation and computer settings live in Bot workspaces.',
      ko: '봇 만들기와 컴퓨터 설정은 봇 작업 공간에 있습니다.',
    },
    prompt: NOTES_PROMPT,
  },
  approvals: {
    title: { en: 'Review a bot’s request', ko: '봇의 요청 검토하기' },
    purpose: {
      en: 'An approval records a person’s decision on a pending request.',
      ko: '승인은 대기 중인 요청에 대한 사람의 결정을 기록합니다.',
    },
    steps: [
      {
        en: 'Read who is asking, the action and its scope.',
        ko: '누가 요청하는지, 어떤 작업인지, 범위가 어디까지인지 읽으세요.',
      },
      {
        en: 'Approve the intended action or deny it with a useful reason.',
        ko: '의도한 작업을 승인하거나 도움이 되는 이유와 함께 거절하세요.',
      },
      {
        en: 'Check the saved decision. To ask your workspace bot for follow-up work, send it a DM or @mention.',
        ko: '저장된 결정을 확인하세요. 작업 공간 봇에게 후속 작업을 맡기려면 DM이나 @멘션을 보내세요.',
      },
    ],
    example: {
      en: 'Read a pending change request and record whether it may proceed.',
      ko: '대기 중인 변경 요청을 읽고 진행해도 되는지 기록하세요.',
    },
    result: {
      en: 'The practice below uses a sample. A saved decision alone does not call your workspace bot.',
      ko: '아래 연습은 예시를 씁니다. 결정을 저장하는 것만으로는 작업 공간 봇이 호출되지 않습니다.',
    },
    demo: 'approval',
  },
  analytics: {
    title: { en: 'Understand team activity', ko: '팀 활동 이해하기' },
    purpose: {
      en: 'Compare activity and estimated usage over a chosen period. These figures help you inspect work; they do not configure a model.',
      ko: '고른 기간의 활동과 예상 사용량을 비교하세요. 이 수치는 작업을 살펴보는 데 도움을 줄 뿐 모델을 설정하지 않습니다.',
    },
    steps: [
      { en: 'Choose a time range.', ko: '기간을 고르세요.' },
      {
        en: 'Compare bot activity, runs and estimated costs.',
        ko: '봇 활동, 실행, 예상 비용을 비교하세요.',
      },
      {
        en: 'Open the relevant bot or work item to understand a change.',
        ko: '변화를 이해하려면 관련 봇이나 작업 항목을 여세요.',
      },
    ],
    example: {
      en: 'Compare the last day with the last week to find which bot has been active.',
      ko: '최근 하루와 최근 일주일을 비교해 어떤 봇이 활발했는지 찾아보세요.',
    },
    result: {
      en: 'Use the billing page for wallet and payment details.',
      ko: '지갑과 결제 세부 정보는 결제 페이지에서 확인하세요.',
    },
  },
  files: {
    title: { en: 'Find shared files', ko: '공유된 파일 찾기' },
    purpose: {
      en: 'Files shared in conversations stay linked to their original context.',
      ko: '대화에서 공유된 파일은 원래 맥락과 연결된 채로 남습니다.',
    },
    steps: [
      { en: 'Search for a file or filter the list.', ko: '파일을 검색하거나 목록을 거르세요.' },
      {
        en: 'Open its preview and check where it was shared.',
        ko: '미리보기를 열고 어디에서 공유되었는지 확인하세요.',
      },
      {
        en: 'Mention your bot in that conversation if you want help with the file.',
        ko: '파일에 도움이 필요하면 그 대화에서 봇을 멘션하세요.',
      },
    ],
    example: {
      en: 'Find a meeting note, open its conversation and ask your bot for three action items.',
      ko: '회의 메모를 찾아 대화를 열고 봇에게 실행 항목 세 개를 요청하세요.',
    },
    result: {
      en: 'A file must be accessible in the bot’s conversation before it can use it.',
      ko: '봇이 파일을 쓰려면 먼저 봇이 있는 대화에서 그 파일에 접근할 수 있어야 합니다.',
    },
  },
  settings: {
    title: { en: 'Manage your profile and team', ko: '프로필과 팀 관리하기' },
    purpose: {
      en: 'Personal settings belong to you. Team membership and budget controls depend on your role.',
      ko: '개인 설정은 나에게 속합니다. 팀 구성원과 예산 관리는 역할에 따라 달라집니다.',
    },
    steps: [
      { en: 'Choose your display language and profile.', ko: '표시 언어와 프로필을 고르세요.' },
      {
        en: 'Team admins can manage invitations and membership.',
        ko: '팀 관리자는 초대와 구성원을 관리할 수 있습니다.',
      },
      {
        en: 'Manage bot computers and tools in Bot workspaces.',
        ko: '봇 컴퓨터와 도구는 봇 작업 공간에서 관리하세요.',
      },
    ],
    example: {
      en: 'Set your language, then invite one teammate to the same team.',
      ko: '언어를 설정한 뒤 팀원 한 명을 같은 팀에 초대하세요.',
    },
    result: {
      en: 'Changing a profile does not change a bot’s workspace.',
      ko: '프로필을 바꿔도 봇의 작업 공간은 바뀌지 않습니다.',
    },
  },
  chat: {
    title: { en: 'Ask a bot for a small result', ko: '봇에게 작은 결과 요청하기' },
    purpose: {
      en: 'People chat normally. A linked bot answers a DM or a direct @mention by default.',
      ko: '사람들은 평소처럼 대화합니다. 연결된 봇은 기본적으로 DM이나 직접 @멘션에 답합니다.',
    },
    steps: [
      { en: 'Choose a linked bot and a short request.', ko: '연결된 봇과 짧은 요청을 고르세요.' },
      {
        en: 'Review the example in the composer, then send it.',
        ko: '입력창의 예시를 검토한 뒤 보내세요.',
      },
      {
        en: 'Read its reply and ask a follow-up in the same conversation.',
        ko: '답장을 읽고 같은 대화에서 후속 질문을 하세요.',
      },
    ],
    example: {
      en: 'Ask your bot to turn three meeting notes into a checklist.',
      ko: '봇에게 회의 메모 세 개를 체크리스트로 바꿔 달라고 요청하세요.',
    },
    result: {
      en: 'The request is editable and is sent only when you press Send.',
      ko: '요청은 고칠 수 있으며 보내기를 눌러야만 전송됩니다.',
    },
    prompt: NOTES_PROMPT,
  },
  agent: {
    title: { en: 'Work with this bot', ko: '이 봇과 일하기' },
    purpose: {
      en: 'This profile shows the team bot and its recent runs. Use the bot’s DM for work requests.',
      ko: '이 프로필은 팀 봇과 최근 실행을 보여 줍니다. 작업 요청은 봇의 DM을 이용하세요.',
    },
    steps: [
      { en: 'Open the conversation.', ko: '대화를 여세요.' },
      {
        en: 'Send a clear request with the input it needs.',
        ko: '필요한 입력과 함께 분명한 요청을 보내세요.',
      },
      {
        en: 'Use bot settings for response mode and budget; use Bot workspaces for its computer.',
        ko: '응답 방식과 예산은 봇 설정에서, 봇의 컴퓨터는 봇 작업 공간에서 관리하세요.',
      },
    ],
    example: {
      en: 'Ask Helper to turn a short note into three to-dos.',
      ko: 'Helper에게 짧은 메모를 할 일 세 개로 바꿔 달라고 요청하세요.',
    },
    result: {
      en: 'Your request and the bot’s reply stay together in the conversation.',
      ko: '내 요청과 봇의 답장은 대화 안에 함께 남습니다.',
    },
    prompt: NOTES_PROMPT,
  },
};
