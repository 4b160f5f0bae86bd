// Reactions as drawn under a message: grouped by emoji in order of first appearance, with the names of who
// reacted for the tooltip and the accessible name.
import type { Reaction } from '@/conversations/messages';

export interface ReactionGroup {
  emoji: string;
  memberIds: string[];
  mine: boolean;
}

export function groupReactions(
  reactions: readonly Reaction[] | undefined,
  meMemberId: string | null,
): ReactionGroup[] {
  const groups = new Map<string, ReactionGroup>();
  for (const { emoji, memberId } of reactions ?? []) {
    let group = groups.get(emoji);
    if (!group) {
      group = { emoji, memberIds: [], mine: false };
      groups.set(emoji, group);
    }
    if (group.memberIds.includes(memberId)) continue;
    group.memberIds.push(memberId);
    if (memberId === meMemberId || memberId === 'me') group.mine = true;
  }
  return [...groups.values()];
}

/** The words the reaction texts are made of, and the language whose list rules join the names. */
export interface ReactionWords {
  you: string;
  reactedWith: string;
  reactedBy: string;
  /** A BCP 47 tag for `Intl.ListFormat`. */
  listLocale: string;
}

/** "you", "A and B", "A, B, and C" in English; each language joins names its own way. */
export function joinNames(names: readonly string[], listLocale: string): string {
  return new Intl.ListFormat(listLocale, { style: 'long', type: 'conjunction' }).format(names);
}

export function reactorNames(
  group: ReactionGroup,
  meMemberId: string | null,
  nameOf: (memberId: string) => string,
  words: Pick<ReactionWords, 'you'>,
): string[] {
  return group.memberIds.map((id) => (id === meMemberId || id === 'me' ? words.you : nameOf(id)));
}

export function reactionTooltip(names: readonly string[], emoji: string, words: ReactionWords): string {
  return `${joinNames(names, words.listLocale)} ${words.reactedWith} ${emoji}`;
}

/** Starts with what the button shows (the emoji and the count), so the spoken name matches the visible one. */
export function reactionAccessibleName(
  names: readonly string[],
  emoji: string,
  words: ReactionWords,
): string {
  return `${emoji} ${names.length}, ${words.reactedBy} ${joinNames(names, words.listLocale)}`;
}
