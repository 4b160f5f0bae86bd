import { api } from '@/api/request';
import { useT } from '@/i18n';
import { RunPills } from '@/conversations/runs/RunPills';
import type { MessageListView } from '@/conversations/messages';
import type { DirectoryMember } from './directory';
import { InterimComposer, InterimTimeline } from './interim';
import type { TimelineJump } from './jump';
import { TypingLine } from './TypingLine';

interface Props {
  conversationId: string;
  list: MessageListView;
  meMemberId: string;
  directory: Map<string, DirectoryMember>;
  spectator: boolean;
  archived: boolean;
  placeholder: string;
  /** The last-read time taken when the conversation was opened, for the "new messages" marker. */
  openedLastRead: string | null | undefined;
  jump: TimelineJump | null;
  highlightId: string | null;
  /** Direct messages show no typing line. */
  showTyping: boolean;
  /** Moderators may delete others' messages in the main timeline. */
  canModerate?: boolean;
}

function typing(conversationId: string): void {
  void api.post(`/conversations/${encodeURIComponent(conversationId)}/typing`).catch(() => {});
}

/** The part both conversation screens share: timeline, run pills, typing line and composer. */
export function ConversationBody(props: Props) {
  const { t } = useT();
  const { conversationId } = props;
  return (
    <div className="conv-body">
      <div className="conv-body__timeline">
        <InterimTimeline
          messages={props.list.messages}
          directory={props.directory}
          highlightId={props.highlightId}
        />
      </div>
      <RunPills conversationId={conversationId} />
      {props.showTyping && (
        <TypingLine
          conversationId={conversationId}
          meMemberId={props.meMemberId}
          directory={props.directory}
        />
      )}
      {props.spectator ? null : props.archived ? (
        <p className="conv-archived" role="note">
          {t('ui.thisChannelIsArchivedItSReadOnlyAnAdminCanUnarchiveItFromTheChannelMenu')}
        </p>
      ) : (
        <div className="conv-composer">
          <InterimComposer
            key={conversationId}
            conversationId={conversationId}
            placeholder={props.placeholder}
            onTyping={() => typing(conversationId)}
          />
        </div>
      )}
    </div>
  );
}
