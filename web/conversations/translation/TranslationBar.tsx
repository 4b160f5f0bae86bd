// The bar under a translated message: what it was translated to, or why it could not be.
import { localeLabel, isLocale, useT } from '@/i18n';
import { CreditBox } from '@/team/billing';
import type { TranslationState } from './useMessageTranslation';

export function TranslationBar({
  state,
  onShowOriginal,
  onRetry,
}: {
  state: TranslationState;
  onShowOriginal(): void;
  onRetry(): void;
}) {
  const { t, p } = useT();
  switch (state.kind) {
    case 'hidden':
      return null;
    case 'loading':
      return (
        <div className="translation-bar" role="status">
          {t('ui.translating')}
        </div>
      );
    case 'shown': {
      if (state.translation.same) {
        return (
          <div className="translation-bar" role="status">
            {t('ui.alreadyYourLanguage')}{' '}
            <button type="button" className="btn--link" onClick={onShowOriginal}>
              {p('Close')}
            </button>
          </div>
        );
      }
      const language = isLocale(state.target) ? localeLabel(state.target) : state.target;
      return (
        <div className="translation-bar" role="status">
          {t('ui.translatedTo', { language })}{' '}
          <button type="button" className="btn--link" onClick={onShowOriginal}>
            {t('ui.showOriginal')}
          </button>
        </div>
      );
    }
    case 'error':
      if (state.reason === 'unavailable') {
        return (
          <div className="translation-bar translation-error" role="status">
            {t('ui.translationUnavailable')}
          </div>
        );
      }
      return (
        <>
          <div className="translation-bar translation-error" role="status">
            {state.reason === 'credit' ? t('ui.translationCredit') : t('ui.translationFailed')}{' '}
            <button type="button" className="btn--link" onClick={onRetry}>
              {t('ui.translate')}
            </button>
          </div>
          {state.reason === 'credit' && <CreditBox />}
        </>
      );
  }
}
