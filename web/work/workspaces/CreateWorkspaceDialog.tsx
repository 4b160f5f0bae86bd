import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { Alert, Field } from '@/ui/Field';
import { invalidateAfterWorkspaceChange } from '../queries';
import { Choice } from './Choice';
import {
  FALLBACK_SIZE,
  LOW_BALANCE_MICROS,
  diskChoices,
  gbText,
  isValidSize,
  priceText,
  sameSize,
  slotChoices,
  withMemory,
  type WorkspaceOptions,
  type WorkspaceSpec,
} from './rules';
import { useWorkspaceText, workspaceError } from './text';

interface Quote {
  size: WorkspaceSpec;
  hourMicros: number | null;
  monthMicros: number | null;
}

export function CreateWorkspaceDialog({
  options,
  balanceMicros,
  onClose,
}: {
  options: WorkspaceOptions;
  balanceMicros: number | null;
  onClose: () => void;
}) {
  const { locale, t } = useT();
  const w = useWorkspaceText();
  const client = useQueryClient();
  const [name, setName] = useState('');
  const [runMode, setRunMode] = useState<'eco' | 'always_on'>('eco');
  const [size, setSize] = useState<WorkspaceSpec>(options.lowest ?? FALLBACK_SIZE);
  const [quote, setQuote] = useState<Quote | null>(null);
  const [quoting, setQuoting] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const tiers = options.tiers;

  const askQuote = async () => {
    const asked = size;
    setQuoting(true);
    try {
      const answer = await api.post<Omit<Quote, 'size'>>('/me/tarnwick/workspaces/quote', asked);
      setQuote({ ...answer, size: asked });
    } catch (err) {
      setError(workspaceError(err));
    } finally {
      setQuoting(false);
    }
  };

  const create = async () => {
    setBusy(true);
    setError('');
    try {
      await api.post('/me/tarnwick/workspaces', { ...size, name: name.trim(), runMode });
      await invalidateAfterWorkspaceChange(client, 'create');
      onClose();
    } catch (err) {
      setError(workspaceError(err));
      setBusy(false);
    }
  };

  return (
    <Dialog title={w('createTitle')} closable={!busy} onClose={onClose}>
      <p className="muted">{w('createIntro')}</p>
      {balanceMicros !== null && balanceMicros < LOW_BALANCE_MICROS && (
        <Alert tone="info">{w('lowBalance', { amount: priceText(balanceMicros, locale) })}</Alert>
      )}
      <Field
        label={w('name')}
        placeholder={w('namePlaceholder')}
        value={name}
        maxLength={60}
        onChange={(e) => setName(e.target.value)}
      />
      <p className="muted small">{w('nameHint')}</p>
      <Choice
        label={w('runMode')}
        hint={t(runMode === 'always_on' ? 'ws.mode.always_on' : 'ws.mode.eco')}
        values={['eco', 'always_on'] as const}
        value={runMode}
        text={(v) => w(v === 'eco' ? 'eco' : 'alwaysOn')}
        onChange={setRunMode}
      />
      <Choice
        label="CPU"
        values={[...tiers.vcpu].sort((a, b) => a - b)}
        value={size.vcpu}
        text={(v) => w('cores', { count: v })}
        onChange={(vcpu) => setSize({ ...size, vcpu })}
      />
      <Choice
        label={w('memory')}
        hint={w('memoryHint')}
        values={[...tiers.memMb].sort((a, b) => a - b)}
        value={size.memMb}
        text={(v) => `${gbText(v)} GB`}
        onChange={(memMb) => setSize(withMemory(options, size, memMb))}
      />
      <Choice
        label={w('disk')}
        values={diskChoices(options)}
        value={size.diskGb}
        text={(v) => w('sizeGb', { count: v })}
        onChange={(diskGb) => setSize({ ...size, diskGb })}
      />
      <Choice
        label={w('slots')}
        values={slotChoices(options, size.memMb)}
        value={size.slots}
        text={String}
        onChange={(slots) => setSize({ ...size, slots })}
      />
      <div className="work-row">
        <button type="button" className="btn" disabled={quoting} onClick={() => void askQuote()}>
          {w('viewPricing')}
        </button>
        {quote && sameSize(quote.size, size) && (
          <span data-testid="quote">
            {t('ws.price', {
              hour: priceText(quote.hourMicros, locale),
              month: priceText(quote.monthMicros, locale),
            })}
          </span>
        )}
      </div>
      <Alert>{error}</Alert>
      <div className="dialog__actions">
        <button type="button" className="btn" disabled={busy} onClick={onClose}>
          {w('cancel')}
        </button>
        <button
          type="button"
          className="btn btn--primary"
          disabled={!name.trim() || !isValidSize(options, size) || busy}
          onClick={() => void create()}
        >
          {busy ? w('creating') : w('create')}
        </button>
      </div>
    </Dialog>
  );
}
