import type { QueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { queryKeys } from '@/api/queryKeys';
import type { Me } from '@/api/me';
import type { Preference } from './locales';

/**
 * POST /me/language, then writes the stored value into the cached identity so the synchronisation
 * effect sees the server agreeing with us. Signed-out and spectator pages have no account to store on.
 */
export function pushLanguageToServer(client: QueryClient) {
  return async (value: Preference): Promise<void> => {
    const me = client.getQueryData<Me | null>(queryKeys.me());
    if (!me || me.spectator) throw new Error('no_account');
    await api.post('/me/language', { language: value });
    client.setQueryData<Me | null>(queryKeys.me(), (old) =>
      old ? { ...old, user: { ...old.user, uiLanguage: value } } : old,
    );
  };
}
