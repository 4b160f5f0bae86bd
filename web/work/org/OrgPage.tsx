import { useEffect, useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Link, useSearchParams } from 'react-router-dom';
import { Network, Plus } from 'lucide-react';
import { friendlyError } from '@/api/errors';
import { useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { useUiStore } from '@/realtime/uiStore';
import { useBoardAccess } from '../board/useBoardAccess';
import { enKo } from '../enKo';
import { orgQuery, useManagerChange } from './queries';
import { buildTree, chartMeta, reportCandidates, statusDot, type OrgNode, type OrgTree } from './rules';
import { ORG_TEXT } from './text';
import '../work.css';
import './org.css';
import { LearnButton } from '@/work/automation/LearnButton';

/** Reporting lines of people and bots, one tree; admins add reports under any node. */
export function OrgPage() {
  const { p, locale } = useT();
  const access = useBoardAccess();
  const org = useQuery(orgQuery);
  const nodes = useMemo(() => org.data?.nodes ?? [], [org.data]);
  const tree = useMemo(() => buildTree(nodes, locale), [nodes, locale]);
  const [search, setSearch] = useSearchParams();
  // Back from linking a new bot: the dialog reopens for the manager it was for (admins only).
  const [addingId, setAddingId] = useState<string | null>(() => search.get('reportsTo'));
  const adding = access.admin ? (nodes.find((n) => n.memberId === addingId) ?? null) : null;
  const wanted = search.get('reportsTo');
  useEffect(() => {
    if (!wanted || !org.data) return;
    const next = new URLSearchParams(search);
    next.delete('reportsTo');
    setSearch(next, { replace: true });
  }, [wanted, org.data, search, setSearch]);

  return (
    <main className="work-page" aria-labelledby="org-title">
      <header className="work-page__header">
        <h1 id="org-title">
          <Network size={20} aria-hidden="true" /> {p('Org chart')}
        </h1>
        {org.data && <span className="muted small">{chartMeta(tree, nodes.length, locale)}</span>}
        <LearnButton page="org" />
      </header>
      {org.isPending ? (
        <p role="status">{p('Loading…')}</p>
      ) : org.isError ? (
        <p className="work-error" role="alert">
          {friendlyError(org.error)}
        </p>
      ) : nodes.length === 0 ? (
        <p className="muted">{enKo(locale, ORG_TEXT.empty)}</p>
      ) : tree.roots.length === 0 ? (
        <>
          <p className="muted">{enKo(locale, ORG_TEXT.noRoots, { top: p('Top of tree') })}</p>
          <ul className="org-flat">
            {nodes.map((n) => (
              <li key={n.memberId}>
                <NodeCard node={n} />
              </li>
            ))}
          </ul>
        </>
      ) : (
        <div className="org-scroll" tabIndex={0} role="region" aria-label={p('Org chart')}>
          <Branch
            list={tree.roots}
            tree={tree}
            admin={access.admin}
            onAdd={(n) => setAddingId(n.memberId)}
            top
          />
        </div>
      )}
      {adding && <AddReportDialog manager={adding} nodes={nodes} onClose={() => setAddingId(null)} />}
    </main>
  );
}

function Branch({
  list,
  tree,
  admin,
  onAdd,
  top = false,
  manager,
}: {
  list: OrgNode[];
  tree: OrgTree;
  admin: boolean;
  onAdd: (n: OrgNode) => void;
  top?: boolean;
  manager?: OrgNode;
}) {
  const { p } = useT();
  return (
    <ul className={top ? 'org-tree org-tree--top' : 'org-tree'}>
      {list.map((n) => {
        const below = tree.children.get(n.memberId) ?? [];
        return (
          <li key={n.memberId} className="org-tree__item">
            <NodeCard node={n} />
            {(below.length > 0 || admin) && (
              <Branch list={below} tree={tree} admin={admin} onAdd={onAdd} manager={n} />
            )}
          </li>
        );
      })}
      {admin && manager && (
        <li className="org-tree__item">
          <button type="button" className="org-add" onClick={() => onAdd(manager)}>
            <Plus size={14} aria-hidden="true" /> {p('Add report for {name}', { name: manager.name })}
          </button>
        </li>
      )}
    </ul>
  );
}

/** A member of the chart; pressing it opens their profile, where the reporting line can be changed. */
function NodeCard({ node }: { node: OrgNode }) {
  const openDetails = useUiStore((s) => s.openDetails);
  const dot = statusDot(node.status);
  return (
    <button
      type="button"
      className={`org-node org-node--${node.kind}`}
      title="Open profile"
      onClick={() => openDetails(node.memberId)}
    >
      <span className="org-node__avatar" style={{ background: node.avatarColor }} aria-hidden="true">
        {node.name.slice(0, 1).toUpperCase()}
      </span>
      <span className="org-node__text">
        <span className="org-node__name">{node.name}</span>
        <span className="muted small" dir="ltr">
          @{node.handle}
        </span>
        {node.title && <span className="muted small">{node.title}</span>}
      </span>
      {node.kind === 'agent' && (
        <span className={`org-node__dot org-node__dot--${dot}`} title={dot} aria-label={dot} role="img" />
      )}
    </button>
  );
}

function AddReportDialog({
  manager,
  nodes,
  onClose,
}: {
  manager: OrgNode;
  nodes: OrgNode[];
  onClose: () => void;
}) {
  const { p } = useT();
  const candidates = reportCandidates(nodes, manager.memberId);
  const [choice, setChoice] = useState('');
  const { busy, error, change } = useManagerChange(onClose);

  async function assign() {
    if (!choice || !candidates.some((c) => c.memberId === choice)) return;
    await change(choice, manager.memberId);
  }

  return (
    <Dialog
      title={p('Add report for {name}', { name: manager.name })}
      sub={p('Choose a person or bot already in this team. This changes their reporting line.')}
      closable={!busy}
      onClose={onClose}
    >
      <form
        className="stack"
        onSubmit={(e) => {
          e.preventDefault();
          void assign();
        }}
      >
        <label htmlFor="org-add-choice">{p('Team member')}</label>
        <select
          id="org-add-choice"
          value={choice}
          disabled={busy}
          onChange={(e) => setChoice(e.target.value)}
        >
          <option value="">{p('Choose a team member')}</option>
          {candidates.map((c) => (
            <option key={c.memberId} value={c.memberId}>
              {p('{name} (@{handle})', { name: c.name, handle: c.handle })}
            </option>
          ))}
        </select>
        <Link to={`/bots?invite=1&reportsTo=${encodeURIComponent(manager.memberId)}`}>
          {p('Link a new bot, then return to this manager')}
        </Link>
        {error && (
          <p className="work-error" role="alert">
            {error}
          </p>
        )}
        <div className="work-row">
          <button type="submit" className="btn btn--primary" disabled={!choice || busy}>
            {busy ? p('Saving…') : p('Assign')}
          </button>
          <button type="button" className="btn" disabled={busy} onClick={onClose}>
            {p('Cancel')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
