// The team's mission, which every agent in it inherits; admins edit it, everyone reads it.
import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { memberError } from '@/api/errors';
import type { MeWorkspace } from '@/api/me';
import { queryKeys } from '@/api/queryKeys';
import { api, isApiError } from '@/api/request';
import { useT } from '@/i18n';
import { Alert } from '@/ui/Field';

const MISSION_MAX = 2000;

export function MissionSection({ workspace, admin }: { workspace: MeWorkspace; admin: boolean }) {
  const { t, p } = useT();
  const client = useQueryClient();
  const stored = workspace.mission ?? '';
  const [text, setText] = useState(stored);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [savedText, setSavedText] = useState<string | null>(null);
  // Another team, or a mission saved elsewhere, starts the editor over.
  const source = `${workspace.id}\n${stored}`;
  const [shownSource, setShownSource] = useState(source);
  if (shownSource !== source) {
    setShownSource(source);
    setText(stored);
  }

  const save = async () => {
    setBusy(true);
    setError(null);
    try {
      await api.patch(`/workspaces/${workspace.id}`, { mission: text });
      setSavedText(text.trim());
      await client.invalidateQueries({ queryKey: queryKeys.me() });
    } catch (err) {
      setError(memberError(isApiError(err) ? err.message : 'http_0'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="team-section stack stack--tight" aria-labelledby="settings-mission">
      <h2 id="settings-mission">{t('ui.workspaceMission')}</h2>
      <p className="small">
        {t('ui.inheritedByEveryAgentIn')} <strong>{workspace.name}</strong>
        {t('ui.tellThemWhatYouBuildWhoTheProductServesAndAnyNameDisambiguationsTheyShouldK')}
      </p>
      <textarea
        className="input"
        rows={5}
        maxLength={MISSION_MAX}
        value={text}
        readOnly={!admin}
        aria-labelledby="settings-mission"
        placeholder={
          admin
            ? p(
                'For example: We build booking software for small clinics. Our users are receptionists, not IT staff; “the desk” means our front-desk app.',
              )
            : p('Only workspace admins can edit the mission.')
        }
        onChange={(e) => setText(e.target.value)}
      />
      <span className="muted small">
        {text.length}/{MISSION_MAX}
      </span>
      {admin && (
        <>
          <Alert>{error}</Alert>
          {savedText !== null && savedText === text.trim() && <Alert tone="ok">{t('ui.saved')}</Alert>}
          <div>
            <button
              type="button"
              className="btn btn--primary"
              disabled={busy || text === stored}
              onClick={() => void save()}
            >
              {busy ? t('ui.saving') : t('ui.saveMission')}
            </button>
          </div>
        </>
      )}
    </section>
  );
}
