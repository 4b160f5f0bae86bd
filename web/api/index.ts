// The server API client: where the server is, how requests look and fail, and the cache conventions.
export { buildSettings } from './buildSettings';
export { authMode, type AuthMode } from './authMode';
export {
  absoluteServerUrl,
  apiBase,
  appendQuery,
  eventsUrl,
  serverOrigin,
  setServerOrigin,
  streamUrl,
} from './origin';
export { BrowserSessionStore, sessionToken, setTokenStore, type SessionTokenSlot } from './session';
export { api, ApiError, isApiError, request, type RequestOptions } from './request';
export { codeError, friendlyError, memberError } from './errors';
export { CursorPager, type PagedResult } from './pager';
export { FileTokenManager, fileTokens } from './fileTokens';
export { mediaUrl, tokenlessMediaUrl } from './media';
export {
  blocksRetry,
  isMessageTimelineKey,
  NO_RETRY,
  pollIntervals,
  queryKeys,
  staleTimes,
} from './queryKeys';
export { invalidateAllButTimelines, queryClient } from './queryClient';
export { fetchMe, meQuery, type Me, type MeUser, type MeWorkspace } from './me';
export {
  decideRoute,
  loginUrlForInvite,
  safeNext,
  type RouteGateDecision,
  type RouteGateInput,
} from './routing';
export {
  fetchProxiedImage,
  ImageProxyCache,
  imageProxyCache,
  imageProxyUrl,
  proxiedImageSource,
} from './imageProxy';
