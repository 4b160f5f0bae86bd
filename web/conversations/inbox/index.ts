export { Bell } from './Bell';
export { postInboxConversationRead } from './inboxData';
