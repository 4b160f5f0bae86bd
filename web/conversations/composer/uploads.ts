// Files on their way into the message being written: each one uploads on its own, shows how far it got,
// can be cancelled, and stays with Retry when it failed. The message goes out only with finished ones.
import type { Attachment } from '@/conversations/messages';

export type UploadFailure = 'storage_quota_exceeded' | 'upload_failed';

export interface PendingUpload {
  /** Local id; the server's key is only known once the upload is done. */
  id: string;
  name: string;
  /** The picked, dropped or pasted file; absent for an attachment put back after a failed send. */
  file: File | null;
  sent: number;
  total: number;
  status: 'uploading' | 'failed' | 'done';
  failure?: UploadFailure;
  attachment?: Attachment;
}

/** Why the message cannot go out yet, if it cannot. */
export type SendBlocker = 'uploading' | 'failed' | null;

export function sendBlocker(uploads: readonly PendingUpload[]): SendBlocker {
  if (uploads.some((u) => u.status === 'uploading')) return 'uploading';
  if (uploads.some((u) => u.status === 'failed')) return 'failed';
  return null;
}

export function finishedAttachments(uploads: readonly PendingUpload[]): Attachment[] {
  return uploads.flatMap((u) => (u.status === 'done' && u.attachment ? [u.attachment] : []));
}

/** Whole percent sent, 0–100; an empty file counts as sent. */
export function uploadPercent(upload: Pick<PendingUpload, 'sent' | 'total'>): number {
  if (upload.total <= 0) return 100;
  return Math.min(100, Math.max(0, Math.floor((upload.sent / upload.total) * 100)));
}

/** Splits files into those the server would take and those over its size limit (none without a limit). */
export function partitionBySize(files: readonly File[], limitBytes: number | undefined) {
  const accepted: File[] = [];
  const tooLarge: File[] = [];
  for (const file of files) {
    if (limitBytes !== undefined && limitBytes > 0 && file.size > limitBytes) tooLarge.push(file);
    else accepted.push(file);
  }
  return { accepted, tooLarge };
}

const IMAGE_EXTENSIONS: Record<string, string> = {
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/gif': 'gif',
  'image/webp': 'webp',
};

const pad = (n: number) => String(n).padStart(2, '0');

/**
 * A pasted screenshot arrives as "image.png" or with no name at all, so it is named after the moment it was
 * pasted, in local time: "Pasted image 2026-12-18 09.41.07.png". Dots instead of colons keep the name a
 * valid file name on every desktop it may be downloaded to.
 */
export function pastedImageName(at: Date, contentType: string): string {
  const date = `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
  const time = `${pad(at.getHours())}.${pad(at.getMinutes())}.${pad(at.getSeconds())}`;
  return `Pasted image ${date} ${time}.${IMAGE_EXTENSIONS[contentType] ?? 'png'}`;
}

/**
 * The files of a paste. Images copied from a screen or an editor get a pasted-image name; files copied in
 * a file manager keep theirs. Text pastes give none, so the box pastes the text as usual.
 */
export function pastedFiles(items: readonly File[], at: Date): File[] {
  return items.map((file) => {
    const generic = file.name === '' || /^image\.(png|jpe?g|gif|webp)$/i.test(file.name);
    if (!file.type.startsWith('image/') || !generic) return file;
    return new File([file], pastedImageName(at, file.type), { type: file.type, lastModified: at.getTime() });
  });
}

/** Whether a drag carries files (and not text or a link being dragged around the page). */
export function dragHasFiles(types: readonly string[] | DOMStringList | null | undefined): boolean {
  if (!types) return false;
  return Array.from(types as ArrayLike<string>).includes('Files');
}
