import './render.css';
import { memo, useMemo, type MouseEvent } from 'react';
import { Attachments } from './Attachments';
import type { AttachmentRecord } from './fileKinds';
import { ImageCardStrip } from './ImageCardStrip';
import { segmentBody } from './imageCards';
import { textMemo } from './textMemo';
import { LinkPreviewCards } from './LinkPreviewCards';
import { bodyHtml } from './bodyHtmlCache';
import { useBodyLinkClick } from './useBodyLinkClick';
import { mayHoldShortcode } from './shortcodes';
import { useShortcodes } from './useShortcodes';
import type { HandleTest, TaskTitle } from './renderMessageHtml';

export interface MessageBodyProps {
  /** The Markdown body (or its shown translation). */
  body: string;
  attachments?: AttachmentRecord[];
  /** Normalised handle → is an agent / is any member. Keep them stable (memoised) between renders. */
  isAgentHandle?: HandleTest;
  isKnownHandle?: HandleTest;
  taskTitle?: TaskTitle;
  /** The viewing member; previews are cached per member. Omit (or set `previews` false) for spectators. */
  viewerMemberId?: string | null;
  previews?: boolean;
}

function RenderedText({ html, onClick }: { html: string; onClick: (e: MouseEvent<HTMLDivElement>) => void }) {
  // The HTML comes out of the sanitiser with a fixed attribute list; see renderMessageHtml.
  return <div className="message-text" onClick={onClick} dangerouslySetInnerHTML={{ __html: html }} />;
}

/** A row mounted again (scrolled back into view) reuses the split of its text into card blocks. */
const segmentsOf = textMemo(500, segmentBody);

/** One message's body, image cards, attachments and link previews. */
export const MessageBody = memo(function MessageBody({
  body,
  attachments = [],
  isAgentHandle,
  isKnownHandle,
  taskTitle,
  viewerMemberId,
  previews = true,
}: MessageBodyProps) {
  // The emoji table is loaded the first time a shown body holds something that looks like a shortcode.
  const emoji = useShortcodes(mayHoldShortcode(body))?.lookup;
  const segments = useMemo(() => {
    const parts = segmentsOf(body);
    const hasCards = parts.some((s) => s.kind === 'cards');
    // Without a card block the body is rendered whole, so Markdown references across blocks still work.
    const list = hasCards ? parts : body.trim() ? [{ kind: 'text' as const, text: body }] : [];
    return list.map((s) =>
      s.kind === 'text'
        ? { kind: 'html' as const, html: bodyHtml(s.text, isAgentHandle, taskTitle, isKnownHandle, emoji) }
        : s,
    );
  }, [body, isAgentHandle, isKnownHandle, taskTitle, emoji]);

  const onClick = useBodyLinkClick();

  return (
    <div className="message-body">
      {segments.map((segment, i) =>
        segment.kind === 'html' ? (
          <RenderedText key={i} html={segment.html} onClick={onClick} />
        ) : (
          <ImageCardStrip key={i} cards={segment.cards} />
        ),
      )}
      <Attachments attachments={attachments} />
      {previews && viewerMemberId && <LinkPreviewCards body={body} memberId={viewerMemberId} />}
    </div>
  );
});
