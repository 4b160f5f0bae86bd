import { useEffect, useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { Link } from 'react-router-dom';
import { Bot } from 'lucide-react';
import { codeError } from '@/api/errors';
import { api } from '@/api/request';
import { useT } from '@/i18n';
import type { LinkedBot } from '../queries';
import { enKo } from '../enKo';
import { invalidateAfterLink } from '../queries';
import { BudgetEditor } from './BudgetEditor';
import { budgetFields, budgetText, parseBudget } from './budget';
import { RUN_STATE_TONE, runStateKey } from './runState';
import { SpendMeter } from './SpendMeter';

const MENTION_ONLY_HINT = {
  en: "Mention @{handle} in a channel. DMs follow the bot owner's permission setting.",
  ko: '채널에서 @{handle}을(를) 멘션하세요. DM은 봇 소유자의 권한 설정을 따릅니다.',
};

function errorCode(err: unknown): string {
  return err instanceof Error ? err.message : '';
}

/** One linked bot of the team. */
export function BotCard({
  bot,
  canWrite,
  admin,
  chat,
  open,
}: {
  bot: LinkedBot;
  canWrite: boolean;
  admin: boolean;
  chat: boolean;
  open: boolean;
}) {
  const { locale, t } = useT();
  const client = useQueryClient();
  const ref = useRef<HTMLLIElement>(null);
  const ownsIt = canWrite && bot.ownerIsMe;
  const storedBudgetText =
    bot.budgetUsdMonth === null ? t('budget.word.unlimited') : String(bot.budgetUsdMonth);
  // Until the owner toggles it, the editor follows the address (a card opened by "?bot=").
  const [toggled, setToggled] = useState<boolean | null>(null);
  const editing = toggled ?? (open && ownsIt);
  const [listen, setListen] = useState(bot.listen);
  const [budgetInput, setBudgetInput] = useState(storedBudgetText);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const canChat = !bot.stale && (bot.canDm ?? bot.ownerIsMe);
  const canUnlink = canWrite && (bot.ownerIsMe || admin);
  const budget = parseBudget(budgetInput);

  useEffect(() => {
    if (open) ref.current?.scrollIntoView?.({ block: 'center' });
  }, [open]);

  const toggleEditor = () => {
    setListen(bot.listen);
    setBudgetInput(storedBudgetText);
    setError('');
    setToggled(!editing);
  };

  const save = async () => {
    if (!budget) return;
    setSaving(true);
    try {
      await api.patch(`/tarnwick-bots/${encodeURIComponent(bot.agentId)}`, {
        listen,
        ...budgetFields(budget),
      });
      await client.invalidateQueries({ queryKey: ['linked-bots'] });
      setToggled(false);
    } catch (err) {
      setError(codeError(errorCode(err)));
    } finally {
      setSaving(false);
    }
  };

  const unlink = async () => {
    if (!window.confirm(t('bots.unlink.confirm'))) return;
    try {
      await api.del(`/tarnwick-bots/${encodeURIComponent(bot.agentId)}`);
      // The bot leaves the directory, the agent lists and the chats too.
      await invalidateAfterLink(client);
    } catch (err) {
      setError(codeError(errorCode(err)));
    }
  };

  return (
    <li ref={ref} className={open ? 'work-card work-card--open' : 'work-card'} data-bot={bot.handle}>
      <div className="work-card__title">
        <Bot size={18} aria-hidden="true" />
        <h2 dir="auto">{bot.name}</h2>
        <span className="muted">@{bot.handle}</span>
        {bot.stale ? (
          <span className="work-badge work-badge--warn">{t('bots.stale')}</span>
        ) : (
          <span className={`work-badge work-badge--${RUN_STATE_TONE[bot.runState] ?? 'muted'}`}>
            {t(runStateKey(bot.runState))}
          </span>
        )}
        {bot.ownerIsMe && <span className="work-badge work-badge--info">{t('bots.owner.me')}</span>}
        <span className="work-card__spacer" />
        {chat && canChat && (
          <Link className="btn" to={`/d/${encodeURIComponent(bot.memberId)}`}>
            {t('bots.chat')}
          </Link>
        )}
        {ownsIt && (
          <button type="button" className="btn" aria-expanded={editing} onClick={toggleEditor}>
            {t('bots.settings')}
          </button>
        )}
        {canUnlink && (
          <button type="button" className="btn btn--danger" onClick={() => void unlink()}>
            {t('bots.unlink')}
          </button>
        )}
      </div>
      <p>
        {t(`listen.${bot.listen}.label`)} · {budgetText(bot.budgetUsdMonth, t)}
      </p>
      {!bot.stale && (
        <p className="muted small">
          {canChat
            ? t('bots.chat.hint', { handle: bot.handle })
            : enKo(locale, MENTION_ONLY_HINT, { handle: bot.handle })}
        </p>
      )}
      <SpendMeter spentUsd={bot.spentUsdMonth} budgetUsd={bot.budgetUsdMonth} />
      {bot.stale && <p className="muted">{t('bots.stale.hint')}</p>}
      {editing && ownsIt && (
        <div className="work-card__settings stack">
          <BudgetEditor
            listen={listen}
            budgetText={budgetInput}
            onListen={setListen}
            onBudgetText={setBudgetInput}
          />
          <div className="work-row">
            <button
              type="button"
              className="btn btn--primary"
              disabled={!budget || saving}
              onClick={() => void save()}
            >
              {t('bots.save')}
            </button>
          </div>
        </div>
      )}
      {error && (
        <p className="work-error" role="alert">
          {error}
        </p>
      )}
    </li>
  );
}
