export { unreadBadgeCount } from './badgeCount';
export { notificationPlainText } from './plainText';
export {
  decideDesktopNotification,
  conversationLink,
  type NotificationContext,
  type NotificationConversation,
  type NotificationDecision,
  type SkipReason,
} from './desktopNotification';
export { BadgeSender } from './badgeSender';
