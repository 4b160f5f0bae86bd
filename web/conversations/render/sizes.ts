// Two size formats: compact ones under attachments, and finer ones on the file list.

const KIB = 1024;
const MIB = KIB * KIB;
const GIB = MIB * KIB;

/** Attachment cards and the viewer header: "512 B", "12 KB", "3.4 MB", "42 MB"; empty for no size. */
export function formatAttachmentSize(size: number | null | undefined): string {
  if (size === null || size === undefined || !Number.isFinite(size) || size < 0) return '';
  if (size < KIB) return `${size} B`;
  if (size < MIB) return `${Math.round(size / KIB)} KB`;
  const mib = size / MIB;
  return mib < 10 ? `${mib.toFixed(1)} MB` : `${Math.round(mib)} MB`;
}

/** The file list: "512 B", "1.5 KB", "3.4 MB", "1.25 GB". */
export function formatFileListSize(size: number): string {
  if (size < KIB) return `${size} B`;
  if (size < MIB) return `${(size / KIB).toFixed(1)} KB`;
  if (size < GIB) return `${(size / MIB).toFixed(1)} MB`;
  return `${(size / GIB).toFixed(2)} GB`;
}
