// The last step of every rendering: whatever the earlier steps or a hostile body produced, only the
// default element list and these attributes reach the page.
import DOMPurify from 'dompurify';

export const ALLOWED_ATTRIBUTES: readonly string[] = ['class', 'href', 'title', 'target', 'rel', 'style'];

export function sanitizeBodyHtml(html: string): string {
  return DOMPurify.sanitize(html, {
    ALLOWED_ATTR: [...ALLOWED_ATTRIBUTES],
    // Without these two, data-* and aria-* attributes pass beside the allowed list.
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
  });
}

/** The sanitiser with its own defaults, for documents that were already rendered and sanitised once. */
export function sanitizeDefault(html: string): string {
  return DOMPurify.sanitize(html);
}
