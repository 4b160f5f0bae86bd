import { useEffect, useRef } from 'react';
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { authMode } from '@/api/authMode';
import { fileTokens } from '@/api/fileTokens';
import { meQuery, type Me } from '@/api/me';
import { queryKeys } from '@/api/queryKeys';
import { getBridge } from '@/api/bridge';
import {
  refetchConversationList,
  resolveOpenConversation,
  type ConversationList,
} from '@/conversations/list';
import { BadgeSender, decideDesktopNotification, watchBadgeCount } from '@/conversations/notify';
import { eventStream } from '@/realtime/eventStream';
import { uiStore } from '@/realtime/uiStore';
import { getEffectiveLocale, subscribe as subscribeLocale } from '@/i18n';
import { pushLanguageToServer } from '@/i18n/serverLanguage';
import { syncLanguageWithServer } from '@/i18n/sync';
import { installRunActivity } from '@/conversations/runs';
import { installWorkListener } from '@/work/listener';
import { directoryEntries, useMembers } from './data';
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

const listOf = (client: QueryClient) =>
  client.getQueryData<ConversationList>(queryKeys.conversations())?.conversations;

/**
 * The shell's icon count: recomputed after every change to the conversation caches and sent only when it
 * differs. Signing out sends 0, so the tray does not keep the previous account's count.
 */
function useShellBadge(client: QueryClient, signedIn: boolean) {
  const sender = useRef<BadgeSender | null>(null);
  useEffect(() => {
    const bridge = getBridge();
    if (!bridge) return;
    sender.current ??= new BadgeSender((count) => {
      void bridge.invoke('badge_set', { count }).catch(() => {});
    });
    const badge = sender.current;
    if (!signedIn) {
      badge.push(0);
      return;
    }
    return watchBadgeCount(client, badge);
  }, [client, signedIn]);
}

/** OS notifications for direct messages and mentions, unless the member is looking at that conversation. */
function useShellNotifications(client: QueryClient) {
  useEffect(() => {
    const bridge = getBridge();
    if (!bridge) return;
    return eventStream.on((event) => {
      if (event.type !== 'message.new') return;
      const decide = () => {
        const me = client.getQueryData<Me | null>(queryKeys.me());
        const list = listOf(client);
        return decideDesktopNotification(event, {
          meMemberId: me?.memberId ?? null,
          workspaceId: me?.workspaceId ?? null,
          windowFocused: document.hasFocus(),
          openConversationId: resolveOpenConversation(window.location.pathname, list, me?.memberId),
          conversation: (id) => list?.find((c) => c.id === id) ?? null,
          memberName: (id) => uiStore.getState().directory[id]?.name ?? null,
        });
      };
      const show = (decision: ReturnType<typeof decide>) => {
        if (decision.action !== 'show') return;
        const { title, body, link, tag } = decision;
        void bridge.invoke('notify_show', { title, body, link, tag }).catch(() => {});
      };
      const first = decide();
      if (first.action === 'skip' && first.reason === 'unknown_conversation') {
        // A conversation begun after the list loaded (someone's first direct message): the list is fetched
        // again, which also brings its unread count to the badge, and the message is decided once more.
        void refetchConversationList(client).then(
          () => show(decide()),
          () => {},
        );
        return;
      }
      show(first);
    });
  }, [client]);
}

/** The member directory follows ["members"]: every screen reads names from it. */
function useDirectoryFill(enabled: boolean) {
  const members = useMembers(enabled).data;
  useEffect(() => {
    if (members) uiStore.getState().setDirectory(directoryEntries(members));
  }, [members]);
}

/** Page-wide effects installed once at the application root. */
export function AppEffects() {
  const client = useQueryClient();
  const me = useQuery(meQuery).data;
  const signedIn = Boolean(me);

  useEffect(() => installNoticeExpiry(), []);
  useEffect(() => installRunActivity(), []);
  useEffect(() => installWorkListener(client), [client]);
  useShellLanguage();
  useShellBadge(client, signedIn);
  useShellNotifications(client);
  useDirectoryFill(Boolean(me?.workspaceId));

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
