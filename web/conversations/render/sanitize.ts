// The last step of every rendering: whatever the earlier steps or a hostile body produced, only the
// default element list and these attributes reach the page.
import DOMPurify from 'dompurify';

export const ALLOWED_ATTRIBUTES: readonly string[] = ['class', 'href', 'title', 'target', 'rel', 'style'];

// Bodies have a sanitiser of their own with its settings applied once: passing them on every call made it
// rebuild its allow-lists for each message drawn. The shared default one stays untouched for other uses.
const bodyPurifier = DOMPurify(window);
bodyPurifier.setConfig({
  ALLOWED_ATTR: [...ALLOWED_ATTRIBUTES],
  // Without these two, data-* and aria-* attributes pass beside the allowed list.
  ALLOW_DATA_ATTR: false,
  ALLOW_ARIA_ATTR: false,
});

// `style` is allowed only for what the renderer itself writes (table cell alignment). DOMPurify does not look
// inside it, so any other value (a full-window overlay, a background image that reports a read) goes.
const RENDERER_STYLE = /^text-align:\s*(left|center|right);?$/;
bodyPurifier.addHook('uponSanitizeAttribute', (_node, data) => {
  if (data.attrName === 'style' && !RENDERER_STYLE.test(data.attrValue.trim())) data.keepAttr = false;
});

export function sanitizeBodyHtml(html: string): string {
  return bodyPurifier.sanitize(html);
}

/** The sanitiser with its own defaults, for documents that were already rendered and sanitised once. */
export function sanitizeDefault(html: string): string {
  return DOMPurify.sanitize(html);
}
