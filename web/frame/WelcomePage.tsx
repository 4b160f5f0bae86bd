import { Link } from 'react-router-dom';
import { Check } from 'lucide-react';
import { useT } from '@/i18n';
import { setChecklistDismissed, useChecklist, type Checklist } from './checklist';
import { useMe } from './data';

const CONCEPTS = ['bot', 'call', 'wallet', 'valve', 'board', 'safety'] as const;
const PLACES = [
  ['bots', '/bots'],
  ['members', '/members'],
  ['board', '/board'],
  ['needs', '/needs-you'],
  ['files', '/files'],
  ['settings', '/settings'],
] as const;

/** The steps; with `onWriteHello` (the getting-started card) the message step offers a greeting to send. */
export function ChecklistSteps({
  checklist,
  onWriteHello,
}: {
  checklist: Checklist;
  onWriteHello?: () => void;
}) {
  const { t } = useT();
  return (
    <ol className="checklist">
      {checklist.steps.map((step, i) => (
        <li key={step.id} className={step.done ? 'checklist__step checklist__step--done' : 'checklist__step'}>
          <span className="checklist__num" aria-hidden="true">
            {step.done ? <Check size={14} /> : i + 1}
          </span>
          <div className="stack stack--tight">
            <strong>{t(`onboarding.${step.id}.title`)}</strong>
            {!step.done && step.id === 'invite' && (
              <>
                <span className="muted small">
                  {checklist.isAdmin ? t('onboarding.invite.why') : t('onboarding.invite.askAdmin')}
                </span>
                {checklist.isAdmin && <Link to="/members?invite=1">{t('gs.invite')}</Link>}
              </>
            )}
            {!step.done && step.id === 'message' && (
              <>
                <span className="muted small">{t('onboarding.message.why')}</span>
                {onWriteHello ? (
                  <button type="button" className="btn btn--small gs-card__hello" onClick={onWriteHello}>
                    {t('gs.writeHello')}
                  </button>
                ) : (
                  <Link to={checklist.firstChannelId ? `/c/${checklist.firstChannelId}` : '/'}>
                    {t('gs.chat')}
                  </Link>
                )}
              </>
            )}
          </div>
        </li>
      ))}
    </ol>
  );
}

export function WelcomePage() {
  const { t } = useT();
  const me = useMe();
  const checklist = useChecklist();
  const spectator = me?.spectator === true;
  return (
    <div className="page welcome">
      <header className="stack stack--tight">
        <span className="kicker">{t('welcome.kicker')}</span>
        <h1 className="welcome__title">{t('welcome.title')}</h1>
        <p className="muted welcome__lead">{t('welcome.lead')}</p>
      </header>
      <div className="concepts">
        {CONCEPTS.map((id) => (
          <article key={id} className="card concept">
            <h2>{t(`welcome.concept.${id}.title`)}</h2>
            <p className="muted">{t(`welcome.concept.${id}.body`)}</p>
          </article>
        ))}
      </div>
      {!spectator && checklist.ready && (
        <section className="card welcome__checklist" aria-labelledby="first-run">
          <div className="field__row">
            <h2 id="first-run">{t('welcome.firstRun')}</h2>
            <span className="badge">
              {t('welcome.doneOf', { done: checklist.done, total: checklist.total })}
            </span>
          </div>
          {checklist.dismissed && !checklist.complete ? (
            <button
              type="button"
              className="btn"
              onClick={() => setChecklistDismissed(checklist.workspaceId, false)}
            >
              {t('welcome.showChecklist')}
            </button>
          ) : (
            <ChecklistSteps checklist={checklist} />
          )}
        </section>
      )}
      <section className="stack stack--tight">
        <h2>{t('welcome.whereTitle')}</h2>
        <ul className="where">
          {PLACES.map(([key, to]) => (
            <li key={key}>
              <Link to={to}>{t(`welcome.where.${key}.label`)}</Link>
              {' — '}
              <span className="muted">{t(`welcome.where.${key}.body`)}</span>
            </li>
          ))}
        </ul>
      </section>
    </div>
  );
}
