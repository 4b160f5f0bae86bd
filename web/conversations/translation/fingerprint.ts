/**
 * A short stamp of a message body: its UTF-16 length, ".", and a djb2 hash in base 36. A translation is
 * kept only for the exact body it was made from, so an edit changes the stamp and asks again.
 */
export function bodyFingerprint(text: string): string {
  let hash = 5381;
  for (let i = 0; i < text.length; i += 1) {
    hash = (Math.imul(hash, 33) + text.charCodeAt(i)) | 0;
  }
  return `${text.length}.${(hash >>> 0).toString(36)}`;
}
