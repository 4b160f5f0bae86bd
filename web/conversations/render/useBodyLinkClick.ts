// Clicks on links inside rendered Markdown (a message, a previewed document): in-app chips go through the
// router, since a full load would boot the whole client again; in the desktop app, web links go to the
// system browser through the bridge.
import { useCallback, type MouseEvent } from 'react';
import { useNavigate } from 'react-router-dom';
import { detectShell, loadBridge } from '@/api/bridge';
import { openExternal } from '@/boot/externalLinks';

export function useBodyLinkClick(): (event: MouseEvent<HTMLElement>) => void {
  const navigate = useNavigate();
  return useCallback(
    (event: MouseEvent<HTMLElement>) => {
      if (event.defaultPrevented || event.button !== 0) return;
      const anchor = (event.target as Element).closest?.('a[href]');
      if (!(anchor instanceof HTMLAnchorElement)) return;
      if (anchor.classList.contains('idchip')) {
        event.preventDefault();
        const url = new URL(anchor.href, window.location.href);
        void navigate(url.pathname + url.search);
        return;
      }
      if (detectShell() && /^https?:$/.test(new URL(anchor.href, window.location.href).protocol)) {
        event.preventDefault();
        void openExternal(loadBridge(), anchor.href);
      }
    },
    [navigate],
  );
}
