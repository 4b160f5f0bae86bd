// One's own profile photo: add, change or remove it. Compact in the profile panel (the avatar is the button).
import { useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { Pencil } from 'lucide-react';
import { mediaUrl } from '@/api/media';
import { useMe, type MeUser } from '@/api/me';
import { api, isApiError } from '@/api/request';
import { useT } from '@/i18n';
import { Alert } from '@/ui/Field';
import { acceptablePhoto, applyUserAnswer } from './accountCache';
import { PhotoCropDialog } from './PhotoCropDialog';
import { profileErrorKey } from './profileErrors';

export function PhotoControl({ compact = false }: { compact?: boolean }) {
  const { t } = useT();
  const me = useMe();
  const client = useQueryClient();
  const input = useRef<HTMLInputElement>(null);
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [cropping, setCropping] = useState<File | null>(null);
  if (!me) return null;
  const user = me.user;
  const photo = user.avatarUrl;

  const run = async (action: () => Promise<{ user: MeUser }>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      applyUserAnswer(client, (await action()).user);
    } catch (e) {
      setError(t(profileErrorKey(isApiError(e) ? e.message : ''), { max: 100 }));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const picked = async (file: File | undefined) => {
    // Cleared after each pick, so that choosing the same file again still reports a change.
    if (input.current) input.current.value = '';
    if (!file) return;
    if (!(await acceptablePhoto(file))) {
      setError(t('profile.err.invalid_avatar'));
      return;
    }
    setError(null);
    setCropping(file);
  };

  const cropped = (square: Blob) => {
    setCropping(null);
    const upload = new File([square], 'photo.png', { type: 'image/png' });
    void run(() => api.upload<{ user: MeUser }>('/users/me/avatar', upload));
  };

  const picture = photo ? <img src={mediaUrl(photo)} alt="" /> : (user.name || '?').slice(0, 1).toUpperCase();
  const fileInput = (
    <input
      ref={input}
      type="file"
      className="sr-only"
      accept="image/png,image/jpeg,image/webp,image/gif"
      aria-label={t('ui.profilePhotoFile')}
      tabIndex={-1}
      onChange={(e) => void picked(e.target.files?.[0])}
    />
  );
  const cropDialog = cropping && (
    <PhotoCropDialog file={cropping} onCancel={() => setCropping(null)} onCropped={cropped} />
  );

  if (compact)
    return (
      <span className="team-photo team-photo--compact">
        <button
          type="button"
          className="avatar avatar-lg"
          disabled={busy}
          aria-label={photo ? t('ui.profileChangePhoto') : t('ui.profileAddPhoto')}
          onClick={() => input.current?.click()}
        >
          {picture}
          <span className="team-photo__badge" aria-hidden="true">
            <Pencil size={10} />
          </span>
        </button>
        {fileInput}
        {cropDialog}
        <Alert>{error}</Alert>
      </span>
    );

  return (
    <div className="team-photo">
      <span className="avatar avatar-lg" aria-hidden="true">
        {picture}
      </span>
      <div className="stack stack--tight">
        <div className="team-row__buttons">
          <button type="button" className="btn" disabled={busy} onClick={() => input.current?.click()}>
            {photo ? t('ui.profileChangePhoto') : t('ui.profileAddPhoto')}
          </button>
          {photo && (
            <button
              type="button"
              className="btn btn--ghost"
              disabled={busy}
              onClick={() => void run(() => api.del('/users/me/avatar'))}
            >
              {t('ui.profileRemovePhoto')}
            </button>
          )}
        </div>
        <p className="muted small">{t('ui.profilePhotoHint')}</p>
        {fileInput}
        {cropDialog}
        <Alert>{error}</Alert>
      </div>
    </div>
  );
}
