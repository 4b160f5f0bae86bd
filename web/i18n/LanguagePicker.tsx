import { useId, useSyncExternalStore } from 'react';
import { Globe } from 'lucide-react';
import { useQueryClient } from '@tanstack/react-query';
import { LOCALES, localeLabel, type Preference } from './locales';
import { getPreference, getSystemLocale, subscribe } from './state';
import { useT } from './useLocale';
import { chooseLanguage } from './sync';
import { pushLanguageToServer } from './serverLanguage';

interface Props {
  compact?: boolean;
  hint?: boolean;
}

/** The display-language select; its value is the preference, not the effective locale. */
export function LanguagePicker({ compact = false, hint = false }: Props) {
  const { t } = useT();
  const id = useId();
  const client = useQueryClient();
  const preference = useSyncExternalStore(subscribe, getPreference, getPreference);
  const systemLabel = localeLabel(getSystemLocale());
  const systemOption = compact
    ? `${systemLabel} · ${t('ui.systemDefault')}`
    : `${t('ui.systemDefault')} (${systemLabel})`;

  const select = (
    <select
      id={id}
      className="select"
      value={preference}
      onChange={(e) => void chooseLanguage(e.target.value as Preference, pushLanguageToServer(client))}
    >
      <option value="system">{systemOption}</option>
      {LOCALES.map((l) => (
        <option key={l.code} value={l.code} lang={l.code}>
          {l.label}
        </option>
      ))}
    </select>
  );

  if (compact) {
    return (
      <span className="lang-picker">
        <Globe size={16} aria-hidden="true" />
        <label htmlFor={id} className="sr-only">
          {t('ui.language')}
        </label>
        {select}
      </span>
    );
  }
  return (
    <div className="field">
      <label htmlFor={id} className="field__label">
        {t('ui.language')}
      </label>
      {select}
      {hint && <p className="muted small">{t('ui.chooseYourDisplayLanguageThisIsSavedOnThisDevice')}</p>}
    </div>
  );
}
