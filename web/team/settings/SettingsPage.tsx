// The settings page: one's own account first, then the current team's sections, then the app's.
import type { ReactNode } from 'react';
import { Settings } from 'lucide-react';
import { buildSettings } from '@/api/buildSettings';
import { currentWorkspace, useMe, type Me, type MeWorkspace } from '@/api/me';
import { useT } from '@/i18n';
import { LanguagePicker } from '@/i18n/LanguagePicker';
import { UsageToggle } from '@/telemetry/UsageToggle';
import { DeleteAccountSection } from './DeleteAccountSection';
import { MembersAccessSection } from './MembersAccessSection';
import { MissionSection } from './MissionSection';
import { ProfileSection } from './ProfileSection';
import { ThemeSection } from './ThemeSection';
import '../team.css';
import { LearnButton } from '@/work/automation/LearnButton';

export interface TeamSectionProps {
  me: Me;
  workspace: MeWorkspace;
  admin: boolean;
}

/**
 * Team sections other areas add to the page, drawn in this order between the mission and members and
 * access (`agentBudget`) and after it (`blockedPeople`, `reports`). Each decides for itself whom it shows to.
 */
export const settingsSlots: {
  agentBudget?: (props: TeamSectionProps) => ReactNode;
  billing?: (props: TeamSectionProps) => ReactNode;
  blockedPeople?: (props: TeamSectionProps) => ReactNode;
  reports?: (props: TeamSectionProps) => ReactNode;
} = {};

export function SettingsPage() {
  const { t } = useT();
  const me = useMe();
  const workspace = currentWorkspace(me);
  const admin = workspace?.role === 'admin' && !me?.spectator;
  const team = me && workspace ? { me, workspace, admin } : null;
  const mailbox = buildSettings.helpMailbox;
  return (
    <section className="team-page team-settings" aria-labelledby="settings-title">
      <header className="team-page__header">
        <h1 id="settings-title">
          <Settings size={20} aria-hidden="true" /> {t('ui.settings')}
        </h1>
        <LearnButton page="settings" />
      </header>
      <p className="muted">{t('ui.profileWorkspaceAndNotificationPreferences')}</p>
      <section className="team-section">
        <LanguagePicker hint />
      </section>
      {me && !me.spectator && <ProfileSection user={me.user} />}
      {me && !me.spectator && <DeleteAccountSection />}
      {team && <MissionSection workspace={team.workspace} admin={team.admin} />}
      {team && settingsSlots.agentBudget?.(team)}
      {team && settingsSlots.billing?.(team)}
      {team && team.admin && <MembersAccessSection me={team.me} workspace={team.workspace} />}
      {team && settingsSlots.blockedPeople?.(team)}
      {team && settingsSlots.reports?.(team)}
      <section className="team-section stack stack--tight" aria-labelledby="settings-notifications">
        <h2 id="settings-notifications">{t('ui.notifications')}</h2>
        <p className="small muted">
          {t('ui.inAppNotificationsAreLiveSeeTheBellInTheTopBarBrowserPushAndEmailDigestsAre')}
        </p>
      </section>
      <ThemeSection />
      <section className="team-section stack stack--tight" aria-labelledby="settings-usage">
        <h2 id="settings-usage">{t('ui.usageStatistics')}</h2>
        <UsageToggle />
      </section>
      <section className="team-section stack stack--tight" aria-labelledby="settings-help">
        <h2 id="settings-help">{t('ui.help')}</h2>
        <p className="small muted">{t('ui.foundABugOrHaveAQuestionEmailUsAndWeLlGetBackToYou')}</p>
        <a href={`mailto:${mailbox}?subject=Brindlow%20feedback`}>Email {mailbox}</a>
      </section>
    </section>
  );
}
