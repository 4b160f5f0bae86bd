// Shapes of the events the stream delivers. Server events carry their cursor in "_c"; the stream's own
// bus events have types beginning "bus.".

export type PresenceStatus = 'online' | 'away' | 'busy' | 'working' | 'idle' | 'offline';

export const PRESENCE_STATUSES: readonly PresenceStatus[] = [
  'online',
  'away',
  'busy',
  'working',
  'idle',
  'offline',
];

export interface StreamEvent {
  type: string;
  _c?: string;
  [member: string]: unknown;
}

export interface ResumeInfo {
  v: number;
  resume: boolean;
  workspaceId: string;
  cursor: string | null;
}

export interface HelloEvent extends StreamEvent {
  type: 'hello';
  memberId: string;
  userId: string;
  subscribedConversations: string[];
  rt?: ResumeInfo;
}

export type Transport = 'ws' | 'sse';

export type BusEvent =
  | { type: 'bus.unauthorized' }
  | { type: 'bus.resynced'; gapMs: number }
  | { type: 'bus.resumed'; replayed: number }
  | { type: 'bus.transport'; transport: Transport };

export type StreamListener = (event: StreamEvent) => void;

/** The only message the client sends: interest in a conversation's events. */
export interface SubscribeMessage {
  type: 'subscribe';
  conversationId: string;
}
