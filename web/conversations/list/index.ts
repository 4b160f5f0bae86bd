export type { ConversationSummary, ConversationList } from './types';
export {
  conversationListQuery,
  useConversationList,
  postConversationRead,
  markUnreadFrom,
  refetchConversationList,
  isConversationListFetching,
  useReadOnView,
} from './conversationList';
export { manualUnread, useManualUnread, ManualUnreadSet } from './manualUnread';
export {
  resolveOpenConversation,
  dmWith,
  selfDm,
  countNewMessage,
  zeroCounts,
  type IncomingMessage,
} from './listRules';
export {
  channelEntries,
  dmEntries,
  dmActivity,
  presenceDot,
  type ChannelEntry,
  type DmEntry,
  type PresenceDot,
  type SidebarMember,
} from './sidebarGroups';
