// After a status or photo change the answer's user is written where screens read it at once: the
// identity and the person's entry in the directory, which is then fetched again.
import type { QueryClient } from '@tanstack/react-query';
import type { Me, MeUser } from '@/api/me';
import type { MemberDirectory } from '@/api/members';
import { queryKeys } from '@/api/queryKeys';

export function applyUserAnswer(client: QueryClient, user: Partial<MeUser> & { id: string }): void {
  const fields = {
    avatarUrl: user.avatarUrl ?? null,
    statusEmoji: user.statusEmoji ?? null,
    statusText: user.statusText ?? null,
    statusExpiresAt: user.statusExpiresAt ?? null,
  };
  client.setQueryData<Me | null>(queryKeys.me(), (me) =>
    me ? { ...me, user: { ...me.user, ...fields } } : me,
  );
  client.setQueryData<MemberDirectory>(queryKeys.members(), (dir) =>
    dir ? { ...dir, humans: dir.humans.map((h) => (h.id === user.id ? { ...h, ...fields } : h)) } : dir,
  );
  void client.invalidateQueries({ queryKey: queryKeys.members() });
}

const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
export const PHOTO_MAX_BYTES = 2 * 1024 * 1024;

/** Whether the first bytes of a file prove a PNG, JPEG, GIF or WebP image (the name does not count). */
export function isPhotoHeader(head: Uint8Array): boolean {
  const starts = (bytes: number[], at = 0) => bytes.every((b, i) => head[at + i] === b);
  const ascii = (text: string, at = 0) =>
    starts(
      Array.from(text, (c) => c.charCodeAt(0)),
      at,
    );
  return (
    starts(PNG) ||
    starts([0xff, 0xd8, 0xff]) ||
    ascii('GIF87a') ||
    ascii('GIF89a') ||
    (ascii('RIFF') && ascii('WEBP', 8))
  );
}

/** The photo rules, checked before any upload: 1 byte to 2 MiB, and an image header. */
export async function acceptablePhoto(file: Blob): Promise<boolean> {
  if (file.size < 1 || file.size > PHOTO_MAX_BYTES) return false;
  const head = new Uint8Array(await file.slice(0, 12).arrayBuffer());
  return isPhotoHeader(head);
}
