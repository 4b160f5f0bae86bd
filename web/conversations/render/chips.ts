// Internal ids that agents write into bodies ("task_…", "ap_…", a commit hash) become small chips that
// say what they point at instead of showing an opaque token.
import { translatePhrase } from '@/i18n';

export const ID_PATTERN =
  /(?<![\w])(task_[a-z0-9]{12,28}|ap_[a-z0-9]{12,28}|goal_[a-z0-9]{12,28}|art_[a-z0-9]{12,28}|m_[a-z0-9]{16,28}|[0-9a-f]{32,64})(?![\w])/g;

const WHOLE_ID = new RegExp(`^${ID_PATTERN.source}$`);

export function isWholeId(text: string): boolean {
  return WHOLE_ID.test(text);
}

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function shortTitle(title: string): string {
  const chars = [...title];
  return chars.length > 60 ? `${chars.slice(0, 57).join('')}…` : title;
}

/** The chip HTML for one id. Links carry no target: they are followed inside the app. */
export function chipHtml(id: string, taskTitle?: (id: string) => string | null | undefined): string {
  if (id.startsWith('task_')) {
    const title = taskTitle?.(id);
    const text = title ? shortTitle(title) : translatePhrase('task card');
    return `<a class="idchip task" href="/board?task=${id}" title="${escapeHtml(translatePhrase('Open card'))}">◇ ${escapeHtml(text)}</a>`;
  }
  if (id.startsWith('ap_')) {
    return `<a class="idchip approval" href="/approvals" title="${escapeHtml(translatePhrase('Open approvals'))}">✓ ${escapeHtml(translatePhrase('approval'))}</a>`;
  }
  if (id.startsWith('goal_')) {
    return `<a class="idchip goal" href="/goals" title="${escapeHtml(translatePhrase('Open goals'))}">◎ ${escapeHtml(translatePhrase('goal'))}</a>`;
  }
  if (id.startsWith('art_')) return `<span class="idchip">▤ ${escapeHtml(translatePhrase('file'))}</span>`;
  if (id.startsWith('m_')) return `<span class="idchip">▸ ${escapeHtml(translatePhrase('message'))}</span>`;
  return `<code class="hash" title="${id}">${id.slice(0, 8)}…</code>`;
}

export function replaceIds(text: string, taskTitle?: (id: string) => string | null | undefined): string {
  return text.replace(ID_PATTERN, (id) => chipHtml(id, taskTitle));
}
