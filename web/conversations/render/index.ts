// Message content rendering, shared by the timeline, threads, search results and the task board.
export { renderMessageHtml, type HandleTest, type TaskTitle } from './renderMessageHtml';
export { extractMentionIds, normalizeHandle, type MentionCandidate } from './mentions';
export { humanizeInternalRefs } from './humanize';
export { messageTime, dayLabel } from './times';
export { formatAttachmentSize, formatFileListSize } from './sizes';
export { attachmentKind, ATTACHMENT_LABELS, type AttachmentKind, type AttachmentRecord } from './fileKinds';
export { ATTACHMENT_ICONS } from './Attachments';
export { segmentBody, type ImageCard, type BodySegment } from './imageCards';
export { sanitizeDefault } from './sanitize';
export { useBodyLinkClick } from './useBodyLinkClick';
export { MessageBody, type MessageBodyProps } from './MessageBody';
export { useProxiedImage } from './useProxiedImage';
export { fileKind, type FileKind, type ViewerFile } from './fileKinds';
export {
  loadShortcodes,
  mayHoldShortcode,
  shortcodeMatches,
  type EmojiLookup,
  type ShortcodeTable,
} from './shortcodes';
export { useShortcodes } from './useShortcodes';
