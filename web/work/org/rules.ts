// The org chart's pure rules: the tree, and who may be offered as a report or a manager without a loop.

import type { Locale } from '@/i18n';
import { enKo } from '../enKo';
import { ORG_TEXT } from './text';

export interface OrgNode {
  memberId: string;
  name: string;
  handle: string;
  kind: 'user' | 'agent';
  avatarColor: string;
  status: string | null;
  title: string;
  reportsTo: string | null;
  /** Bots only: their agent page. */
  agentId?: string;
}

export interface OrgTree {
  roots: OrgNode[];
  children: Map<string, OrgNode[]>;
  orphans: number;
}

/** People before bots, then by name in the reader's collation. */
export function byKindThenName(locale: string) {
  const collator = new Intl.Collator(locale);
  return (a: OrgNode, b: OrgNode) =>
    a.kind !== b.kind ? (a.kind === 'user' ? -1 : 1) : collator.compare(a.name, b.name);
}

/**
 * Parents are managers that are on the chart; anyone else is a root, and one whose manager is gone is
 * also an orphan. Members caught in a loop (only old data can hold one) have no root and are not drawn.
 */
export function buildTree(nodes: readonly OrgNode[], locale: string): OrgTree {
  const ids = new Set(nodes.map((n) => n.memberId));
  const order = byKindThenName(locale);
  const children = new Map<string, OrgNode[]>();
  const roots: OrgNode[] = [];
  let orphans = 0;
  for (const n of nodes) {
    if (n.reportsTo && ids.has(n.reportsTo) && n.reportsTo !== n.memberId) {
      const list = children.get(n.reportsTo) ?? [];
      list.push(n);
      children.set(n.reportsTo, list);
    } else {
      roots.push(n);
      if (n.reportsTo) orphans += 1;
    }
  }
  roots.sort(order);
  for (const list of children.values()) list.sort(order);
  return { roots, children, orphans };
}

/** The member and everyone below them. */
export function subtree(nodes: readonly OrgNode[], memberId: string): Set<string> {
  const below = new Set([memberId]);
  for (let grew = true; grew;) {
    grew = false;
    for (const n of nodes)
      if (n.reportsTo && below.has(n.reportsTo) && !below.has(n.memberId)) {
        below.add(n.memberId);
        grew = true;
      }
  }
  return below;
}

/** Whom "Add report for M" may offer: not M, not M's managers up the chain, not M's direct reports. */
export function reportCandidates(nodes: readonly OrgNode[], managerId: string): OrgNode[] {
  const byId = new Map(nodes.map((n) => [n.memberId, n]));
  const excluded = new Set([managerId]);
  for (
    let at = byId.get(managerId)?.reportsTo;
    at && byId.has(at) && !excluded.has(at);
    at = byId.get(at)?.reportsTo
  )
    excluded.add(at);
  for (const n of nodes) if (n.reportsTo === managerId) excluded.add(n.memberId);
  return nodes.filter((n) => !excluded.has(n.memberId));
}

export const MAX_MANAGER_CHOICES = 50;

/** Whom "Change manager" for T may offer: nobody at or below T, matching the filter, the first 50. */
export function managerCandidates(nodes: readonly OrgNode[], memberId: string, filter: string): OrgNode[] {
  const below = subtree(nodes, memberId);
  const needle = filter.trim().toLowerCase();
  return nodes
    .filter((n) => !below.has(n.memberId))
    .filter((n) => !needle || [n.name, n.handle, n.title].some((f) => f.toLowerCase().includes(needle)))
    .slice(0, MAX_MANAGER_CHOICES);
}

/** The chart's summary: "N members · R at top · O orphan", each part only when non-zero. */
export function chartMeta(tree: OrgTree, total: number, locale: Locale): string {
  const say = (text: { en: string; ko: string }, count: number) =>
    enKo(locale, text, { count: String(count) });
  const parts: string[] = [];
  if (total) parts.push(say(total === 1 ? ORG_TEXT.memberOne : ORG_TEXT.memberMany, total));
  if (tree.roots.length) parts.push(say(ORG_TEXT.atTop, tree.roots.length));
  if (tree.orphans)
    parts.push(say(tree.orphans === 1 ? ORG_TEXT.orphanOne : ORG_TEXT.orphanMany, tree.orphans));
  return parts.join(' · ');
}

/** The status dot: working, idle (idle or starting up), or offline. */
export function statusDot(status: string | null): 'working' | 'idle' | 'offline' {
  if (status === 'working') return 'working';
  if (status === 'idle' || status === 'provisioning') return 'idle';
  return 'offline';
}
