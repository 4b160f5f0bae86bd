import { useState, type ReactNode } from 'react';
import { Link, Outlet, useLocation } from 'react-router-dom';
import { Menu, PanelLeftClose, PanelLeftOpen, Search, X } from 'lucide-react';
import type { Me } from '@/api/me';
import { useT } from '@/i18n';
import { Brand } from '@/ui/Brand';
import { FileViewer } from '@/conversations/viewer';
import { WorkspaceRail } from '@/team/WorkspaceRail';
import { AccountMenu } from './AccountMenu';
import { useConversationList } from '@/conversations/list';
import { currentWorkspace } from './data';
import { ResizeHandle, SidebarConversations, SidebarNav, useSidebarLayout, useWindowWidth } from './Sidebar';
import { largestWidth, shownWidth } from './sidebarLayout';
import { activityAge } from './spectator';
import { UpdatePrompt } from '@/boot/VersionFooter';

// Screens of other areas plug into these slots as they land; until then they render nothing.
export const frameSlots: {
  conversations?: (props: { me: Me }) => ReactNode;
  search?: () => ReactNode;
  bell?: () => ReactNode;
  billingBanner?: () => ReactNode;
  sidePanels?: () => ReactNode;
  overlays?: () => ReactNode;
} = {};

function SpectatorBanner() {
  const { t, p } = useT();
  const list = useConversationList().data?.conversations ?? [];
  const latest = list.reduce<string | null>(
    (acc, c) =>
      c.lastMessageAt && (!acc || Date.parse(c.lastMessageAt) > Date.parse(acc)) ? c.lastMessageAt : acc,
    null,
  );
  const [now] = useState(Date.now);
  const age = activityAge(latest, now);
  return (
    <div className="spectator-banner" role="note">
      <span className="live-dot" aria-hidden="true" />
      <strong>{p('LIVE')}</strong>
      <span>
        {age
          ? p("You're watching a real Brindlow workspace. Last activity {age} ago.", { age })
          : p("You're watching a real Brindlow workspace — the agents here are doing actual work.")}
      </span>
      <Link to="/signup">{t('ui.getBrindlow')}</Link>
    </div>
  );
}

export function Frame({ me }: { me: Me }) {
  const { t, p } = useT();
  const { pathname } = useLocation();
  // The drawer remembers the path it was opened on, so any navigation closes it.
  const [drawerPath, setDrawerPath] = useState<string | null>(null);
  const drawerOpen = drawerPath === pathname;
  const setDrawerOpen = (open: boolean) => setDrawerPath(open ? pathname : null);
  const sidebar = useSidebarLayout();
  const windowWidth = useWindowWidth();
  const largest = largestWidth(windowWidth);
  const width = shownWidth(sidebar.layout, largest);
  const workspace = currentWorkspace(me);

  return (
    <div className={`app${sidebar.dragging ? ' app--dragging' : ''}${drawerOpen ? ' app--drawer' : ''}`}>
      {me.spectator && <SpectatorBanner />}
      <header className="topbar">
        <button
          type="button"
          className="icon-btn topbar__menu"
          aria-expanded={drawerOpen}
          aria-label={drawerOpen ? t('ui.closeMenu') : t('ui.openMenu')}
          onClick={() => setDrawerOpen(!drawerOpen)}
        >
          {drawerOpen ? <X size={18} /> : <Menu size={18} />}
        </button>
        <button
          type="button"
          className="icon-btn topbar__collapse"
          aria-expanded={!sidebar.layout.collapsed}
          aria-label={sidebar.layout.collapsed ? p('Expand sidebar') : p('Collapse sidebar')}
          title={sidebar.layout.collapsed ? p('Expand sidebar') : p('Collapse sidebar')}
          onClick={() => sidebar.setLayout((l) => ({ ...l, collapsed: !l.collapsed }))}
        >
          {sidebar.layout.collapsed ? <PanelLeftOpen size={18} /> : <PanelLeftClose size={18} />}
        </button>
        <Brand to="/" />
        <div className="topbar__search">
          {frameSlots.search?.() ?? (
            <div className="search-box" aria-hidden="true">
              <Search size={15} />
              <span>{t('ui.searchMessagesK')}</span>
            </div>
          )}
        </div>
        <div className="topbar__end">
          {!me.spectator && frameSlots.bell?.()}
          {!me.spectator && <AccountMenu me={me} />}
        </div>
      </header>
      <div className="app__body">
        <div className="rail">
          <WorkspaceRail me={me} />
        </div>
        <div className="sidebar-pane" style={{ width }} data-collapsed={sidebar.layout.collapsed}>
          <aside className="sidebar" aria-label={workspace?.name ?? 'Brindlow'}>
            <div className="sidebar__title">{workspace?.name ?? 'Brindlow'}</div>
            <SidebarNav me={me} />
            <SidebarConversations me={me} />
            {frameSlots.conversations?.({ me })}
          </aside>
          <ResizeHandle api={sidebar} largest={largest} />
        </div>
        {drawerOpen && <div className="scrim" onClick={() => setDrawerOpen(false)} aria-hidden="true" />}
        <main className="main" id="main">
          {!me.spectator && frameSlots.billingBanner?.()}
          <Outlet />
        </main>
        {frameSlots.sidePanels?.()}
      </div>
      {frameSlots.overlays?.()}
      <FileViewer />
      <UpdatePrompt />
    </div>
  );
}
