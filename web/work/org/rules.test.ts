import { describe, expect, it } from 'vitest';
import { buildTree, chartMeta, managerCandidates, reportCandidates, type OrgNode } from './rules';

const node = (memberId: string, reportsTo: string | null, kind: 'user' | 'agent' = 'user'): OrgNode => ({
  memberId,
  name: memberId,
  handle: memberId.toLowerCase(),
  kind,
  avatarColor: '#000',
  status: null,
  title: '',
  reportsTo,
});

// Ada at the top; Ben and Chloe under her; a bot under Ben; Dan reports to someone who left.
const team = [
  node('Ada', null),
  node('Ben', 'Ada'),
  node('bot', 'Ben', 'agent'),
  node('Chloe', 'Ada'),
  node('Dan', 'gone'),
];

describe('org chart rules', () => {
  it('draws people before bots, orphans as roots, and leaves out a loop', () => {
    const tree = buildTree([...team, node('Zed', 'Ada', 'agent'), node('Amy', 'Ada')], 'en');
    expect(tree.roots.map((n) => n.memberId)).toEqual(['Ada', 'Dan']);
    expect(tree.children.get('Ada')?.map((n) => n.memberId)).toEqual(['Amy', 'Ben', 'Chloe', 'Zed']);
    expect(chartMeta(tree, 8, 'en')).toBe('8 members · 2 at top · 1 orphan');
    expect(chartMeta(tree, 8, 'ko')).toBe('구성원 8명 · 최상위 2명 · 관리자 미확인 1명');
    expect(chartMeta(buildTree([node('Solo', null)], 'en'), 1, 'en')).toBe('1 member · 1 at top');
    const loop = buildTree([node('X', 'Y'), node('Y', 'X')], 'en');
    expect(loop.roots).toEqual([]);
  });

  it.each([
    ['Ada', ['bot', 'Dan']], // herself and her direct reports are out
    ['Ben', ['Chloe', 'Dan']], // his manager Ada and his bot are out
    ['bot', ['Chloe', 'Dan']], // its managers Ben and Ada are out
  ])('add report for %s offers %j', (manager, expected) => {
    expect(reportCandidates(team, manager).map((n) => n.memberId)).toEqual(expected);
  });

  it.each([
    ['Ada', '', ['Dan']], // everyone else is below Ada
    ['Ben', '', ['Ada', 'Chloe', 'Dan']],
    ['Ben', 'CH', ['Chloe']],
    ['Dan', 'bo', ['bot']],
  ])('change manager for %s (filter %j) offers %j', (member, filter, expected) => {
    expect(managerCandidates(team, member, filter).map((n) => n.memberId)).toEqual(expected);
  });
});
