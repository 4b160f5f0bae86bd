// A member's picture: one on our server goes through the media address (which carries the file token where
// the app signs in with one), an outside one through the image proxy like every outside picture; until it
// loads, or when it cannot be shown, the initial stands in.
import { mediaUrl } from '@/api';
import { useProxiedImage } from '@/conversations/render';

const isServerPath = (url: string) => url.startsWith('/') && !url.startsWith('//');

export function AvatarImage({ url, initial }: { url: string | null | undefined; initial: string }) {
  const server = url && isServerPath(url) ? mediaUrl(url) : null;
  const outside = url && !server && /^https:\/\//i.test(url) ? url : undefined;
  const proxied = useProxiedImage(outside);
  const src = server ?? proxied.src;
  return src ? <img src={src} alt="" /> : <>{initial}</>;
}
