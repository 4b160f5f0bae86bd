import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Link, useNavigate } from 'react-router-dom';
import { Bot } from 'lucide-react';
import { codeError } from '@/api/errors';
import { api } from '@/api/request';
import { useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { Alert } from '@/ui/Field';
import { botSourcesQuery, invalidateAfterLink, type BotSource } from '../queries';
import { BudgetEditor } from './BudgetEditor';
import { budgetFields, parseBudget } from './budget';
import { runStateKey } from './runState';

interface Row {
  botWorkspaceId: string;
  workspaceName: string;
  runState: string;
  botId: string;
  botName: string;
  linked: boolean;
}

function flatten(sources: BotSource[]): Row[] {
  return sources.flatMap((s) =>
    s.bots.map((b) => ({
      botWorkspaceId: s.botWorkspaceId,
      workspaceName: s.name,
      runState: s.runState,
      botId: b.botId,
      botName: b.name,
      linked: b.linkedInTeam,
    })),
  );
}

function errorCode(err: unknown): string {
  return err instanceof Error ? err.message : '';
}

/** Links one of the user's platform bots into the current team. */
export function BotPicker({
  userId,
  workspaceId,
  reportsTo,
  onClose,
}: {
  userId: string;
  workspaceId: string;
  reportsTo: string | null;
  onClose: () => void;
}) {
  const { t } = useT();
  const client = useQueryClient();
  const navigate = useNavigate();
  const sources = useQuery(botSourcesQuery(userId, workspaceId));
  const [selected, setSelected] = useState<string | null>(null);
  const [listen, setListen] = useState('mention');
  const [budgetText, setBudgetText] = useState('');
  const [linking, setLinking] = useState(false);
  const [error, setError] = useState('');
  const rows = flatten(sources.data?.items ?? []);
  // A selection counts only while its row is still there and still free.
  const chosen = rows.find((r) => r.botId === selected && !r.linked) ?? null;
  const budget = parseBudget(budgetText);
  const refetching = sources.isFetching;

  const link = async () => {
    if (!chosen || !budget) return;
    setLinking(true);
    setError('');
    try {
      await api.post('/tarnwick-bots', {
        botWorkspaceId: chosen.botWorkspaceId,
        botId: chosen.botId,
        listen,
        ...budgetFields(budget),
      });
      await invalidateAfterLink(client);
      onClose();
      if (reportsTo) navigate(`/org?reportsTo=${encodeURIComponent(reportsTo)}`);
    } catch (err) {
      setError(codeError(errorCode(err)));
      setLinking(false);
    }
  };

  return (
    <Dialog title={t('picker.title')} closable={!linking} onClose={onClose}>
      <p className="muted">{t('picker.hint')}</p>
      {sources.isPending ? (
        <p role="status">{t('bots.loading')}</p>
      ) : sources.isError ? (
        <Alert>{codeError(errorCode(sources.error))}</Alert>
      ) : rows.length === 0 ? (
        <p>{(sources.data?.items.length ?? 0) > 0 ? t('picker.noBots') : t('picker.empty')}</p>
      ) : (
        <>
          <ul className="work-picker" aria-label={t('picker.title')}>
            {rows.map((r) => (
              <li key={r.botId}>
                <button
                  type="button"
                  className="work-picker__row"
                  aria-pressed={chosen?.botId === r.botId}
                  disabled={r.linked}
                  onClick={() => setSelected(r.botId)}
                >
                  <Bot size={16} aria-hidden="true" />
                  <span dir="auto">{r.botName}</span>
                  <span className="muted" dir="auto">
                    · {r.workspaceName}
                  </span>
                  <span className="work-badge work-badge--muted">
                    {r.linked ? t('picker.linked') : t(runStateKey(r.runState))}
                  </span>
                </button>
              </li>
            ))}
          </ul>
          {rows.every((r) => r.linked) && <p>{t('picker.allLinked')}</p>}
        </>
      )}
      <div className="work-row">
        <button
          type="button"
          className="btn"
          disabled={refetching || linking}
          onClick={() => void sources.refetch()}
        >
          {refetching ? t('bots.loading') : t('picker.refresh')}
        </button>
        <Link to="/workspaces" onClick={onClose}>
          {t('picker.create')}
        </Link>
      </div>
      <p className="muted small">{t('picker.return')}</p>
      {chosen && (
        <BudgetEditor
          listen={listen}
          budgetText={budgetText}
          onListen={setListen}
          onBudgetText={setBudgetText}
        />
      )}
      <Alert>{error}</Alert>
      <div className="dialog__actions">
        <button type="button" className="btn" disabled={linking} onClick={onClose}>
          {t('picker.cancel')}
        </button>
        <button
          type="button"
          className="btn btn--primary"
          disabled={!chosen || !budget || linking || refetching}
          onClick={() => void link()}
        >
          {linking ? t('picker.linking') : t('picker.link')}
        </button>
      </div>
    </Dialog>
  );
}
