import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Check, X } from 'lucide-react';
import { useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { enKo } from '../enKo';
import { useBoardAccess } from '../board/useBoardAccess';
import { orgQuery, useManagerChange } from './queries';
import { managerCandidates, type OrgNode } from './rules';
import { ORG_TEXT } from './text';

/** "Reports to" in a member's profile; admins change the manager, never to someone below the member. */
export function ReportsTo({ memberId }: { memberId: string }) {
  const { p } = useT();
  const access = useBoardAccess();
  const org = useQuery(orgQuery);
  const [open, setOpen] = useState(false);
  const nodes = org.data?.nodes ?? [];
  const self = nodes.find((n) => n.memberId === memberId);
  if (!self) return null;
  const manager = nodes.find((n) => n.memberId === self.reportsTo);
  return (
    <div className="team-panel__section">
      <h3 className="team-subheading">{p('Reports to')}</h3>
      <p className="small">{manager ? `${manager.name} (@${manager.handle})` : p('Top of tree')}</p>
      {access.admin && (
        <button type="button" className="btn btn--small" onClick={() => setOpen(true)}>
          {p('Change manager')}
        </button>
      )}
      {open && <ChangeManager member={self} nodes={nodes} onClose={() => setOpen(false)} />}
    </div>
  );
}

function ChangeManager({
  member,
  nodes,
  onClose,
}: {
  member: OrgNode;
  nodes: OrgNode[];
  onClose: () => void;
}) {
  const { locale } = useT();
  const say = (text: { en: string; ko: string }, params?: Record<string, string>) =>
    enKo(locale, text, params);
  const [filter, setFilter] = useState('');
  const { busy, error, change } = useManagerChange(onClose);
  const choices = managerCandidates(nodes, member.memberId, filter);
  const pick = (reportsTo: string | null) => change(member.memberId, reportsTo);

  return (
    <Dialog
      title={say(ORG_TEXT.managerFor, { name: member.name })}
      sub={say(ORG_TEXT.managerHint)}
      closable={!busy}
      onClose={onClose}
    >
      <button
        type="button"
        className="icon-btn dialog__close"
        aria-label={say(ORG_TEXT.close)}
        title={say(ORG_TEXT.close)}
        disabled={busy}
        onClick={onClose}
      >
        <X size={16} aria-hidden="true" />
      </button>
      <input
        type="search"
        aria-label={say(ORG_TEXT.filter)}
        placeholder={say(ORG_TEXT.filter)}
        value={filter}
        disabled={busy}
        autoFocus
        onChange={(e) => setFilter(e.target.value)}
      />
      {error && (
        <p className="work-error" role="alert">
          {error}
        </p>
      )}
      <div className="work-picker" role="group" aria-label={say(ORG_TEXT.managerFor, { name: member.name })}>
        <button
          type="button"
          className="work-picker__row"
          aria-pressed={!member.reportsTo}
          disabled={busy || !member.reportsTo}
          onClick={() => void pick(null)}
        >
          {say(ORG_TEXT.topChoice)}
        </button>
        {choices.map((c) => (
          <button
            key={c.memberId}
            type="button"
            className="work-picker__row"
            aria-pressed={c.memberId === member.reportsTo}
            disabled={busy}
            onClick={() => void pick(c.memberId)}
          >
            {c.memberId === member.reportsTo && <Check size={14} aria-hidden="true" />} {c.name}{' '}
            <span className="muted small" dir="ltr">
              @{c.handle}
            </span>
            {c.title && <span className="muted small">{c.title}</span>}
          </button>
        ))}
      </div>
      {choices.length === 0 && <p className="muted small">{say(ORG_TEXT.noMatch)}</p>}
    </Dialog>
  );
}
