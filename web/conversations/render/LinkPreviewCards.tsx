import { useEffect, useMemo, useState } from 'react';
import { apiBase } from '@/api';
import { linkPreviewCacheFor, previewUrls, type LinkPreview } from './linkPreviews';
import { textMemo } from './textMemo';
import { useProxiedImage } from './useProxiedImage';

// Fast scrolling should not fire a request for every message that flies past.
const PREVIEW_DELAY_MS = 400;

function ownOrigins(): string[] {
  const origins = [window.location.origin];
  try {
    origins.push(new URL(apiBase(), window.location.href).origin);
  } catch {
    // A relative or odd API base is covered by the page's own origin.
  }
  return origins;
}

/** The page's origins do not change while it runs; the links to preview depend on the text alone. */
const previewUrlsOf = textMemo(500, (body) => previewUrls(body, ownOrigins()));

function Thumbnail({ url }: { url: string }) {
  const { src, failed } = useProxiedImage(url);
  const [broken, setBroken] = useState(false);
  if (failed || broken || !src) return null;
  return (
    <img
      className="link-preview-image"
      src={src}
      alt=""
      loading="lazy"
      decoding="async"
      referrerPolicy="no-referrer"
      onError={() => setBroken(true)}
    />
  );
}

function PreviewCard({ url, preview }: { url: string; preview: LinkPreview }) {
  const site =
    preview.siteName && preview.siteName !== preview.host
      ? `${preview.siteName} · ${preview.host}`
      : preview.host;
  return (
    <a
      className={preview.title ? 'link-preview' : 'link-preview compact'}
      href={url}
      target="_blank"
      rel="noopener noreferrer"
      referrerPolicy="no-referrer"
    >
      {preview.title && preview.image && <Thumbnail url={preview.image} />}
      <span className="link-preview-text">
        <span className="link-preview-site" dir="auto">
          {site}
        </span>
        {preview.title && (
          <span className="link-preview-title" dir="auto">
            {preview.title}
          </span>
        )}
        {preview.title && preview.description && (
          <span className="link-preview-description" dir="auto">
            {preview.description}
          </span>
        )}
      </span>
    </a>
  );
}

function DelayedPreview({ url, memberId }: { url: string; memberId: string }) {
  const [preview, setPreview] = useState<{ url: string; preview: LinkPreview | null } | null>(null);
  useEffect(() => {
    let live = true;
    const timer = window.setTimeout(() => {
      void linkPreviewCacheFor(memberId)
        .lookup(url)
        .then((found) => live && setPreview({ url, preview: found }));
    }, PREVIEW_DELAY_MS);
    return () => {
      live = false;
      window.clearTimeout(timer);
    };
  }, [url, memberId]);
  if (!preview || preview.url !== url || !preview.preview) return null;
  return <PreviewCard url={url} preview={preview.preview} />;
}

export function LinkPreviewCards({ body, memberId }: { body: string; memberId: string }) {
  // The body is read as Markdown again to find its links: only when it changes, not on every drawing.
  const urls = useMemo(() => previewUrlsOf(body), [body]);
  if (urls.length === 0) return null;
  return (
    <div className="link-previews">
      {urls.map((url) => (
        <DelayedPreview key={url} url={url} memberId={memberId} />
      ))}
    </div>
  );
}
