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

export function sanitizeBodyHtml(html: string): string {
  return bodyPurifier.sanitize(html);
}

/** The sanitiser with its own defaults, for documents that were already rendered and sanitised once. */
export function sanitizeDefault(html: string): string {
  return DOMPurify.sanitize(html);
}
