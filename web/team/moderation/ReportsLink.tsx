// The settings page's way to the report queue, for the team's admins where moderation is there.
import { Link } from 'react-router-dom';
import { useT } from '@/i18n';
import { moderationAvailable, useBlocks } from './queries';

export function ReportsLink({ workspaceId }: { workspaceId: string }) {
  const { t } = useT();
  const blocks = useBlocks(workspaceId);
  if (!moderationAvailable(blocks)) return null;
  return (
    <section className="team-section stack stack--tight" aria-labelledby="settings-reports">
      <h2 id="settings-reports">{t('ui.reports')}</h2>
      <p className="small muted">{t('ui.whatPeopleInThisTeamReportedMessagesAndProfiles')}</p>
      <Link to="/reports">{t('ui.reviewReports')}</Link>
    </section>
  );
}
