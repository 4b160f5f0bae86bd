// Which handles name a member (and which an agent), for drawing mentions in bodies. Built once per
// directory change so rendered bodies are reused while scrolling.
import { useMemo } from 'react';
import { normalizeHandle, type HandleTest } from '@/conversations/render';
import type { DirectoryEntry } from '@/realtime/uiStore';

export function useHandleMatchers(directory: Record<string, DirectoryEntry>): {
  isAgentHandle: HandleTest;
  isKnownHandle: HandleTest;
} {
  return useMemo(() => {
    const known = new Set<string>();
    const agents = new Set<string>();
    for (const entry of Object.values(directory)) {
      if (typeof entry.handle !== 'string' || !entry.handle) continue;
      const handle = normalizeHandle(entry.handle);
      known.add(handle);
      if (entry.kind === 'agent') agents.add(handle);
    }
    return { isAgentHandle: (h: string) => agents.has(h), isKnownHandle: (h: string) => known.has(h) };
  }, [directory]);
}
