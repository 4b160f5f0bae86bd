// The reactions under a message; each button toggles the user's own reaction.
import { intlLocale, useT } from '@/i18n';
import type { DirectoryEntry } from '@/realtime/uiStore';
import { reactorName } from './authors';
import {
  groupReactions,
  reactionAccessibleName,
  reactionTooltip,
  reactorNames,
  type ReactionWords,
} from './reactions';
import { toggleReaction } from './messageActions';
import type { Message } from '@/conversations/messages';

interface ReactionBarProps {
  message: Message;
  meMemberId: string | null;
  readOnly: boolean;
  directory: Record<string, DirectoryEntry>;
}

export function ReactionBar(props: ReactionBarProps) {
  const groups = groupReactions(props.message.reactions, props.meMemberId);
  // Most messages have no reactions: they draw nothing and read no texts.
  return groups.length === 0 ? null : <Reactions {...props} groups={groups} />;
}

function Reactions({
  message,
  meMemberId,
  readOnly,
  directory,
  groups,
}: ReactionBarProps & { groups: ReturnType<typeof groupReactions> }) {
  const { p, locale } = useT();
  const words: ReactionWords = {
    you: p('you'),
    reactedWith: p('reacted with'),
    reactedBy: p('reacted by'),
    listLocale: intlLocale(locale),
  };
  return (
    <div className="reactions">
      {groups.map((group) => {
        const names = reactorNames(group, meMemberId, (id) => reactorName(id, directory), words);
        return (
          <button
            key={group.emoji}
            type="button"
            className={`reaction${group.mine ? ' reaction-mine' : ''}`}
            title={reactionTooltip(names, group.emoji, words)}
            aria-label={reactionAccessibleName(names, group.emoji, words)}
            aria-pressed={group.mine}
            disabled={readOnly}
            onClick={() => toggleReaction(message.id, group.emoji)}
          >
            <span aria-hidden="true">{group.emoji}</span> {group.memberIds.length}
          </button>
        );
      })}
    </div>
  );
}
