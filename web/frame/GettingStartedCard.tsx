// The getting-started card above the first channel's timeline: the first-run steps where the work happens,
// until they are done or the person closes it (kept per team; the welcome page brings it back).
import { useEffect, useId, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { Link } from 'react-router-dom';
import { X } from 'lucide-react';
import type { AboveTimelineProps } from '@/conversations/screens';
import { queryKeys } from '@/api/queryKeys';
import { useT } from '@/i18n';
import { setChecklistDismissed, useChecklist } from './checklist';
import { ChecklistSteps } from './WelcomePage';

/**
 * Counts the first message again whenever the channel's timeline changes, so that the step shows done as
 * soon as the greeting is sent rather than on the checklist's next refresh.
 */
function useFirstMessageFollowsTimeline(conversationId: string, active: boolean) {
  const client = useQueryClient();
  useEffect(() => {
    if (!active) return;
    const timeline = queryKeys.messages(conversationId);
    return client.getQueryCache().subscribe((event) => {
      const key = event.query.queryKey;
      if (event.type !== 'updated' || key.length !== timeline.length) return;
      if (!timeline.every((part, i) => key[i] === part)) return;
      void client.invalidateQueries({ queryKey: ['first-channel-messages', conversationId] });
    });
  }, [client, conversationId, active]);
}

export function GettingStartedCard({ conversationId, prefill }: AboveTimelineProps) {
  const { t, p } = useT();
  const checklist = useChecklist();
  useFirstMessageFollowsTimeline(
    conversationId,
    checklist.firstChannelId === conversationId && !checklist.dismissed && !checklist.complete,
  );
  const [collapsed, setCollapsed] = useState(false);
  const stepsId = useId();
  const titleId = useId();
  if (
    !checklist.ready ||
    checklist.dismissed ||
    checklist.complete ||
    checklist.firstChannelId !== conversationId
  )
    return null;
  return (
    <section className="gs-card" aria-label={p('Getting started')}>
      <div className="gs-card__head">
        <div className="stack stack--tight gs-card__intro">
          <h2 id={titleId} className="gs-card__title">
            {t('gs.title')}
          </h2>
          <p className="muted small">
            {t('gs.subTarnwick')} <Link to="/welcome">{t('gs.how')}</Link>
          </p>
        </div>
        <span className="muted small gs-card__progress">
          {t('welcome.doneOf', { done: checklist.done, total: checklist.total })}
        </span>
        <button
          type="button"
          className="btn btn--ghost btn--small"
          aria-expanded={!collapsed}
          aria-controls={stepsId}
          onClick={() => setCollapsed((c) => !c)}
        >
          {collapsed ? t('gs.expand') : t('gs.collapse')}
        </button>
        <button
          type="button"
          className="btn btn--ghost btn--small"
          title={t('gs.hide')}
          aria-label={t('gs.hide')}
          onClick={() => setChecklistDismissed(checklist.workspaceId, true)}
        >
          <X size={14} aria-hidden="true" />
        </button>
      </div>
      <div id={stepsId} hidden={collapsed}>
        <ChecklistSteps checklist={checklist} onWriteHello={() => prefill(t('gs.messagePrefill'))} />
      </div>
    </section>
  );
}
