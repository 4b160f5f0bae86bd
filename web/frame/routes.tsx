import { lazy, Suspense, useSyncExternalStore } from 'react';
import { Navigate, Outlet, Route, Routes, useLocation } from 'react-router-dom';
import { useQuery } from '@tanstack/react-query';
import { authMode } from '@/api/authMode';
import { fileTokens } from '@/api/fileTokens';
import { meQuery } from '@/api/me';
import { decideRoute } from '@/api/routing';
import { AuthShell } from '@/auth/AuthShell';
import { InvitePage } from '@/auth/InvitePage';
import { LoginPage } from '@/auth/LoginPage';
import { isRegistrationOpen } from '@/auth/modes';
import { authConfigQuery, registrationOpenQuery } from '@/auth/queries';
import { ResetPage } from '@/auth/ResetPage';
import { SignupPage } from '@/auth/SignupPage';
import { useIdentityRecovery } from '@/boot/identityRecovery';
import { useT } from '@/i18n';
import { Alert } from '@/ui/Field';
import { ChannelScreen, channelSlots, CreateChannelButton, DmScreen } from '@/conversations/screens';
import { Bell } from '@/conversations/inbox';
import { FilesPage } from '@/conversations/files';
import { SearchBox } from '@/conversations/search';
import { NewTeamPage } from '@/team/NewTeamPage';
import { BillingBanner } from '@/team/billing/BillingBanner';
import { BillingPage } from '@/team/billing/BillingPage';
import { BillingLink } from '@/team/billing/BillingLink';
import { AgentPage } from '@/work/agents/AgentPage';
import { AgentProfileSections } from '@/work/agents/AgentProfileSections';
import { TeamAgentBudget } from '@/work/agents/TeamAgentBudget';
import { BoardPage } from '@/work/board/BoardPage';
import { MembersPage } from '@/team/members/MembersPage';
import {
  BlockedPeopleSection,
  ProfileModeration,
  ReportDialogHost,
  ReportsLink,
  ReportsPage,
} from '@/team/moderation';
import { ProfilePanel, profileSlots } from '@/team/profile/ProfilePanel';
import { SettingsPage, settingsSlots } from '@/team/settings/SettingsPage';
import { TeamEffects } from '@/team/useTeamEffects';
import { BotsPage } from '@/work/bots/BotsPage';
import { GoalsPage } from '@/work/goals/GoalsPage';
import { WorkspacesPage } from '@/work/workspaces/WorkspacesPage';
import { useConversationList } from '@/conversations/list';
import { ApprovalsPage } from '@/work/approvals/ApprovalsPage';
import { NeedsYouPage } from '@/work/needs-you/NeedsYouPage';
import { OrgPage } from '@/work/org/OrgPage';
import { ReportsTo } from '@/work/org/ReportsTo';
import { firstChannel } from './data';
import { Frame, frameSlots } from './Frame';
import { GettingStartedCard } from './GettingStartedCard';
import { NotFoundPage } from './NotFoundPage';
import { sidebarSlots } from './Sidebar';
import { WelcomePage } from './WelcomePage';

/** A screen in a chunk of its own, fetched by whoever opens it first. */
function lazyScreen(load: () => Promise<React.ComponentType>): React.ComponentType {
  const Lazy = lazy(async () => ({ default: await load() }));
  return function LazyScreen() {
    return (
      <Suspense fallback={null}>
        <Lazy />
      </Suspense>
    );
  };
}

// The chart library is only fetched by whoever opens analytics.
const AnalyticsScreen = lazyScreen(
  async () => (await import('@/work/analytics/AnalyticsPage')).AnalyticsPage,
);
// The operator console: most people never open it.
const AdminConsoleScreen = lazyScreen(async () => (await import('@/admin/AdminConsole')).default);
const AutomationScreen = lazyScreen(
  async () => (await import('@/work/automation/AutomationPage')).AutomationPage,
);

/** Screens of other areas register here as they land; a route without one shows the not-found page. */
export const screens: Partial<Record<string, React.ComponentType>> = {
  '/c/:id': ChannelScreen,
  '/d/:memberId': DmScreen,
  '/files': FilesPage,
  '/bots': BotsPage,
  '/workspaces': WorkspacesPage,
  '/board': BoardPage,
  '/goals': GoalsPage,
  '/agents/:id': AgentPage,
  '/members': MembersPage,
  '/settings': SettingsPage,
  '/settings/billing': BillingPage,
  '/approvals': ApprovalsPage,
  '/needs-you': NeedsYouPage,
  '/org': OrgPage,
  '/analytics': AnalyticsScreen,
  '/reports': ReportsPage,
  '/admin': AdminConsoleScreen,
  '/automation': AutomationScreen,
};
sidebarSlots.createChannel = () => <CreateChannelButton />;
channelSlots.aboveTimeline = (props) => <GettingStartedCard {...props} />;
frameSlots.bell = () => <Bell />;
settingsSlots.agentBudget = ({ workspace, admin }) => (
  <TeamAgentBudget teamId={workspace.id} cap={workspace.budgetUsdMonth ?? null} admin={admin} />
);
profileSlots.agentSections = ({ agent, onLeave }) => (
  <AgentProfileSections memberId={agent.memberId} onNavigate={onLeave} />
);
profileSlots.reportsTo = ({ memberId }) => <ReportsTo memberId={memberId} />;
frameSlots.search = () => <SearchBox />;
frameSlots.billingBanner = () => <BillingBanner />;
settingsSlots.billing = ({ workspace }) => <BillingLink teamId={workspace.id} />;
settingsSlots.blockedPeople = ({ me, workspace }) =>
  me.spectator ? null : <BlockedPeopleSection workspaceId={workspace.id} />;
settingsSlots.reports = ({ workspace, admin }) => (admin ? <ReportsLink workspaceId={workspace.id} /> : null);
profileSlots.moderation = (props) => <ProfileModeration {...props} />;
frameSlots.sidePanels = () => (
  <>
    <TeamEffects />
    <ProfilePanel />
    <ReportDialogHost />
  </>
);

const FRAME_SCREENS = [
  '/c/:id',
  '/d/:memberId',
  '/members',
  '/bots',
  '/workspaces',
  '/board',
  '/goals',
  '/files',
  '/org',
  '/agents/:id',
  '/approvals',
  '/needs-you',
  '/analytics',
  '/automation',
  '/settings',
  '/settings/billing',
  '/reports',
];

function Screen({ path }: { path: string }) {
  const Component = screens[path];
  return Component ? <Component /> : <NotFoundPage />;
}

function useRegistrationOpen(enabled: boolean): boolean | null {
  const config = useQuery({ ...authConfigQuery, enabled });
  const registration = useQuery({ ...registrationOpenQuery, enabled });
  if (registration.isPending || (config.isPending && !config.isError)) return null;
  if (registration.isError) return null;
  return isRegistrationOpen(registration.data?.open, config.data);
}

function Loading() {
  const { p } = useT();
  return (
    <div className="busy full" role="status">
      <span className="spinner" aria-hidden="true" />
      <span className="busy__label">{p('loading…')}</span>
    </div>
  );
}

/** The identity could not be read: the session may well be valid, so this is no sign-out. */
function Unreachable({ retry, busy }: { retry: () => void; busy: boolean }) {
  const { t } = useT();
  return (
    <AuthShell>
      <div className="stack">
        <Alert>{t('login.unreachable')}</Alert>
        <button type="button" className="btn btn--primary btn--block" disabled={busy} onClick={retry}>
          {t('ui.tryAgain')}
        </button>
      </div>
    </AuthShell>
  );
}

/** Runs the signed-out and workspace gates before the route table. */
function Gate() {
  const { pathname, search } = useLocation();
  const me = useQuery(meQuery);
  const signedIn = Boolean(me.data);
  const meFailed = me.isError && me.data === undefined;
  useIdentityRecovery(meFailed);
  const registrationOpen = useRegistrationOpen(!signedIn && !me.isPending);
  const settled = useSyncExternalStore(
    (l) => fileTokens.subscribe(l),
    () => fileTokens.settled(),
  );
  const decision = decideRoute({
    path: pathname,
    search,
    meLoading: me.isPending,
    meFailed,
    signedIn,
    hasWorkspace: Boolean(me.data?.workspaceId),
    tokenMode: authMode() === 'token',
    fileTokensSettled: settled,
    registrationOpen,
  });
  if (decision.kind === 'loading') return <Loading />;
  if (decision.kind === 'unreachable') {
    return <Unreachable busy={me.isFetching} retry={() => void me.refetch()} />;
  }
  if (decision.kind === 'redirect') return <Navigate to={decision.to} replace />;
  return <Outlet />;
}

function FrameRoute() {
  const me = useQuery(meQuery).data;
  if (!me) return null;
  return <Frame me={me} />;
}

/**
 * The desktop shell opens its start page, "/index.html"; that address means the root, otherwise a signed-in
 * start would match no route and show an empty window.
 */
function StartPageRedirect() {
  const { search, hash } = useLocation();
  return <Navigate to={{ pathname: '/', search, hash }} replace />;
}

function HomeRedirect() {
  const conversations = useConversationList();
  if (conversations.isPending) return null;
  const channel = firstChannel(conversations.data?.conversations);
  return <Navigate to={channel ? `/c/${channel.id}` : '/welcome'} replace />;
}

const AdminConsole = lazy(async () => {
  const Component = screens['/admin'];
  return { default: Component ?? (() => null) };
});

export function AppRoutes() {
  return (
    <Routes>
      <Route element={<Gate />}>
        <Route path="/signup" element={<SignupPage />} />
        <Route path="/login" element={<LoginPage />} />
        <Route path="/forgot-password" element={<ResetPage />} />
        <Route path="/reset-password" element={<ResetPage />} />
        <Route path="/invite/:token" element={<InvitePage />} />
        <Route path="/new-team" element={<NewTeamPage />} />
        <Route path="/index.html" element={<StartPageRedirect />} />
        {/* Without the console registered, "/admin" is an unknown page of the frame. */}
        {screens['/admin'] && (
          <Route
            path="/admin"
            element={
              <Suspense fallback={<Loading />}>
                <AdminConsole />
              </Suspense>
            }
          />
        )}
        <Route element={<FrameRoute />}>
          <Route path="/" element={<HomeRedirect />} />
          <Route path="/welcome" element={<WelcomePage />} />
          <Route path="/skills" element={<Navigate to="/automation" replace />} />
          <Route path="/platform" element={<Navigate to="/bots" replace />} />
          {FRAME_SCREENS.map((path) => (
            <Route key={path} path={path} element={<Screen path={path} />} />
          ))}
          <Route path="*" element={<NotFoundPage />} />
        </Route>
      </Route>
    </Routes>
  );
}
