// Org chart texts that have no entry in the shared phrase list, built in for English and Korean.
export const ORG_TEXT = {
  memberOne: { en: '{count} member', ko: '구성원 {count}명' },
  memberMany: { en: '{count} members', ko: '구성원 {count}명' },
  atTop: { en: '{count} at top', ko: '최상위 {count}명' },
  orphanOne: { en: '{count} orphan', ko: '관리자 미확인 {count}명' },
  orphanMany: { en: '{count} orphans', ko: '관리자 미확인 {count}명' },
  empty: { en: 'No members yet.', ko: '아직 구성원이 없습니다.' },
  noRoots: {
    en: 'No one’s at the top yet. Open a member’s profile and set their manager to “{top}” to anchor the tree.',
    ko: '아직 최상위에 있는 사람이 없습니다. 구성원의 프로필을 열고 관리자를 “{top}”(으)로 설정해 조직도의 기준을 잡으세요.',
  },
  managerFor: { en: 'Manager for {name}', ko: '{name}의 관리자' },
  managerHint: {
    en: 'Pick who they report to. Affects how agents reason about chain-of-command.',
    ko: '보고할 대상을 고르세요. 에이전트가 지휘 계통을 판단하는 방식에 영향을 줍니다.',
  },
  filter: { en: 'Filter members…', ko: '구성원 필터…' },
  topChoice: { en: 'Top of tree (no manager)', ko: '최상위 (관리자 없음)' },
  noMatch: {
    en: 'No one matches. Self and descendants are hidden to prevent cycles.',
    ko: '일치하는 사람이 없습니다. 순환을 막기 위해 본인과 하위 구성원은 숨겨집니다.',
  },
  close: { en: 'Close', ko: '닫기' },
} as const;
