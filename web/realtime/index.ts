// The realtime event stream: connection, resume, transports and the binary frame reader.
export { EventStream, eventStream, type EventStreamDeps } from './eventStream';
export type {
  BusEvent,
  HelloEvent,
  PresenceStatus,
  ResumeInfo,
  StreamEvent,
  StreamListener,
  SubscribeMessage,
  Transport,
} from './events';
export { compareCursors, isCursor } from './cursor';
export { ResumeTracker } from './resumeTracker';
export { TransportPolicy } from './transportPolicy';
export { backoffDelay } from './backoff';
export { CodecError, decodeFrame, WireReader } from './wireReader';
export { SseLineParser } from './sseParser';
export { SseSocket, openWebSocket, type StreamSocket } from './sockets';
export { startUiPruning, uiStore, uiStoreListener, useUiStore, type UiStore } from './uiStore';
export { useLiveStream } from './useLiveStream';
