export type {
  Attachment,
  AroundWindow,
  FreshPage,
  JumpResult,
  Message,
  MessagePage,
  MessagePages,
  PageParam,
  Reaction,
} from './types';
export { useMessageList, type MessageListOptions, type MessageListView } from './useMessageList';
export { sendMessage, retrySend, discardSend, heldAsNotSent, buildPlaceholder, type SendInput } from './send';
export { jumpToMessage, JumpCounter, type JumpRequest } from './jump';
export {
  listKey,
  messageListQuery,
  refreshLatestPage,
  loadOlderPage,
  refreshObservedLists,
  PAGE_LIMIT,
} from './listCache';
export { isPlaceholder, hasSeq, flatten, singlePage } from './merge';
export { applyMessageEvent } from './liveEvents';
export { forgetLists, keepListsSmall } from './listTrimming';
