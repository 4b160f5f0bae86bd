import {
  useEffect,
  useRef,
  useState,
  useSyncExternalStore,
  type PointerEvent as ReactPointerEvent,
  type KeyboardEvent,
} from 'react';
import { NavLink, useLocation } from 'react-router-dom';
import {
  BarChart3,
  Bot,
  CircleHelp,
  FolderOpen,
  Inbox,
  KanbanSquare,
  ListChecks,
  Network,
  Rocket,
  Server,
  Target,
  UserPlus,
  Workflow,
} from 'lucide-react';
import type { Me } from '@/api/me';
import { useT } from '@/i18n';
import {
  readBoardLastSeen,
  seenUpTo,
  subscribeBoardLastSeen,
  unseenTaskCount,
  writeBoardLastSeen,
} from '@/work/board/boardSeen';
import { useChecklist } from './checklist';
import { currentWorkspace, useNeedsYouTotal, useTasks } from './data';
import {
  DEFAULT_WIDTH,
  keyStep,
  largestWidth,
  readLayout,
  setWidth,
  shownWidth,
  writeLayout,
  type SidebarLayout,
} from './sidebarLayout';

export function useWindowWidth(): number {
  const [width, setW] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setW(window.innerWidth);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return width;
}

/** Sidebar layout state with its storage; writes are held back while a drag is in progress. */
export function useSidebarLayout() {
  const [layout, setLayout] = useState<SidebarLayout>(readLayout);
  const [dragging, setDragging] = useState(false);
  useEffect(() => {
    if (!dragging) writeLayout(layout);
  }, [layout, dragging]);
  return { layout, setLayout, dragging, setDragging };
}

type LayoutApi = ReturnType<typeof useSidebarLayout>;

export function ResizeHandle({ api, largest }: { api: LayoutApi; largest: number }) {
  const { p } = useT();
  const { layout, setLayout, setDragging } = api;
  const drag = useRef<{ startX: number; startWidth: number; restore: number; pointerId: number } | null>(
    null,
  );
  const rtl = document.documentElement.dir === 'rtl';

  useEffect(() => {
    const end = () => {
      if (!drag.current) return;
      drag.current = null;
      setDragging(false);
    };
    window.addEventListener('blur', end);
    window.addEventListener('resize', end);
    return () => {
      window.removeEventListener('blur', end);
      window.removeEventListener('resize', end);
    };
  }, [setDragging]);

  function onPointerDown(e: ReactPointerEvent<HTMLDivElement>) {
    if (e.button !== 0) return;
    e.preventDefault();
    e.currentTarget.setPointerCapture(e.pointerId);
    const start = shownWidth(layout, largest);
    drag.current = {
      startX: e.clientX,
      startWidth: start,
      restore: start || layout.width,
      pointerId: e.pointerId,
    };
    setDragging(true);
  }

  function onPointerMove(e: ReactPointerEvent<HTMLDivElement>) {
    const d = drag.current;
    if (!d || e.pointerId !== d.pointerId) return;
    const moved = (e.clientX - d.startX) * (rtl ? -1 : 1);
    setLayout((l) => setWidth(l, d.startWidth + moved, largest, d.restore));
  }

  function endDrag() {
    if (!drag.current) return;
    drag.current = null;
    setDragging(false);
  }

  function onKeyDown(e: KeyboardEvent<HTMLDivElement>) {
    // Arrow keys follow the visual direction, so they swap meaning in a right-to-left page.
    const key =
      rtl && e.key === 'ArrowLeft' ? 'ArrowRight' : rtl && e.key === 'ArrowRight' ? 'ArrowLeft' : e.key;
    const next = keyStep(layout, key, e.shiftKey, largest);
    if (!next) return;
    e.preventDefault();
    setLayout(next);
  }

  return (
    <div
      className="sidebar-handle"
      role="separator"
      aria-orientation="vertical"
      aria-label={p('Resize sidebar')}
      title={p('Drag to resize')}
      aria-valuemin={0}
      aria-valuemax={largest}
      aria-valuenow={shownWidth(layout, largest)}
      tabIndex={0}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={endDrag}
      onPointerCancel={endDrag}
      onLostPointerCapture={endDrag}
      onDoubleClick={() => setLayout({ width: DEFAULT_WIDTH, collapsed: false })}
      onKeyDown={onKeyDown}
    />
  );
}

function Item({
  to,
  icon,
  label,
  badge,
  mention,
}: {
  to: string;
  icon: React.ReactNode;
  label: string;
  badge?: string | number | null;
  mention?: boolean;
}) {
  const { pathname, search } = useLocation();
  const [path] = to.split('?');
  const active =
    pathname + (to.includes('?') ? search : '') === to || (!to.includes('?') && pathname === path);
  return (
    <NavLink
      to={to}
      end
      className={() => (active ? 'nav-item nav-item--active' : 'nav-item')}
      aria-current={active ? 'page' : undefined}
    >
      <span className="nav-item__icon" aria-hidden="true">
        {icon}
      </span>
      <span className="nav-item__label">{label}</span>
      {badge !== null && badge !== undefined && badge !== 0 && (
        <span className={mention ? 'badge badge--mention' : 'badge'}>{badge}</span>
      )}
    </NavLink>
  );
}

function useBoardBadge(workspaceId: string | null, onBoard: boolean): number {
  const tasks = useTasks(Boolean(workspaceId)).data;
  const [now] = useState(Date.now);
  const lastSeen = useSyncExternalStore(subscribeBoardLastSeen, () =>
    workspaceId ? readBoardLastSeen(workspaceId, now) : now,
  );
  useEffect(() => {
    if (onBoard && workspaceId) writeBoardLastSeen(workspaceId, seenUpTo(tasks, Date.now()));
  }, [onBoard, tasks, workspaceId]);
  return onBoard ? 0 : unseenTaskCount(tasks, lastSeen);
}

export function SidebarNav({ me }: { me: Me }) {
  const { t, p } = useT();
  const { pathname } = useLocation();
  const [more, setMore] = useState(false);
  const checklist = useChecklist();
  const spectator = me.spectator;
  const workspace = currentWorkspace(me);
  const admin = workspace?.role === 'admin' && !spectator;
  const showGettingStarted = checklist.ready && !checklist.dismissed && !checklist.complete;
  const boardBadge = useBoardBadge(me.workspaceId, pathname === '/board');
  const needsYou = useNeedsYouTotal(Boolean(me.workspaceId));

  return (
    <nav className="sidebar-nav" aria-label={workspace?.name ?? 'Brindlow'}>
      {admin && <Item to="/members?invite=1" icon={<UserPlus size={16} />} label={t('team.invite')} />}
      {showGettingStarted && (
        <Item
          to="/welcome"
          icon={<ListChecks size={16} />}
          label={t('nav.gettingStarted')}
          badge={`${checklist.done}/${checklist.total}`}
        />
      )}
      {spectator && <Item to="/welcome" icon={<CircleHelp size={16} />} label={t('nav.howItWorks')} />}
      <Item to="/board" icon={<KanbanSquare size={16} />} label={t('ui.board')} badge={boardBadge || null} />
      <Item to="/goals" icon={<Target size={16} />} label={t('ui.projectsGoals')} />
      <Item to="/bots" icon={<Bot size={16} />} label={t('nav.bots')} />
      <Item to="/workspaces" icon={<Server size={16} />} label={t('nav.workspaces')} />
      <Item to="/files" icon={<FolderOpen size={16} />} label={t('ui.files')} />
      <Item
        to="/needs-you"
        icon={<Inbox size={16} />}
        label={t('ui.needsYou')}
        badge={needsYou > 0 ? needsYou : null}
        mention
      />
      {more && (
        <>
          <Item to="/automation" icon={<Workflow size={16} />} label={p('Bot tasks')} />
          <Item to="/analytics" icon={<BarChart3 size={16} />} label={t('ui.analytics')} />
          <Item to="/org" icon={<Network size={16} />} label={t('ui.orgChart')} />
          {!showGettingStarted && !spectator && (
            <Item to="/welcome" icon={<Rocket size={16} />} label={t('nav.howItWorks')} />
          )}
        </>
      )}
      <button
        type="button"
        className="nav-item nav-item--toggle"
        aria-expanded={more}
        onClick={() => setMore((m) => !m)}
      >
        <span className="nav-item__label muted">{more ? t('ui.showLess') : t('ui.showMore')}</span>
      </button>
    </nav>
  );
}

export { SidebarConversations, sidebarSlots } from './SidebarConversations';

export { largestWidth };
