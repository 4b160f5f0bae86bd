// Pure rules of the files page: filtering, who may delete, and the viewer's siblings.
import type { Me } from '@/api/me';
import type { ViewerFile } from '../render';

export interface LibraryFile {
  key: string;
  name: string;
  contentType: string;
  size: number;
  url: string;
  exists: boolean;
  source: 'message' | 'task_comment' | string;
  messageId?: string;
  commentId?: string;
  taskId?: string;
  taskTitle?: string | null;
  conversationId?: string;
  conversationKind?: string;
  conversationName?: string | null;
  conversationOtherMemberId?: string;
  author?: { kind?: string; name?: string | null; handle?: string | null } | null;
  ts: string;
}

/** The id the server deletes by: the message, or the task comment, that lists the file. */
export function ownerId(file: LibraryFile): string {
  return (file.source === 'task_comment' ? file.commentId : file.messageId) ?? '';
}

/** A stable identity per listed attachment; the same file may be attached to several messages. */
export function rowKey(file: LibraryFile): string {
  return `${file.source}:${ownerId(file)}:${file.key}`;
}

export function filterFiles(files: readonly LibraryFile[], filter: string): LibraryFile[] {
  const needle = filter.trim().toLowerCase();
  if (!needle) return [...files];
  return files.filter((f) =>
    [f.name, f.contentType, f.author?.name, f.conversationName].some(
      (v) => typeof v === 'string' && v.toLowerCase().includes(needle),
    ),
  );
}

/** Shown to workspace admins, and to a person on their own files; the server checks again. */
export function canDelete(file: LibraryFile, me: Me | null): boolean {
  if (!me || me.spectator) return false;
  const role = me.workspaces.find((w) => w.id === me.workspaceId)?.role;
  if (role === 'admin' || role === 'owner') return true;
  const author = file.author;
  return !!author && author.kind !== 'agent' && !!author.handle && author.handle === me.user.handle;
}

/** Only files still on disk can be shown; each is keyed by its owner so equal storage keys stay apart. */
export function viewerSiblings(files: readonly LibraryFile[]): ViewerFile[] {
  return files.filter((f) => f.exists).map((f) => toViewerFile(f));
}

export function toViewerFile(f: LibraryFile): ViewerFile {
  return {
    key: `${ownerId(f)}:${f.key}`,
    name: f.name,
    contentType: f.contentType,
    size: f.size,
    url: f.url,
  };
}
