export type { ConversationSummary, ConversationList } from './types';
export {
  conversationListQuery,
  useConversationList,
  postConversationRead,
  markUnreadFrom,
  refetchConversationList,
  useReadOnView,
} from './conversationList';
export { manualUnread, useManualUnread, ManualUnreadSet } from './manualUnread';
export { resolveOpenConversation, dmWith, selfDm } from './listRules';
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
