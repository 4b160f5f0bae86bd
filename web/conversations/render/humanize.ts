// Agent-written titles and briefs shown as plain text: internal ids, sandbox paths and local addresses
// mean nothing to a reader, so they become plain words or disappear.
import { translatePhrase } from '@/i18n';

export function humanizeInternalRefs(text: string): string {
  if (!text) return '';
  const id = (prefix: string, min: number) =>
    new RegExp(`(?<![\\w])${prefix}[a-z0-9]{${min},28}(?![\\w])`, 'g');
  return (
    text
      .replace(id('task_', 12), translatePhrase('this card'))
      .replace(id('ap_', 12), translatePhrase('an approval'))
      .replace(id('goal_', 12), translatePhrase('this goal'))
      .replace(id('art_', 12), translatePhrase('the attached file'))
      .replace(id('m_', 16), translatePhrase('an earlier message'))
      .replace(/(?<![\w])([0-9a-f]{8})[0-9a-f]{24,56}(?![\w])/g, '$1…')
      .replace(
        /(^|[\s(["'`<])(\/(?:opt\/data|workspace|tmp)(?:\/[^\s)\]"'`<>]*)*)/g,
        (_m, lead: string, path: string) => {
          const last = path.split('/').filter(Boolean).pop() ?? '';
          return lead + (['workspace', 'tmp', 'data'].includes(last) ? '' : last);
        },
      )
      .replace(
        /(?<![\w.-])(?:https?:\/\/)?(?:localhost|127\.0\.0\.1|0\.0\.0\.0)(?::\d+)?(?:\/[^\s)\]"'`<>]*)?/gi,
        translatePhrase('the server'),
      )
      .replace(/[ \t\r\n]+(?:on|at|via)\s+port\s+\d{2,5}(?!\d)/gi, '')
      .replace(/(^|[\s(])::?\d{2,5}(?!\d)/g, '$1')
      // Empty brackets go before spaces are collapsed, so removing them leaves no double space behind.
      .replace(/\(\s*\)/g, '')
      .replace(/[ \t]{2,}/g, ' ')
      .replace(/[ \t]+([,.;:!?])/g, '$1')
      .replace(/(?:\r?\n){3,}/g, '\n\n')
      .trim()
  );
}
