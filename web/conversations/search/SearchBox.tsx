import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { useQuery } from '@tanstack/react-query';
import { useNavigate } from 'react-router-dom';
import { Hash, MessageSquare, Search } from 'lucide-react';
import { meQuery } from '@/api/me';
import { api } from '@/api/request';
import { formatDate, useT } from '@/i18n';
import {
  DEBOUNCE_MS,
  matchPath,
  MIN_QUERY,
  SearchCache,
  splitExcerpt,
  type SearchMatch,
} from './searchRules';
import './search.css';

/** The excerpt as text nodes: whatever markup the message holds is shown, never interpreted. */
export function Excerpt({ text }: { text: string }) {
  return (
    <span className="search-result__excerpt" dir="auto">
      {splitExcerpt(text).map((part, i) => (part.hit ? <mark key={i}>{part.text}</mark> : part.text))}
    </span>
  );
}

function isSearchShortcut(e: globalThis.KeyboardEvent) {
  return (e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 'k';
}

/** The top bar's message search; its cache and results belong to the signed-in account and workspace. */
export function SearchBox() {
  const { t, p } = useT();
  const navigate = useNavigate();
  const me = useQuery(meQuery).data ?? null;
  const scope = me ? `${me.user.id}|${me.workspaceId ?? ''}` : '';
  const listId = useId();

  const [query, setQuery] = useState('');
  const [matches, setMatches] = useState<SearchMatch[]>([]);
  const [answered, setAnswered] = useState<string | null>(null);
  const [selected, setSelected] = useState(0);
  const [loading, setLoading] = useState(false);
  const [focused, setFocused] = useState(false);

  const inputRef = useRef<HTMLInputElement>(null);
  const cacheRef = useRef(new SearchCache());
  const inflight = useRef<AbortController | null>(null);
  const debounce = useRef<ReturnType<typeof setTimeout> | null>(null);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // Where focus was before search took it, so Escape hands it back there.
  const cameFrom = useRef<HTMLElement | null>(null);

  const stop = () => {
    if (debounce.current) clearTimeout(debounce.current);
    debounce.current = null;
    inflight.current?.abort();
    inflight.current = null;
    setLoading(false);
  };

  // Another account or workspace: the previous results must not linger, nor a request still running.
  const [shownScope, setShownScope] = useState(scope);
  if (shownScope !== scope) {
    setShownScope(scope);
    setMatches([]);
    setAnswered(null);
    setLoading(false);
  }
  useEffect(
    () => () => {
      if (debounce.current) clearTimeout(debounce.current);
      debounce.current = null;
      inflight.current?.abort();
      inflight.current = null;
    },
    [scope],
  );

  useEffect(
    () => () => {
      if (blurTimer.current) clearTimeout(blurTimer.current);
    },
    [],
  );

  // The composer keeps Ctrl/⌘+K for its link action; everywhere else it focuses search.
  useEffect(() => {
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (!isSearchShortcut(e) || e.defaultPrevented) return;
      if (e.target instanceof Element && e.target.closest('.composer')) return;
      e.preventDefault();
      inputRef.current?.focus();
      inputRef.current?.select();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const change = (value: string) => {
    setQuery(value);
    const q = value.trim();
    if (q.length < MIN_QUERY) {
      stop();
      setMatches([]);
      setAnswered(null);
      return;
    }
    const cached = cacheRef.current.get(scope, q);
    if (cached) {
      stop();
      setMatches(cached);
      setSelected(0);
      setAnswered(q);
      return;
    }
    if (debounce.current) clearTimeout(debounce.current);
    setLoading(true);
    const requestScope = scope;
    debounce.current = setTimeout(() => {
      debounce.current = null;
      inflight.current?.abort();
      const controller = new AbortController();
      inflight.current = controller;
      api
        .get<{ matches: SearchMatch[] }>(`/search?q=${encodeURIComponent(q)}&limit=12`, controller.signal)
        .then((body) => {
          const found = Array.isArray(body.matches) ? body.matches : [];
          cacheRef.current.set(requestScope, q, found);
          if (controller.signal.aborted) return;
          setMatches(found);
          setSelected(0);
          setAnswered(q);
        })
        // Aborts are expected; other failures keep the previous results on screen.
        .catch(() => undefined)
        .finally(() => {
          if (inflight.current === controller) {
            inflight.current = null;
            setLoading(false);
          }
        });
    }, DEBOUNCE_MS);
  };

  const open = (match: SearchMatch | undefined) => {
    if (!match) return;
    const path = matchPath(match, me?.memberId ?? null);
    if (!path) return;
    inputRef.current?.blur();
    setFocused(false);
    stop();
    setQuery('');
    setMatches([]);
    setAnswered(null);
    void navigate(path);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Escape') {
      setFocused(false);
      const back = cameFrom.current;
      cameFrom.current = null;
      if (back?.isConnected) back.focus();
      else inputRef.current?.blur();
    } else if (matches.length > 0 && (e.key === 'ArrowDown' || e.key === 'ArrowUp')) {
      e.preventDefault();
      const step = e.key === 'ArrowDown' ? 1 : -1;
      setSelected((s) => (s + step + matches.length) % matches.length);
    } else if (e.key === 'Enter' && matches.length > 0) {
      e.preventDefault();
      open(matches[selected]);
    }
  };

  const trimmed = query.trim();
  // A short query opens the list too, so the user learns why nothing is searched yet.
  const showList = focused && (trimmed.length > 0 || matches.length > 0);
  const optionId = (i: number) => `${listId}-opt-${i}`;

  return (
    <div className="search-box search-box--live">
      <Search size={15} aria-hidden="true" />
      <input
        ref={inputRef}
        type="search"
        role="combobox"
        aria-label={t('ui.searchMessagesK')}
        placeholder={t('ui.searchMessagesK')}
        aria-expanded={showList}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={showList && matches.length > 0 ? optionId(selected) : undefined}
        aria-busy={loading}
        value={query}
        onChange={(e) => change(e.target.value)}
        onKeyDown={onKeyDown}
        onFocus={(e) => {
          if (blurTimer.current) clearTimeout(blurTimer.current);
          if (e.relatedTarget instanceof HTMLElement) cameFrom.current = e.relatedTarget;
          setFocused(true);
        }}
        // A short delay lets a click on a result land before the list closes.
        onBlur={() => {
          blurTimer.current = setTimeout(() => setFocused(false), 150);
        }}
      />
      {loading && <span className="search-box__loading" aria-hidden="true" />}
      {showList && (
        <div className="search-results" data-testid="search-results">
          {trimmed.length < MIN_QUERY ? (
            <p className="search-results__note">
              {p('Type at least {count} characters…', { count: MIN_QUERY })}
            </p>
          ) : !loading && answered === trimmed && matches.length === 0 ? (
            <p className="search-results__note">{p('No matches for “{query}”.', { query: trimmed })}</p>
          ) : null}
          <ul id={listId} role="listbox" aria-label={t('ui.searchMessagesK')}>
            {matches.map((m, i) => (
              <li
                key={m.id}
                id={optionId(i)}
                role="option"
                aria-selected={i === selected}
                className={i === selected ? 'search-result search-result--selected' : 'search-result'}
                onMouseEnter={() => setSelected(i)}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => open(m)}
              >
                <span className="search-result__head">
                  {m.conversation?.kind === 'dm' ? (
                    <MessageSquare size={14} aria-hidden="true" />
                  ) : (
                    <Hash size={14} aria-hidden="true" />
                  )}
                  <span className="search-result__where">
                    {!m.conversation
                      ? '—'
                      : m.conversation.kind === 'dm'
                        ? p('Direct message')
                        : `#${m.conversation.name || '…'}`}
                  </span>
                  <span className="search-result__author">
                    {m.author?.name || p('unknown')}
                    {m.author?.handle ? ` @${m.author.handle}` : ''}
                  </span>
                  <span className="search-result__date">
                    {formatDate(m.ts, { month: 'short', day: 'numeric' })}
                  </span>
                </span>
                <Excerpt text={m.bodyMd} />
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}
