import { useEffect, useState } from 'react';
import { proxiedImageSource } from '@/api';

/** The source for an outside picture through the image proxy, or `failed` when it cannot be shown. */
export function useProxiedImage(url: string | undefined): { src: string | null; failed: boolean } {
  const [state, setState] = useState<{ url?: string; src: string | null; failed: boolean }>({
    src: null,
    failed: false,
  });
  useEffect(() => {
    if (!url) return;
    let live = true;
    proxiedImageSource(url).then(
      (src) => live && setState({ url, src, failed: false }),
      () => live && setState({ url, src: null, failed: true }),
    );
    return () => {
      live = false;
    };
  }, [url]);
  if (!url) return { src: null, failed: true };
  return state.url === url ? state : { src: null, failed: false };
}
