// Light, dark, or following the system; every control showing the choice follows the window event.
import { useEffect, useState } from 'react';
import { useT } from '@/i18n';
import { chooseTheme, readThemeChoice, THEME_EVENT, type ThemeChoice } from '@/ui/theme';

export function ThemeSection() {
  const { t } = useT();
  const [choice, setChoice] = useState<ThemeChoice>(readThemeChoice);
  useEffect(() => {
    const follow = () => setChoice(readThemeChoice());
    window.addEventListener(THEME_EVENT, follow);
    return () => window.removeEventListener(THEME_EVENT, follow);
  }, []);
  const options: [ThemeChoice, string][] = [
    ['system', t('ui.auto')],
    ['light', t('ui.light')],
    ['dark', t('ui.dark')],
  ];
  return (
    <section className="team-section stack stack--tight" aria-labelledby="settings-theme">
      <h2 id="settings-theme">{t('ui.theme')}</h2>
      <p className="small muted">{t('ui.chooseYourAppearanceDefaultsToYourSystemSetting')}</p>
      <div className="team-row__buttons" role="radiogroup" aria-labelledby="settings-theme">
        {options.map(([value, label]) => (
          <label key={value} className="checkbox">
            <input
              type="radio"
              name="theme"
              value={value}
              checked={choice === value}
              onChange={() => chooseTheme(value)}
            />
            {label}
          </label>
        ))}
      </div>
    </section>
  );
}
