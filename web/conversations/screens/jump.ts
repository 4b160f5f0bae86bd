// The "?m=" jump of a conversation screen: handled once per conversation and message, after which the
// parameter leaves the address (replacing the history entry) whether the jump worked or not.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useSearchParams } from 'react-router-dom';
import type { Message } from '@/conversations/messages';
import type { TimelineJump } from '@/conversations/timeline';
import { uiStore } from '@/realtime/uiStore';
import { jumpKey } from './rules';

interface ScreenJumpResult {
  targetId: string;
  parentId: string | null;
  parentMessage: Message | null;
}

export type JumpRunner = (
  conversationId: string,
  messageId: string,
  signal: AbortSignal,
) => Promise<ScreenJumpResult>;

export interface JumpState {
  main: TimelineJump | null;
  thread: TimelineJump | null;
  highlightId: string | null;
  /** The thread root message the jump brought, for a thread panel whose root is not loaded. */
  threadRoot: Message | null;
}

const NONE: JumpState = { main: null, thread: null, highlightId: null, threadRoot: null };
let counter = 0;

export function useJumpParam(conversationId: string | null, run: JumpRunner) {
  const [params, setParams] = useSearchParams();
  const messageId = params.get('m');
  const handled = useRef<string | null>(null);
  const [stored, setState] = useState<JumpState & { for: string | null }>({ ...NONE, for: null });
  const state: JumpState = stored.for === conversationId ? stored : NONE;

  // Once the parameter has left the address, the same message can be asked for again (a second search).
  useEffect(() => {
    if (!messageId) handled.current = null;
  }, [messageId]);

  useEffect(() => {
    const key = conversationId ? jumpKey(conversationId, messageId) : null;
    if (!conversationId || !messageId || !key || handled.current === key) return;
    handled.current = key;
    const controller = new AbortController();
    let settled = false;
    run(conversationId, messageId, controller.signal)
      .then((result) => {
        if (controller.signal.aborted) return;
        counter += 1;
        if (result.parentId) {
          uiStore.getState().openThread(conversationId, result.parentId);
          const thread = { id: result.targetId, request: counter };
          setState({
            for: conversationId,
            main: null,
            thread,
            highlightId: result.targetId,
            threadRoot: result.parentMessage,
          });
        } else {
          if (uiStore.getState().threadConvId) uiStore.getState().openThread(null);
          const main = { id: result.targetId, request: counter };
          setState({
            for: conversationId,
            main,
            thread: null,
            highlightId: result.targetId,
            threadRoot: null,
          });
        }
      })
      .catch(() => {})
      .finally(() => {
        settled = true;
        if (controller.signal.aborted) return;
        setParams(
          (current) => {
            const next = new URLSearchParams(current);
            next.delete('m');
            return next;
          },
          { replace: true },
        );
      });
    return () => {
      // Leaving the conversation cancels the jump; staying (a re-render) must not.
      if (!settled) {
        controller.abort();
        handled.current = null;
      }
    };
  }, [conversationId, messageId, run, setParams]);

  /** Opening a thread by hand forgets the jump and its highlight first. */
  const clearJump = useCallback(() => setState({ ...NONE, for: null }), []);
  return { ...state, clearJump };
}
