// The two Markdown readers: one that renders bodies, and a plainer one that only lists link targets for
// previews (typographic quotes would change nothing there but cost time).
import MarkdownIt, { type MarkdownIt as MarkdownReader, type Token } from 'markdown-it';

function withOutsideLinks(md: MarkdownReader): MarkdownReader {
  // Every link leaves the app in a new window that cannot reach back to this page or learn where it came from.
  md.renderer.rules.link_open = (tokens, idx, options, _env, self) => {
    tokens[idx]!.attrSet('target', '_blank');
    tokens[idx]!.attrSet('rel', 'noopener noreferrer');
    return self.renderToken(tokens, idx, options);
  };
  return md;
}

// Domain-like text ("example.com") and e-mail addresses become links; a bare IP address does not. A link
// written without a scheme is an https link: the desktop app opens only https addresses in the browser.
function bareLinks(md: MarkdownReader): MarkdownReader {
  md.linkify.set({ fuzzyLink: true, fuzzyEmail: true, fuzzyIP: false });
  md.core.ruler.after('linkify', 'bare_links_https', (state) => {
    for (const block of state.tokens) {
      const children = block.children ?? [];
      children.forEach((token, i) => {
        if (token.type !== 'link_open' || token.markup !== 'linkify') return;
        const href = String(token.attrGet('href') ?? '');
        const text = children[i + 1]?.content ?? '';
        if (href.startsWith('http://') && !/^http:\/\//i.test(text)) {
          token.attrSet('href', `https://${href.slice('http://'.length)}`);
        }
      });
    }
  });
  return md;
}

// The default preset is CommonMark with tables and strikethrough, raw HTML shown as text, nesting limit
// 100, and links to script, file and non-image data URLs refused.
const bodyReader = withOutsideLinks(
  bareLinks(new MarkdownIt({ linkify: true, typographer: true, breaks: true })),
);
const linkReader = bareLinks(new MarkdownIt({ linkify: true, typographer: false, breaks: true }));

export function markdownToHtml(bodyMd: string): string {
  return bodyReader.render(bodyMd);
}

/** Link targets of a body in order of appearance, as the body renderer would make them. */
export function linkTargets(bodyMd: string): string[] {
  const targets: string[] = [];
  const visit = (tokens: Token[]) => {
    for (const token of tokens) {
      if (token.type === 'link_open') {
        const href = token.attrGet('href');
        if (typeof href === 'string' && href) targets.push(href);
      }
      if (token.children) visit(token.children);
    }
  };
  visit(linkReader.parse(bodyMd, {}));
  return targets;
}
