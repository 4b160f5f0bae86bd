// Machine translation of message bodies: the cache, the request and the bar under a translated message.
export { bodyFingerprint } from './fingerprint';
export { TranslationCache, translationCache, translationKey, type Translation } from './TranslationCache';
export {
  failureReason,
  readTranslation,
  translateMessage,
  TranslationError,
  type TranslationFailure,
} from './translate';
export { useMessageTranslation, type TranslationState } from './useMessageTranslation';
export { TranslationBar } from './TranslationBar';
