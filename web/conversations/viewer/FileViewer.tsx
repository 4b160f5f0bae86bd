import { ChevronLeft, ChevronRight, Download, ExternalLink, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { friendlyError, mediaUrl, tokenlessMediaUrl } from '@/api';
import { detectShell } from '@/api/bridge';
import { useT } from '@/i18n';
import { useUiStore } from '@/realtime';
import {
  fileKind,
  formatAttachmentSize,
  renderMessageHtml,
  sanitizeDefault,
  useBodyLinkClick,
  type ViewerFile,
} from '../render';
import { shownKind, siblingStep } from './viewerRules';
import './viewer.css';

/** A text preview shows at most this much; a huge log read whole into one element freezes the page. */
export const TEXT_PREVIEW_MAX_BYTES = 1024 * 1024;

interface PreviewText {
  text: string;
  /** The file goes on beyond what is shown. */
  cut: boolean;
}

/** Reads the start of a file, stopping the download once the preview has enough. */
export async function fetchPreviewText(url: string, maxBytes = TEXT_PREVIEW_MAX_BYTES): Promise<PreviewText> {
  const response = await fetch(mediaUrl(url), { credentials: 'include' });
  if (!response.ok) throw new Error(`http_${response.status}`);
  if (!response.body) {
    const whole = await response.text();
    return { text: whole.slice(0, maxBytes), cut: whole.length > maxBytes };
  }
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let text = '';
  let read = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return { text: text + decoder.decode(), cut: false };
    const room = maxBytes - read;
    if (value.byteLength > room) {
      // The cut may split a character; the stream decoder holds its first bytes back instead of showing junk.
      text += decoder.decode(value.subarray(0, room), { stream: true });
      await reader.cancel().catch(() => {});
      return { text, cut: true };
    }
    read += value.byteLength;
    text += decoder.decode(value, { stream: true });
  }
}

function FetchedText({ file, markdown }: { file: ViewerFile; markdown: boolean }) {
  const { p } = useT();
  const [state, setState] = useState<{ key: string; preview?: PreviewText; error?: unknown } | null>(null);
  useEffect(() => {
    let live = true;
    fetchPreviewText(file.url).then(
      (preview) => live && setState({ key: file.key, preview }),
      (error: unknown) => live && setState({ key: file.key, error }),
    );
    return () => {
      live = false;
    };
  }, [file.key, file.url]);
  if (!state || state.key !== file.key) return <div className="viewer-spinner" role="status" />;
  if (state.error !== undefined) {
    return (
      <div className="viewer-failure">
        <p>{p("Couldn't load file")}</p>
        <p className="small">{friendlyError(state.error)}</p>
      </div>
    );
  }
  const text = state.preview?.text ?? '';
  const cut = state.preview?.cut && (
    <p className="viewer-cut" role="note">
      {p('Only the start of this file is shown. Download it to see all of it.')}
    </p>
  );
  if (markdown) {
    return (
      <>
        {cut}
        <MarkdownDocument text={text} />
      </>
    );
  }
  return (
    <>
      {cut}
      <pre className="viewer-text">{text}</pre>
    </>
  );
}

/** A previewed Markdown file; its chips and links behave as they do in a message. */
function MarkdownDocument({ text }: { text: string }) {
  const onClick = useBodyLinkClick();
  // Documents render without member or task lookups, then pass the sanitiser's defaults once more.
  const html = sanitizeDefault(renderMessageHtml(text));
  return (
    <div
      className="viewer-markdown message-text"
      onClick={onClick}
      dangerouslySetInnerHTML={{ __html: html }}
    />
  );
}

function Unavailable({ file }: { file: ViewerFile }) {
  const { p } = useT();
  const url = mediaUrl(file.url);
  return (
    <div className="viewer-unavailable">
      <p className="viewer-unavailable-title">{p('Preview not available')}</p>
      <p>
        {p("This file type ({type}) can't be previewed in the browser. Download it to open locally.", {
          type: file.contentType || p('unknown'),
        })}
      </p>
      <p className="viewer-unavailable-actions">
        <a className="button" href={url} download={file.name}>
          {p('Download')}
        </a>
        <a className="button" href={url} target="_blank" rel="noopener noreferrer">
          {p('Open in new tab')}
        </a>
      </p>
    </div>
  );
}

function ViewerContent({ file }: { file: ViewerFile }) {
  const url = mediaUrl(file.url);
  switch (shownKind(fileKind(file.contentType, file.name), !detectShell())) {
    case 'image':
      return <img className="viewer-image" src={url} alt={file.name} />;
    case 'video':
      return <video className="viewer-media" src={url} controls />;
    case 'audio':
      return <audio className="viewer-media" src={url} controls />;
    case 'pdf':
      return <iframe className="viewer-frame" src={url} title={file.name} />;
    case 'html':
      // Every sandbox restriction: the document can neither run script nor reach this page.
      return <iframe className="viewer-frame" src={url} title={file.name} sandbox="" />;
    case 'markdown':
      return <FetchedText key={file.key} file={file} markdown />;
    case 'text':
      return <FetchedText key={file.key} file={file} markdown={false} />;
    default:
      return <Unavailable file={file} />;
  }
}

export interface FileViewerPanelProps {
  file: ViewerFile;
  siblings: ViewerFile[];
  onShow: (file: ViewerFile) => void;
  onClose: () => void;
}

/**
 * Makes everything outside `panel` inert (no focus, no clicks, hidden from assistive technology) until the
 * returned function runs: the viewer is modal, so Tab must not walk out into the timeline behind it.
 */
function inertOutside(panel: HTMLElement): () => void {
  const changed: Element[] = [];
  for (let node: Element | null = panel; node && node !== document.body; node = node.parentElement) {
    for (const sibling of Array.from(node.parentElement?.children ?? [])) {
      if (sibling === node || sibling.hasAttribute('inert')) continue;
      sibling.setAttribute('inert', '');
      changed.push(sibling);
    }
  }
  return () => changed.forEach((element) => element.removeAttribute('inert'));
}

const isMediaControl = (target: EventTarget | null) =>
  target instanceof HTMLMediaElement ||
  (target instanceof Element && target.closest('video, audio') !== null);

export function FileViewerPanel({ file, siblings, onShow, onClose }: FileViewerPanelProps) {
  const { p } = useT();
  const paged = siblings.length >= 2;
  const previous = paged ? siblingStep(siblings, file.key, -1) : null;
  const next = paged ? siblingStep(siblings, file.key, 1) : null;
  const closeRef = useRef<HTMLButtonElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);

  // A modal viewer takes focus while open, holds it, and gives it back to whatever opened it.
  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const release = panelRef.current ? inertOutside(panelRef.current) : () => {};
    closeRef.current?.focus();
    return () => {
      release();
      if (opener?.isConnected) opener.focus();
    };
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      // The arrows point the way the mirrored buttons sit: in a right-to-left page "next" is on the left.
      const rtl = document.documentElement.dir === 'rtl';
      const towardsNext = rtl ? 'ArrowLeft' : 'ArrowRight';
      const towardsPrevious = rtl ? 'ArrowRight' : 'ArrowLeft';
      if (event.key === 'Escape') {
        event.preventDefault();
        onClose();
      } else if (isMediaControl(event.target)) {
        // The arrows seek or change the volume of a playing file; they do not page.
      } else if (event.key === towardsPrevious && previous) {
        event.preventDefault();
        onShow(previous);
      } else if (event.key === towardsNext && next) {
        event.preventDefault();
        onShow(next);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [previous, next, onShow, onClose]);

  const size = file.size > 0 ? formatAttachmentSize(file.size) : '';
  const position = siblings.findIndex((s) => s.key === file.key) + 1;
  const details = [
    file.contentType || p('file'),
    size,
    paged && position > 0 ? p('{n} of {total}', { n: position, total: siblings.length }) : '',
  ]
    .filter(Boolean)
    .join(' · ');
  const url = mediaUrl(file.url);

  return (
    <div ref={panelRef} className="file-viewer" role="dialog" aria-modal="true" aria-label={file.name}>
      <header className="file-viewer-header">
        <div className="file-viewer-title">
          <span className="file-viewer-name">{file.name}</span>
          <span className="file-viewer-details">{details}</span>
        </div>
        <a
          className="icon-button"
          href={tokenlessMediaUrl(file.url)}
          target="_blank"
          rel="noopener noreferrer"
          title={p('Open in new tab')}
        >
          <ExternalLink size={18} aria-hidden />
        </a>
        <a className="icon-button" href={url} download={file.name} title={p('Download')}>
          <Download size={18} aria-hidden />
        </a>
        <button
          ref={closeRef}
          type="button"
          className="icon-button"
          onClick={onClose}
          title={p('Close (Esc)')}
        >
          <X size={18} aria-hidden />
        </button>
      </header>
      <div className="file-viewer-body">
        {previous && (
          <button
            type="button"
            className="file-viewer-nav previous"
            onClick={() => onShow(previous)}
            title={p('Previous (←)')}
          >
            <ChevronLeft size={24} aria-hidden />
          </button>
        )}
        <ViewerContent file={file} />
        {next && (
          <button
            type="button"
            className="file-viewer-nav next"
            onClick={() => onShow(next)}
            title={p('Next (→)')}
          >
            <ChevronRight size={24} aria-hidden />
          </button>
        )}
      </div>
    </div>
  );
}

/** The file viewer of the UiStore: mount once; it shows whatever `openViewer(file, siblings)` last opened. */
export function FileViewer() {
  const file = useUiStore((s) => s.viewerFile) as ViewerFile | null;
  const siblings = useUiStore((s) => s.viewerSiblings) as ViewerFile[];
  const openViewer = useUiStore((s) => s.openViewer);
  if (!file) return null;
  return (
    <FileViewerPanel
      file={file}
      siblings={siblings}
      onShow={(next) => openViewer(next, siblings)}
      onClose={() => openViewer(null, [])}
    />
  );
}
