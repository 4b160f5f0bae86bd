// The message composer and the pieces other screens reuse (drafts, message ids, mention rules).
export {
  Composer,
  EMOJI_CHOICES,
  type ComposerHandle,
  type ComposerPrefill,
  type ComposerProps,
} from './Composer';
export { DropOverlay, useFileDrop } from './FileDrop';
export { DraftStore, DRAFT_KEY_PREFIX, threadDraftScope } from './draftStore';
export { ClientMessageIdSource, newClientMessageId } from './clientMessageId';
export {
  applyMention,
  detectMention,
  mentionCandidates,
  type MentionCandidate,
  type MentionQuery,
} from './mentions';
export { MentionMenu } from './MentionMenu';
