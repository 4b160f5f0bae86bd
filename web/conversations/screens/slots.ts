// Places in the channel view that other areas fill in (the app frame's getting-started card): the
// conversation screens may not import those areas, so they hand their content in from outside.
import type { ReactNode } from 'react';

export interface AboveTimelineProps {
  conversationId: string;
  /** Puts a suggested text into the channel's composer. */
  prefill(text: string): void;
}

export const channelSlots: {
  aboveTimeline?: (props: AboveTimelineProps) => ReactNode;
} = {};
