// The timeline of one message list with its per-message actions.
export { Timeline, type TimelineJump, type TimelineProps } from './Timeline';
export { buildTimelineRows, countNewMessages, readMarkerFor } from './rows';
export { useReadMarker } from './useReadMarker';
export { useArrivalAnnouncement } from './announce';
export type { TimelineRow } from './types';
