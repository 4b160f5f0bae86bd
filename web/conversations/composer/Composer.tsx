// The box under a timeline where a message is written: Markdown typed literally, a small toolbar and
// shortcuts, @-mention suggestions, attachments, a draft kept per conversation or thread, and a send that
// a retry can never duplicate.
import {
  useEffect,
  useId,
  useImperativeHandle,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ClipboardEvent,
  type KeyboardEvent,
  type ReactNode,
  type Ref,
} from 'react';
import { useQuery } from '@tanstack/react-query';
import { Link as RouterLink } from 'react-router-dom';
import { AtSign, Bold, Code, Italic, Link, List, Paperclip, Send, Smile } from 'lucide-react';
import { isAbort, isApiError, upload as uploadFile } from '@/api/request';
import { meQuery } from '@/api/me';
import { authConfigQuery } from '@/auth/queries';
import { formatAttachmentSize, shortcodeMatches, useShortcodes } from '@/conversations/render';
import { useT } from '@/i18n';
import { useUiStore } from '@/realtime/uiStore';
import { useMenu } from '@/ui/useMenu';
import { AttachmentChips } from './AttachmentChips';
import { newClientMessageId } from './clientMessageId';
import { DraftStore, DraftWriter } from './draftStore';
import { useRefuseStrayDrops } from './FileDrop';
import { applyFormat, insertText, type FormatAction, type TextEdit } from './formatting';
import { composerKeyAction, moveSelection } from './keys';
import {
  applyMention,
  detectMention,
  mentionCandidates,
  selectedMentionIndex,
  type MentionCandidate,
  type MentionQuery,
} from './mentions';
import { MentionMenu } from './MentionMenu';
import { ShortcodeMenu, type ShortcodeCandidate } from './ShortcodeMenu';
import { applyShortcode, detectShortcode, type ShortcodeQuery } from './shortcodeQuery';
import {
  finishedAttachments,
  partitionBySize,
  pastedFiles,
  sendBlocker,
  type PendingUpload,
  type UploadFailure,
} from './uploads';
import { appendToDraft } from './prefill';
import './composer.css';
import { heldAsNotSent, type Attachment } from '@/conversations/messages';

/** What a screen holding the composer can ask of it: files dropped on the screen are attached here. */
export interface ComposerHandle {
  addFiles(files: readonly File[]): void;
}

export interface ComposerPrefill {
  text: string;
  /** A new nonce applies the prefill; the same one is applied once. */
  nonce: number | string;
  append?: boolean;
  /** What joins an appended text to a non-empty draft; a space unless given. */
  separator?: string;
}

export interface ComposerProps {
  placeholder: string;
  /**
   * Resolves when the message is accepted. A rejection whose message is not kept as "not sent"
   * (`heldAsNotSent`) puts the text and attachments back in the box.
   */
  onSend(bodyMd: string, attachments: Attachment[], clientMessageId: string): Promise<unknown>;
  conversationId: string;
  /** Where the draft is kept; the conversation id unless given ("thread:" + root id in a thread). */
  draftScope?: string;
  onTyping?(): void;
  hideHint?: boolean;
  prefill?: ComposerPrefill | null;
  ref?: Ref<ComposerHandle>;
}

export const EMOJI_CHOICES = [
  '👍',
  '❤️',
  '😂',
  '🎉',
  '🔥',
  '🙏',
  '✅',
  '👀',
  '🚀',
  '🍜',
  '😊',
  '😢',
  '🤔',
  '💯',
  '👋',
  '🙌',
] as const;
/** Receivers keep a typing mark for 4.5 s, so one signal every 3 s keeps it alive without a post per key. */
const TYPING_SIGNAL_MS = 3000;
function typingSignalDue(last: { current: number }): boolean {
  const now = Date.now();
  if (now - last.current < TYPING_SIGNAL_MS) return false;
  last.current = now;
  return true;
}

type UploadNotice =
  | null
  | { kind: 'storage_quota_exceeded' }
  | { kind: 'upload_failed' }
  | { kind: 'too_large'; names: string[]; limitBytes: number };

let nextUploadId = 0;

export function Composer(props: ComposerProps) {
  const me = useQuery(meQuery).data ?? null;
  if (me?.spectator) return <SpectatorLine />;
  return <ComposerBox {...props} />;
}

function SpectatorLine() {
  const { t } = useT();
  return (
    <div className="composer-spectator">
      {t('ui.youReWatchingALiveWorkspaceEveryMessageHereIsRealAgentWork')}{' '}
      <RouterLink to="/signup">{t('ui.getBrindlow2')}</RouterLink>
    </div>
  );
}

function ComposerBox({
  placeholder,
  onSend,
  conversationId,
  draftScope,
  onTyping,
  hideHint,
  prefill,
  ref,
}: ComposerProps) {
  const { t, p } = useT();
  const scope = draftScope ?? conversationId;
  const box = useRef<HTMLTextAreaElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const menuId = useId();
  const scopeRef = useRef(scope);
  const lastTyping = useRef(0);
  const pendingSelection = useRef<{ start: number; end: number } | null>(null);

  const [text, setText] = useState(() => DraftStore.read(scope));
  const [uploads, setUploads] = useState<PendingUpload[]>([]);
  const [uploadNotice, setUploadNotice] = useState<UploadNotice>(null);
  // Uploads in flight, so that cancelling, leaving the conversation or closing the composer stops them.
  const inFlight = useRef(new Map<string, AbortController>());
  const uploadLimitBytes = useQuery(authConfigQuery).data?.uploadLimitBytes;
  useRefuseStrayDrops();
  const [query, setQuery] = useState<MentionQuery | null>(null);
  // The selection follows the offered rows: whenever they change it returns to the member picked last.
  const [selection, setSelection] = useState<{ rows: MentionCandidate[] | null; index: number }>({
    rows: null,
    index: 0,
  });
  const [lastPicked, setLastPicked] = useState<string | null>(null);
  // The ":ro" being typed and the emoji offered for it; the selection returns to the first row on new rows.
  const [shortcodeQuery, setShortcodeQuery] = useState<ShortcodeQuery | null>(null);
  const [shortcodeSelection, setShortcodeSelection] = useState<{
    rows: ShortcodeCandidate[] | null;
    index: number;
  }>({ rows: null, index: 0 });
  const shortcodes = useShortcodes(shortcodeQuery !== null);
  // The emoji menu: focus moves into it, arrow keys walk it and Escape hands focus back.
  const {
    open: emojiOpen,
    close: closeEmoji,
    root: emojiRoot,
    trigger: emojiTrigger,
    menu: emojiMenu,
  } = useMenu();
  const directory = useUiStore((s) => s.directory);

  // Typing is written out in batches; whatever is still held goes to storage when the composer closes.
  useEffect(() => {
    DraftWriter.start();
    return () => DraftWriter.flush();
  }, []);

  const stopUploads = () => {
    for (const controller of inFlight.current.values()) controller.abort();
    inFlight.current.clear();
  };

  // Another conversation or thread: the old text was stored on every change, so only load the new one.
  useLayoutEffect(() => {
    if (scopeRef.current === scope) return;
    scopeRef.current = scope;
    setText(DraftStore.read(scope));
    stopUploads();
    setUploads([]);
    setUploadNotice(null);
    setQuery(null);
    setShortcodeQuery(null);
  }, [scope]);

  useEffect(() => () => stopUploads(), []);

  const candidates = useMemo(
    () =>
      query ? mentionCandidates(query.q, Object.values(directory), p('Everyone in this conversation')) : [],
    [query, directory, p],
  );
  const menuOpen = query !== null && candidates.length > 0;
  const selected =
    selection.rows === candidates ? selection.index : selectedMentionIndex(candidates, lastPicked);
  const setSelected = (index: number) => setSelection({ rows: candidates, index });

  const shortcodeCandidates = useMemo(
    () => (shortcodeQuery && shortcodes ? shortcodeMatches(shortcodes, shortcodeQuery.q) : []),
    [shortcodeQuery, shortcodes],
  );
  const shortcodeOpen = !menuOpen && shortcodeQuery !== null && shortcodeCandidates.length > 0;
  const shortcodeSelected = shortcodeSelection.rows === shortcodeCandidates ? shortcodeSelection.index : 0;
  const setShortcodeSelected = (index: number) => setShortcodeSelection({ rows: shortcodeCandidates, index });

  useLayoutEffect(() => {
    const selection = pendingSelection.current;
    const el = box.current;
    if (!selection || !el) return;
    pendingSelection.current = null;
    el.focus();
    el.setSelectionRange(selection.start, selection.end);
  });

  const change = (next: string, caret: number) => {
    setText(next);
    DraftWriter.write(scopeRef.current, next);
    if (onTyping && typingSignalDue(lastTyping)) onTyping();
    setQuery(detectMention(next, caret));
    setShortcodeQuery(detectShortcode(next, caret));
  };

  const applyEdit = (edit: TextEdit) => {
    pendingSelection.current = { start: edit.start, end: edit.end };
    change(edit.text, edit.end);
  };

  const current = (): TextEdit => {
    const el = box.current;
    return { text, start: el?.selectionStart ?? text.length, end: el?.selectionEnd ?? text.length };
  };

  const format = (action: FormatAction) => applyEdit(applyFormat(current(), action));
  const insert = (inserted: string) => applyEdit(insertText(current(), inserted));

  const pick = (candidate: MentionCandidate) => {
    if (!query) return;
    setLastPicked(candidate.memberId);
    const result = applyMention(text, query, candidate.handle);
    pendingSelection.current = { start: result.caret, end: result.caret };
    setText(result.text);
    DraftWriter.write(scopeRef.current, result.text);
    setQuery(null);
  };

  const pickShortcode = (candidate: ShortcodeCandidate) => {
    if (!shortcodeQuery) return;
    const result = applyShortcode(text, shortcodeQuery, candidate.name);
    pendingSelection.current = { start: result.caret, end: result.caret };
    setText(result.text);
    DraftWriter.write(scopeRef.current, result.text);
    setShortcodeQuery(null);
  };

  // The text leaves the box at once: the timeline shows the message (and keeps it as "not sent" with Retry
  // and Discard when the send fails), so a slow or stalled send never holds the composer, and coming back
  // to the conversation during a send finds no copy of the text to post a second time.
  const send = () => {
    const body = text.trim();
    if (!body || sendBlocker(uploads) !== null) return;
    const sentScope = scopeRef.current;
    const sentAttachments = finishedAttachments(uploads);
    setText('');
    DraftStore.clear(sentScope);
    setUploads([]);
    setUploadNotice(null);
    setQuery(null);
    setShortcodeQuery(null);
    box.current?.focus();
    onSend(body, sentAttachments, newClientMessageId()).catch((error: unknown) => {
      if (heldAsNotSent(error)) return;
      // Nothing shows the message: its text goes back where it was written, unless new text is there.
      if (scopeRef.current === sentScope) {
        setText((current) => (current.trim() === '' ? body : current));
        setUploads((current) => (current.length === 0 ? sentAttachments.map(putBack) : current));
      }
      if (DraftStore.read(sentScope).trim() === '') DraftStore.write(sentScope, body);
    });
  };

  const patchUpload = (id: string, patch: Partial<PendingUpload>) =>
    setUploads((list) => list.map((u) => (u.id === id ? { ...u, ...patch } : u)));

  const startUpload = (id: string, file: File) => {
    const controller = new AbortController();
    inFlight.current.set(id, controller);
    patchUpload(id, { status: 'uploading', sent: 0, total: file.size, failure: undefined });
    uploadFile<Attachment>('/uploads', file, {
      signal: controller.signal,
      onProgress: (sent, total) => patchUpload(id, { sent, total }),
    })
      .then((record) => patchUpload(id, { status: 'done', sent: file.size, attachment: record }))
      .catch((error: unknown) => {
        // A cancelled upload's chip is already gone (and one from another conversation was dropped).
        if (isAbort(error) || controller.signal.aborted) return;
        // The server's limit, when the client did not know it yet: the file is refused, not retried.
        const limitBytes = isApiError(error) ? Number(error.body.limitBytes) : NaN;
        if (isApiError(error) && error.message === 'file_too_large' && limitBytes > 0) {
          setUploads((list) => list.filter((u) => u.id !== id));
          setUploadNotice({ kind: 'too_large', names: [file.name], limitBytes });
          return;
        }
        const code = (error as { message?: unknown } | null)?.message;
        const failure: UploadFailure = code === 'storage_quota_exceeded' ? code : 'upload_failed';
        patchUpload(id, { status: 'failed', failure });
      })
      .finally(() => {
        if (inFlight.current.get(id) === controller) inFlight.current.delete(id);
      });
  };

  // Files over the server's limit are refused here with the limit named, before any of their bytes leave.
  const addFiles = (files: readonly File[]) => {
    if (files.length === 0) return;
    const { accepted, tooLarge } = partitionBySize(files, uploadLimitBytes);
    setUploadNotice(
      tooLarge.length > 0 && uploadLimitBytes
        ? { kind: 'too_large', names: tooLarge.map((f) => f.name), limitBytes: uploadLimitBytes }
        : null,
    );
    const added = accepted.map((file): PendingUpload => ({
      id: `upload-${++nextUploadId}`,
      name: file.name,
      file,
      sent: 0,
      total: file.size,
      status: 'uploading',
    }));
    setUploads((list) => [...list, ...added]);
    for (const item of added) startUpload(item.id, item.file!);
  };

  const removeUpload = (id: string) => {
    inFlight.current.get(id)?.abort();
    inFlight.current.delete(id);
    setUploads((list) => list.filter((u) => u.id !== id));
  };

  const retryUpload = (id: string) => {
    const item = uploads.find((u) => u.id === id);
    if (item?.file) startUpload(id, item.file);
  };

  useImperativeHandle(ref, () => ({ addFiles }));

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const files = Array.from(event.clipboardData.files);
    if (files.length === 0) return;
    // A paste holding files attaches them; the text of the box stays as it was.
    event.preventDefault();
    addFiles(pastedFiles(files, new Date()));
  };

  // Prefill from elsewhere in the app (a "reply with…" suggestion, for example).
  const appliedNonce = useRef<ComposerPrefill['nonce'] | null>(null);
  useEffect(() => {
    if (!prefill || !prefill.text || prefill.nonce === appliedNonce.current) return;
    appliedNonce.current = prefill.nonce;
    setText((currentText) => {
      const next = prefill.append
        ? appendToDraft(currentText, prefill.text, prefill.separator)
        : prefill.text;
      DraftWriter.write(scopeRef.current, next);
      pendingSelection.current = { start: next.length, end: next.length };
      return next;
    });
  }, [prefill]);

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const action = composerKeyAction(
      {
        key: event.key,
        shiftKey: event.shiftKey,
        ctrlKey: event.ctrlKey,
        metaKey: event.metaKey,
        altKey: event.altKey,
        isComposing: event.nativeEvent.isComposing,
        keyCode: event.keyCode,
      },
      menuOpen || shortcodeOpen,
    );
    if (action.kind === 'none') return;
    event.preventDefault();
    // Shortcuts typed here belong to the composer, not to app-wide ones such as search.
    event.stopPropagation();
    switch (action.kind) {
      case 'menuMove':
        if (menuOpen) setSelected(moveSelection(selected, action.delta, candidates.length));
        else {
          setShortcodeSelected(moveSelection(shortcodeSelected, action.delta, shortcodeCandidates.length));
        }
        break;
      case 'menuPick': {
        if (menuOpen) {
          const candidate = candidates[selected];
          if (candidate) pick(candidate);
        } else {
          const candidate = shortcodeCandidates[shortcodeSelected];
          if (candidate) pickShortcode(candidate);
        }
        break;
      }
      case 'menuClose':
        setQuery(null);
        setShortcodeQuery(null);
        break;
      case 'send':
        send();
        break;
      case 'format':
        format(action.action);
        break;
    }
  };

  const tool = (action: FormatAction | 'mention', title: string, label: string, icon: ReactNode) => (
    <button
      type="button"
      className="tool"
      title={title}
      aria-label={label}
      // Holding mouse-down back keeps the text box focused and its selection intact; the action itself runs
      // on click, which keys, voice control and assistive technology send as well.
      onMouseDown={(e) => e.preventDefault()}
      onClick={() => {
        if (action === 'mention') insert('@');
        else format(action);
      }}
    >
      {icon}
    </button>
  );

  // A failed chip explains itself until it is retried or removed; a refused file until the next files.
  const failures = new Set(uploads.map((u) => u.failure));
  const notice: UploadNotice = failures.has('storage_quota_exceeded')
    ? { kind: 'storage_quota_exceeded' }
    : failures.has('upload_failed')
      ? { kind: 'upload_failed' }
      : uploadNotice;
  const blocker = sendBlocker(uploads);
  const canSend = text.trim() !== '' && blocker === null;
  const waitId = `${menuId}-wait`;
  const shortcodeMenuId = `${menuId}-emoji`;
  const activeOption = menuOpen
    ? `${menuId}-${selected}`
    : shortcodeOpen
      ? `${shortcodeMenuId}-${shortcodeSelected}`
      : undefined;
  return (
    <div className="composer">
      <div className="composer-toolbar" role="toolbar" aria-label={p('Formatting')}>
        {tool('bold', t('ui.boldB'), t('ui.bold'), <Bold size={15} aria-hidden="true" />)}
        {tool('italic', t('ui.italicI'), t('ui.italic'), <Italic size={15} aria-hidden="true" />)}
        {tool('code', t('ui.codeE'), t('ui.code'), <Code size={15} aria-hidden="true" />)}
        {tool('list', t('ui.list'), t('ui.bulletedList'), <List size={15} aria-hidden="true" />)}
        {tool('link', t('ui.linkK'), t('ui.insertLink'), <Link size={15} aria-hidden="true" />)}
        {tool('mention', t('ui.mention'), t('ui.insertMention'), <AtSign size={15} aria-hidden="true" />)}
        <div className="emoji-anchor" ref={emojiRoot}>
          <button
            type="button"
            className="tool"
            title={t('ui.emoji')}
            aria-label={t('ui.emojiPicker')}
            onMouseDown={(e) => e.preventDefault()}
            {...emojiTrigger}
          >
            <Smile size={15} aria-hidden="true" />
          </button>
          {emojiOpen && (
            <div className="emoji-menu" {...emojiMenu} aria-label={t('ui.emojiPicker')}>
              {EMOJI_CHOICES.map((choice) => (
                <button
                  key={choice}
                  type="button"
                  role="menuitem"
                  onMouseDown={(e) => e.preventDefault()}
                  onClick={() => {
                    closeEmoji();
                    insert(choice);
                  }}
                >
                  {choice}
                </button>
              ))}
            </div>
          )}
        </div>
        <button
          type="button"
          className="tool"
          title={t('ui.attach')}
          aria-label={t('ui.attachFiles')}
          onClick={() => fileInput.current?.click()}
        >
          <Paperclip size={15} aria-hidden="true" />
        </button>
        <input
          ref={fileInput}
          type="file"
          hidden
          tabIndex={-1}
          aria-hidden="true"
          multiple
          onChange={(e) => {
            const files = Array.from(e.target.files ?? []);
            // The same files can be picked again for a retry.
            e.target.value = '';
            addFiles(files);
          }}
        />
      </div>
      {menuOpen && (
        <MentionMenu
          id={menuId}
          candidates={candidates}
          selected={selected}
          onSelect={setSelected}
          onPick={pick}
        />
      )}
      {shortcodeOpen && (
        <ShortcodeMenu
          id={shortcodeMenuId}
          candidates={shortcodeCandidates}
          selected={shortcodeSelected}
          onSelect={setShortcodeSelected}
          onPick={pickShortcode}
        />
      )}
      <AttachmentChips uploads={uploads} onRemove={removeUpload} onRetry={retryUpload} />
      {notice && (
        <div className="alert composer-error" role="alert">
          {notice.kind === 'storage_quota_exceeded' ? (
            <>
              {t('ui.storageIsFull')} <RouterLink to="/settings/billing">{t('ui.manageStorage')}</RouterLink>
            </>
          ) : notice.kind === 'upload_failed' ? (
            t('ui.fileUploadFailedPleaseTryAgain')
          ) : (
            p('{names} is larger than the upload limit of {limit}.', {
              names: notice.names.join(', '),
              limit: formatAttachmentSize(notice.limitBytes),
            })
          )}
        </div>
      )}
      {blocker && text.trim() !== '' && (
        <div className="composer-wait" id={waitId} role="status">
          {blocker === 'uploading'
            ? p('Sending waits until the attachments finish uploading.')
            : p('To send, retry or remove the attachments that failed to upload.')}
        </div>
      )}
      <div className="composer-row">
        <textarea
          ref={box}
          className="composer-input"
          rows={1}
          value={text}
          placeholder={placeholder}
          aria-label={placeholder}
          role="combobox"
          aria-expanded={menuOpen || shortcodeOpen}
          aria-controls={menuOpen ? menuId : shortcodeOpen ? shortcodeMenuId : undefined}
          aria-activedescendant={activeOption}
          aria-autocomplete="list"
          onChange={(e) => change(e.target.value, e.target.selectionStart)}
          onBlur={() => DraftWriter.flush()}
          onKeyDown={onKeyDown}
          onPaste={onPaste}
          onSelect={(e) => {
            const el = e.currentTarget;
            setQuery(detectMention(el.value, el.selectionStart));
            setShortcodeQuery(detectShortcode(el.value, el.selectionStart));
          }}
        />
        <button
          type="button"
          className="btn btn--primary composer-send"
          disabled={!canSend}
          aria-describedby={blocker && text.trim() !== '' ? waitId : undefined}
          onClick={send}
          aria-label={t('ui.send')}
        >
          <Send size={15} aria-hidden="true" />
        </button>
      </div>
      {!hideHint && (
        <div className="composer-hint">
          <b>Enter</b> {t('ui.sends')} · <b>Shift+Enter</b> {t('ui.newline')} · <b>@</b> {t('ui.mentions')} ·{' '}
          <b>↑↓</b> {t('ui.navigate')} · <b>Tab</b> {t('ui.toPick')}
        </div>
      )}
    </div>
  );
}

/** An attachment put back in the box after its message could not be sent: already uploaded, nothing to retry. */
function putBack(attachment: Attachment): PendingUpload {
  return {
    id: `upload-${++nextUploadId}`,
    name: attachment.name,
    file: null,
    sent: attachment.size,
    total: attachment.size,
    status: 'done',
    attachment,
  };
}
