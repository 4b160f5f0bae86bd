// How the viewer shows a file, from its content type and file name.
import { fileExtension } from '../render/attachmentKind';

export type FileKind = 'image' | 'video' | 'audio' | 'pdf' | 'markdown' | 'html' | 'text' | 'binary';

export interface ViewerFile {
  key: string;
  name: string;
  contentType: string;
  size: number;
  url: string;
}

const TEXT_TYPES = ['application/json', 'application/xml', 'application/javascript', 'application/x-yaml'];
const TEXT_EXTENSIONS = [
  'txt',
  'log',
  'json',
  'xml',
  'yaml',
  'yml',
  'js',
  'jsx',
  'ts',
  'tsx',
  'py',
  'go',
  'rs',
  'sh',
  'rb',
  'java',
  'c',
  'cpp',
  'h',
  'hpp',
  'toml',
  'ini',
  'conf',
  'csv',
];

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
  if (type.startsWith('text/') || TEXT_TYPES.includes(type) || TEXT_EXTENSIONS.includes(ext)) return 'text';
  return 'binary';
}

/** The desktop window's page allows no frames, so frame-shown kinds fall back to download-and-open there. */
export function shownKind(kind: FileKind, framesAllowed: boolean): FileKind {
  return !framesAllowed && (kind === 'pdf' || kind === 'html') ? 'binary' : kind;
}

/** The sibling index of a file by key, and where the arrow keys may go from there (no wrap-around). */
export function siblingStep(siblings: readonly ViewerFile[], key: string, step: -1 | 1): ViewerFile | null {
  const at = siblings.findIndex((s) => s.key === key);
  if (at < 0) return null;
  return siblings[at + step] ?? null;
}
