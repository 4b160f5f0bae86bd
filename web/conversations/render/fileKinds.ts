// What kind of file something is, from its content type and name: the attachment's label and icon, and how
// the viewer shows it. Both read the same extension lists, so a file is never code to one and binary to the other.

export interface AttachmentRecord {
  key: string;
  name: string;
  contentType: string;
  size: number;
  url: string;
  width?: number | null;
  height?: number | null;
}

export type AttachmentKind =
  'image' | 'pdf' | 'video' | 'audio' | 'sheet' | 'doc' | 'archive' | 'code' | 'text' | 'generic';

export const ATTACHMENT_LABELS: Record<AttachmentKind, string> = {
  image: 'IMAGE',
  pdf: 'PDF',
  video: 'VIDEO',
  audio: 'AUDIO',
  sheet: 'SHEET',
  doc: 'DOC',
  archive: 'ARCHIVE',
  code: 'CODE',
  text: 'TXT',
  generic: 'FILE',
};

export function fileExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot <= 0 && !name.startsWith('.') ? '' : name.slice(dot + 1).toLowerCase();
}

const has = (list: readonly string[], value: string) => list.includes(value);

const CODE_TYPES = ['application/json', 'application/xml', 'application/javascript', 'application/x-yaml'];
// prettier-ignore
const CODE_EXTENSIONS = [
  'js', 'ts', 'tsx', 'jsx', 'json', 'yaml', 'yml', 'py', 'go', 'rs', 'sh', 'rb', 'java', 'c', 'cpp', 'h',
  'hpp', 'toml',
];

export function attachmentKind(contentType: string | null | undefined, name: string): AttachmentKind {
  const type = (contentType ?? '').toLowerCase();
  const ext = fileExtension(name);
  if (type.startsWith('image/')) return 'image';
  if (type === 'application/pdf' || ext === 'pdf') return 'pdf';
  if (type.startsWith('video/')) return 'video';
  if (type.startsWith('audio/')) return 'audio';
  if (
    type.includes('spreadsheet') ||
    has(['text/csv', 'application/vnd.ms-excel'], type) ||
    has(['csv', 'xlsx', 'xls', 'ods'], ext)
  )
    return 'sheet';
  if (
    type.includes('msword') ||
    type.includes('officedocument.wordprocessing') ||
    has(['doc', 'docx', 'odt', 'rtf'], ext)
  )
    return 'doc';
  if (
    has(['application/zip', 'application/x-tar', 'application/gzip', 'application/x-7z-compressed'], type) ||
    has(['zip', 'tar', 'gz', '7z', 'rar'], ext)
  )
    return 'archive';
  if (has([...CODE_TYPES, 'text/xml'], type) || has(CODE_EXTENSIONS, ext)) return 'code';
  if (type.startsWith('text/') || has(['md', 'txt', 'log'], ext)) return 'text';
  return 'generic';
}

export type FileKind = 'image' | 'video' | 'audio' | 'pdf' | 'markdown' | 'html' | 'text' | 'binary';

export interface ViewerFile {
  key: string;
  name: string;
  contentType: string;
  size: number;
  url: string;
}

// Shown as text by the viewer: code, plus plain configuration and table files.
const TEXT_EXTENSIONS = [...CODE_EXTENSIONS, 'xml', 'txt', 'log', 'ini', 'conf', 'csv'];

export function fileKind(contentType: string | null | undefined, name: string): FileKind {
  const type = (contentType ?? '').toLowerCase();
  const ext = fileExtension(name);
  if (type.startsWith('image/')) return 'image';
  if (type.startsWith('video/')) return 'video';
  if (type.startsWith('audio/')) return 'audio';
  if (type === 'application/pdf' || ext === 'pdf') return 'pdf';
  if (type === 'text/markdown' || type === 'text/x-markdown' || ['md', 'mdx', 'markdown'].includes(ext))
    return 'markdown';
  if (type === 'text/html' || ext === 'html' || ext === 'htm') return 'html';
  if (type.startsWith('text/') || CODE_TYPES.includes(type) || TEXT_EXTENSIONS.includes(ext)) return 'text';
  return 'binary';
}
