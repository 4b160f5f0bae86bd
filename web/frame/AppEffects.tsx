import { useEffect, useRef } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { authMode } from '@/api/authMode';
import { fileTokens } from '@/api/fileTokens';
import { meQuery } from '@/api/me';
import { getBridge } from '@/boot/bridge';
import { getEffectiveLocale, subscribe as subscribeLocale } from '@/i18n';
import { pushLanguageToServer } from '@/i18n/serverLanguage';
import { syncLanguageWithServer } from '@/i18n/sync';
import { installRunActivity } from '@/conversations/runs/listener';
import { installNoticeExpiry } from './notices';

/** Tells the shell the effective language (tray menu and notifications follow it); rejections are ignored. */
function useShellLanguage() {
  useEffect(() => {
    const bridge = getBridge();
    if (!bridge) return;
    let last: string | null = null;
    const send = () => {
      const locale = getEffectiveLocale();
      if (locale === last) return;
      last = locale;
      void bridge.invoke('language_set', { language: locale }).catch(() => {});
    };
    send();
    return subscribeLocale(send);
  }, []);
}

/** Page-wide effects installed once at the application root. */
export function AppEffects() {
  const client = useQueryClient();
  const me = useQuery(meQuery).data;
  const signedIn = Boolean(me);

  useEffect(() => installNoticeExpiry(), []);
  useEffect(() => installRunActivity(), []);
  useShellLanguage();

  // The account's stored language wins on a device that never chose, and a device choice made while signed
  // out reaches the account once someone signs in.
  const serverLanguage = me && !me.spectator ? (me.user.uiLanguage ?? null) : undefined;
  const synced = useRef<string | null | undefined>(undefined);
  useEffect(() => {
    if (serverLanguage === undefined) {
      synced.current = undefined;
      return;
    }
    if (synced.current === serverLanguage) return;
    synced.current = serverLanguage;
    void syncLanguageWithServer(serverLanguage, pushLanguageToServer(client));
  }, [serverLanguage, client]);

  useEffect(() => {
    if (!signedIn || authMode() !== 'token') return;
    fileTokens.start();
    return () => fileTokens.stop();
  }, [signedIn]);

  return null;
}
