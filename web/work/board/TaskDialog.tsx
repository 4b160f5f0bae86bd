import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { friendlyError } from '@/api/errors';
import { queryKeys } from '@/api/queryKeys';
import { api } from '@/api/request';
import { formatDate, useT } from '@/i18n';
import { useUiStore } from '@/realtime/uiStore';
import { Alert } from '@/ui/Field';
import { extractMentionIds, humanizeInternalRefs, renderMessageHtml } from '@/conversations/render';
import { useDirectory } from '@/conversations/screens';
import { CommentBox } from './CommentBox';
import { artifactsQuery, taskQuery } from './queries';
import { LatestSender } from './latestSender';
import {
  activityText,
  DEFAULT_COLUMNS,
  deliverableSize,
  dueFromInput,
  verificationLabel,
  verificationTooltip,
} from './rules';
import { initials } from './TaskCard';
import type { Artifact, TaskDetail } from './types';
import { useBoardAccess } from './useBoardAccess';

const progressSender = new LatestSender<number>((id, progress) =>
  api.patch(`/tasks/${encodeURIComponent(id)}`, { progress }),
);

interface Props {
  taskId: string;
  onClose: () => void;
}

/** A card in full: opened by `?task=<id>` from any screen. */
export function TaskDialog({ taskId, onClose }: Props) {
  const { p, locale } = useT();
  const client = useQueryClient();
  const access = useBoardAccess();
  const members = useDirectory();
  const titleId = useId();
  const ref = useRef<HTMLDialogElement>(null);
  const detail = useQuery(taskQuery(taskId));
  const artifacts = useQuery(artifactsQuery(taskId)).data?.artifacts ?? [];
  const [wide, setWide] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [title, setTitle] = useState<string | null>(null);
  const [body, setBody] = useState<string | null>(null);
  const [comment, setComment] = useState<string | null>(null);
  const [subtask, setSubtask] = useState('');
  const [label, setLabel] = useState('');
  const [link, setLink] = useState('');
  const [statusOpen, setStatusOpen] = useState(false);
  const [picker, setPicker] = useState<string | null>(null);
  const [dropping, setDropping] = useState(false);
  const [progress, setProgress] = useState<number | null>(null);
  const openViewer = useUiStore((s) => s.openViewer);
  const editable = access.canEdit;

  useEffect(() => {
    const dialog = ref.current;
    if (dialog && !dialog.open) dialog.showModal?.();
    return () => dialog?.close?.();
  }, []);

  const data = detail.data;
  const task = data?.task;
  // Filled once per card: later refreshes leave what the user is typing alone.
  if (task && title === null) setTitle(task.title);
  if (task && body === null) setBody(task.bodyMd ?? '');

  const refresh = (list = true) => {
    void client.invalidateQueries({ queryKey: queryKeys.task(taskId) });
    if (list) void client.invalidateQueries({ queryKey: queryKeys.tasks(), exact: true });
  };
  const patch = async (change: Record<string, unknown>, id = taskId) => {
    try {
      await api.patch(`/tasks/${encodeURIComponent(id)}`, change);
      refresh();
    } catch {
      // The shown values stay those of the cache.
    }
  };
  const guarded = async (run: () => Promise<void>, failure: string) => {
    if (busy) return;
    setBusy(true);
    try {
      await run();
    } catch (e) {
      setError(p(failure, { message: friendlyError(e) }));
    } finally {
      setBusy(false);
    }
  };

  const directory = useMemo(() => [...members.values()], [members]);
  const isAgentHandle = (h: string) => directory.some((m) => m.kind === 'agent' && m.handle === h);
  const isKnownHandle = (h: string) => directory.some((m) => m.handle === h);
  const who = (id: string | null) => (id ? members.get(id) : undefined);

  async function saveComment() {
    const text = (comment ?? '').trim();
    if (!text) return;
    await guarded(async () => {
      const mentions = extractMentionIds(text, directory, access.memberId);
      await api.post(`/tasks/${encodeURIComponent(taskId)}/comments`, { bodyMd: text, mentions });
      setComment(null);
    }, 'Comment failed: {message}');
  }

  async function upload(files: FileList | File[]) {
    setUploading(true);
    // One after another: a failed file alerts and the next still goes.
    for (const file of [...files]) {
      try {
        await api.upload(`/tasks/${encodeURIComponent(taskId)}/artifacts`, file);
      } catch (e) {
        setError(p('Upload failed ({name}): {message}', { name: file.name, message: friendlyError(e) }));
      }
      void client.invalidateQueries({ queryKey: queryKeys.taskArtifacts(taskId) });
    }
    setUploading(false);
  }

  const viewerFile = (a: Artifact) => ({
    key: a.id,
    name: a.name,
    contentType: a.contentType,
    size: a.size,
    url: a.url,
  });

  const close = () => onClose();
  return (
    <dialog
      ref={ref}
      className={`dialog task-dialog${wide ? ' task-dialog--wide' : ''}`}
      aria-labelledby={titleId}
      onCancel={(e) => {
        e.preventDefault();
        close();
      }}
    >
      <div className="task-dialog__body">
        <header className="task-dialog__head">
          <h2 id={titleId} className="task-dialog__id">
            {task ? task.id : p('loading…')}
          </h2>
          {task && (
            <button type="button" className="btn btn--small btn--ghost" onClick={() => setWide(!wide)}>
              {wide ? p('Restore size') : p('Maximize')}
            </button>
          )}
          <button type="button" className="btn btn--small" onClick={close}>
            {p('Close')}
          </button>
        </header>
        {error && (
          <div onClick={() => setError(null)}>
            <Alert>{error}</Alert>
          </div>
        )}
        {detail.isError && <Alert>{friendlyError(detail.error)}</Alert>}
        {task && data && (
          <div className="task-dialog__grid">
            <div className="task-dialog__main stack">
              {editable ? (
                <>
                  <input
                    className="task-dialog__title"
                    aria-label={p('Task title…')}
                    value={title ?? ''}
                    maxLength={200}
                    onChange={(e) => setTitle(e.target.value)}
                    onKeyDown={(e) => e.key === 'Enter' && e.currentTarget.blur()}
                    onBlur={() => {
                      const next = (title ?? '').trim();
                      if (!next || next === task.title) {
                        setTitle(task.title);
                        return;
                      }
                      void patch({ title: next });
                    }}
                  />
                  <textarea
                    aria-label={p('Add a description…')}
                    placeholder={p('Add a description…')}
                    rows={4}
                    value={body ?? ''}
                    onChange={(e) => setBody(e.target.value)}
                    onBlur={() => body !== (task.bodyMd ?? '') && void patch({ bodyMd: body })}
                  />
                </>
              ) : (
                <>
                  <p className="task-dialog__title">{humanizeInternalRefs(task.title)}</p>
                  {task.bodyMd && <p>{humanizeInternalRefs(task.bodyMd)}</p>}
                </>
              )}

              <section
                className={`task-section${dropping ? ' task-section--drop' : ''}`}
                aria-label={p('Deliverables')}
                onDragOver={(e) => {
                  if (!editable || !e.dataTransfer.types.includes('Files')) return;
                  e.preventDefault();
                  setDropping(true);
                }}
                onDragLeave={() => setDropping(false)}
                onDrop={(e) => {
                  if (!editable || e.dataTransfer.files.length === 0) return;
                  e.preventDefault();
                  setDropping(false);
                  void upload(e.dataTransfer.files);
                }}
              >
                <h3>
                  {p('Deliverables')}{' '}
                  {artifacts.length > 0 && <span className="muted">{artifacts.length}</span>}
                  {editable && (
                    <label className={`btn btn--small${uploading ? ' is-disabled' : ''}`}>
                      {uploading ? p('Uploading…') : p('Upload')}
                      <input
                        type="file"
                        multiple
                        className="sr-only"
                        disabled={uploading}
                        onChange={(e) => {
                          if (e.target.files) void upload(e.target.files);
                          e.target.value = '';
                        }}
                      />
                    </label>
                  )}
                </h3>
                {artifacts.length === 0 ? (
                  <p className="muted small">
                    {editable
                      ? p(
                          'No deliverables yet. Drop a file here or use Upload — agents land theirs here too.',
                        )
                      : p('No deliverables yet.')}
                  </p>
                ) : (
                  <ul className="task-list">
                    {artifacts.map((a) => (
                      <li key={a.id} className="work-row">
                        <button
                          type="button"
                          className="btn btn--small btn--ghost"
                          title={a.contentType || a.name}
                          onClick={() => openViewer(viewerFile(a), artifacts.map(viewerFile))}
                        >
                          ▤ {a.name}{' '}
                          {a.version > 1 && (
                            <span className="chip">{p('v{version}', { version: a.version })}</span>
                          )}
                        </button>
                        <span className="muted small">
                          {deliverableSize(a.size)} {a.createdByHandle && `· @${a.createdByHandle}`}
                        </span>
                        {editable && a.createdBy === access.memberId && (
                          <button
                            type="button"
                            className="btn btn--small btn--ghost"
                            onClick={() => {
                              if (!window.confirm(`Delete deliverable "${a.name}"?`)) return;
                              void api
                                .del(`/tasks/${encodeURIComponent(taskId)}/artifacts/${a.id}`)
                                .then(() =>
                                  client.invalidateQueries({ queryKey: queryKeys.taskArtifacts(taskId) }),
                                )
                                .catch(() => undefined);
                            }}
                          >
                            {p('Delete deliverable')}
                          </button>
                        )}
                      </li>
                    ))}
                  </ul>
                )}
              </section>

              <section className="task-section" aria-label={p('Subtasks')}>
                <h3>
                  {p('Subtasks')}{' '}
                  {data.subtasks.length > 0 && (
                    <span className="muted">
                      {data.subtasks.filter((s) => s.status === 'done').length}/{data.subtasks.length}
                    </span>
                  )}
                </h3>
                <ul className="task-list">
                  {data.subtasks.map((s) => (
                    <li key={s.id}>
                      <label className={s.status === 'done' ? 'task-done' : undefined}>
                        <input
                          type="checkbox"
                          checked={s.status === 'done'}
                          disabled={!editable}
                          onChange={() =>
                            void patch({ status: s.status === 'done' ? 'backlog' : 'done' }, s.id)
                          }
                        />{' '}
                        {humanizeInternalRefs(s.title)}
                      </label>
                    </li>
                  ))}
                </ul>
                {editable && (
                  <input
                    aria-label={p('+ subtask')}
                    placeholder={p('+ subtask')}
                    value={subtask}
                    maxLength={200}
                    onChange={(e) => setSubtask(e.target.value)}
                    onKeyDown={(e) => {
                      if (e.key !== 'Enter' || !subtask.trim()) return;
                      void guarded(async () => {
                        await api.post('/tasks', { title: subtask.trim(), parentId: taskId });
                        setSubtask('');
                        refresh();
                      }, 'Subtask failed: {message}');
                    }}
                  />
                )}
              </section>

              <section className="task-section" aria-label={p('Comments')}>
                <h3>
                  {p('Comments')} <span className="muted">{data.comments.length}</span>
                </h3>
                <ul className="task-list">
                  {data.comments.map((c) => {
                    const author = who(c.memberId);
                    return (
                      <li key={c.id} className="task-comment">
                        <span
                          className={`board-avatar${author?.kind === 'agent' ? ' board-avatar--agent' : ''}`}
                          aria-hidden="true"
                        >
                          {initials(author?.name ?? '?')}
                        </span>
                        <div className="stack stack--tight">
                          <div className="work-row small">
                            <strong>{author?.name ?? c.memberId.slice(0, 8)}</strong>
                            {author && (
                              <span className="muted" dir="ltr">
                                @{author.handle}
                              </span>
                            )}
                            <time
                              className="muted"
                              dateTime={c.ts}
                              title={formatDate(c.ts, { dateStyle: 'medium', timeStyle: 'short' })}
                            >
                              {formatDate(c.ts, { hour: 'numeric', minute: '2-digit' })}
                            </time>
                            {editable && c.memberId === access.memberId && (
                              <button
                                type="button"
                                className="btn btn--small btn--ghost"
                                onClick={() =>
                                  void api
                                    .del(`/tasks/${encodeURIComponent(taskId)}/comments/${c.id}`)
                                    .then(() => refresh(false))
                                    .catch(() => undefined)
                                }
                              >
                                {p('Delete')}
                              </button>
                            )}
                          </div>
                          <div
                            className="task-comment__body"
                            dir="auto"
                            dangerouslySetInnerHTML={{
                              __html: renderMessageHtml(c.bodyMd, isAgentHandle, undefined, isKnownHandle),
                            }}
                          />
                        </div>
                      </li>
                    );
                  })}
                </ul>
                {editable &&
                  (comment === null ? (
                    <button
                      type="button"
                      className="btn btn--ghost task-comment__prompt"
                      onClick={() => setComment('')}
                    >
                      {p('Add a comment…')}
                    </button>
                  ) : (
                    <CommentBox
                      value={comment}
                      directory={directory}
                      busy={busy}
                      onChange={setComment}
                      onSave={() => void saveComment()}
                      onCancel={() => setComment(null)}
                    />
                  ))}
              </section>

              <section className="task-section" aria-label={p('Activity')}>
                <h3>{p('Activity')}</h3>
                <ul className="task-list small">
                  {data.activity.slice(0, 8).map((a) => (
                    <li key={a.id}>
                      <time dateTime={a.ts}>{formatDate(a.ts, { hour: '2-digit', minute: '2-digit' })}</time>{' '}
                      · {activityText(a)} ·{' '}
                      {p('by @{handle}', {
                        handle: who(a.actorMemberId)?.handle ?? (a.actorMemberId ?? '').slice(0, 6),
                      })}
                    </li>
                  ))}
                </ul>
              </section>
            </div>

            <aside className="task-dialog__rail stack" aria-label={p('Status')}>
              <div>
                <h3>{p('Status')}</h3>
                {editable ? (
                  <>
                    <button
                      type="button"
                      className="btn btn--small"
                      aria-expanded={statusOpen}
                      onClick={() => setStatusOpen(!statusOpen)}
                    >
                      <span className={`status-dot status-dot--${task.status}`} aria-hidden="true" />{' '}
                      {DEFAULT_COLUMNS.find((c) => c.id === task.status)?.title ?? task.status}
                    </button>
                    {statusOpen && (
                      <ul className="task-menu">
                        {DEFAULT_COLUMNS.map((c) => (
                          <li key={c.id}>
                            <button
                              type="button"
                              className="btn btn--small btn--ghost"
                              onClick={() => {
                                setStatusOpen(false);
                                void patch({ status: c.id });
                              }}
                            >
                              {c.title}
                            </button>
                          </li>
                        ))}
                      </ul>
                    )}
                  </>
                ) : (
                  <p>{DEFAULT_COLUMNS.find((c) => c.id === task.status)?.title ?? task.status}</p>
                )}
              </div>
              {task.verification && (
                <div>
                  <h3>{p('Verification')}</h3>
                  <span
                    className={`verdict verdict--large verdict--${task.verification.verdict === 'pass' ? 'pass' : 'fail'}`}
                    title={verificationTooltip(task.verification, access.spectator)}
                  >
                    {verificationLabel(task.verification)}
                  </span>
                  {!access.spectator && task.verification.rationale && (
                    <p className="small">{task.verification.rationale}</p>
                  )}
                </div>
              )}
              <div>
                <h3>{p('Assignees')}</h3>
                <ul className="task-chips">
                  {task.assignees.map((id) => (
                    <li key={id} className="chip">
                      {who(id) ? `@${who(id)!.handle}` : id.slice(0, 8)}
                      {editable && (
                        <button
                          type="button"
                          className="chip__remove"
                          aria-label={`${p('Unassign')} ${who(id)?.handle ?? id.slice(0, 8)}`}
                          onClick={() =>
                            void api
                              .del(`/tasks/${encodeURIComponent(taskId)}/assignees/${encodeURIComponent(id)}`)
                              .then(() => refresh())
                              .catch(() => undefined)
                          }
                        >
                          ×
                        </button>
                      )}
                    </li>
                  ))}
                  {editable && (
                    <li>
                      <button
                        type="button"
                        className="chip chip--add"
                        aria-expanded={picker !== null}
                        onClick={() => setPicker(picker === null ? '' : null)}
                      >
                        + {p('Assignees')}
                      </button>
                    </li>
                  )}
                </ul>
                {picker !== null && (
                  <div className="task-menu stack stack--tight">
                    <input
                      autoFocus
                      aria-label={p('Filter…')}
                      placeholder={p('Filter…')}
                      value={picker}
                      onChange={(e) => setPicker(e.target.value)}
                    />
                    {(() => {
                      const q = picker.toLowerCase();
                      const options = directory
                        .filter((m) => !task.assignees.includes(m.memberId))
                        .filter((m) => m.name.toLowerCase().includes(q) || m.handle.toLowerCase().includes(q))
                        .slice(0, 20);
                      if (options.length === 0) return <p className="muted small">{p('no matches')}</p>;
                      return (
                        <ul className="task-list">
                          {options.map((m) => (
                            <li key={m.memberId}>
                              <button
                                type="button"
                                className="btn btn--small btn--ghost"
                                onClick={() => {
                                  setPicker(null);
                                  void api
                                    .post(`/tasks/${encodeURIComponent(taskId)}/assignees`, {
                                      memberId: m.memberId,
                                    })
                                    .then(() => refresh())
                                    .catch(() => undefined);
                                }}
                              >
                                {m.name} @{m.handle}
                              </button>
                            </li>
                          ))}
                        </ul>
                      );
                    })()}
                  </div>
                )}
              </div>
              <div>
                <h3>{p('Labels')}</h3>
                <ul className="task-chips">
                  {task.labels.map((l) => (
                    <li key={l} className="chip">
                      {l}
                      {editable && (
                        <button
                          type="button"
                          className="chip__remove"
                          aria-label={`× ${l}`}
                          onClick={() =>
                            void api
                              .put(`/tasks/${encodeURIComponent(taskId)}/labels`, {
                                labels: task.labels.filter((x) => x !== l),
                              })
                              .then(() => refresh())
                              .catch(() => undefined)
                          }
                        >
                          ×
                        </button>
                      )}
                    </li>
                  ))}
                </ul>
                {editable && (
                  <input
                    aria-label={p('+ label')}
                    placeholder={p('+ label')}
                    value={label}
                    maxLength={40}
                    onChange={(e) => setLabel(e.target.value)}
                    onKeyDown={(e) => {
                      const next = label.trim();
                      if (e.key !== 'Enter' || !next) return;
                      const labels = task.labels.includes(next) ? task.labels : [...task.labels, next];
                      setLabel('');
                      void api
                        .put(`/tasks/${encodeURIComponent(taskId)}/labels`, { labels })
                        .then(() => refresh())
                        .catch(() => undefined);
                    }}
                  />
                )}
              </div>
              <div>
                <h3>
                  <label htmlFor={`${titleId}-due`}>{p('Due date')}</label>
                </h3>
                <input
                  id={`${titleId}-due`}
                  type="date"
                  disabled={!editable}
                  value={task.dueAt ? task.dueAt.slice(0, 10) : ''}
                  onChange={(e) => void patch({ dueAt: dueFromInput(e.target.value) })}
                />
              </div>
              <div>
                <h3>
                  <label htmlFor={`${titleId}-progress`}>{p('Progress')}</label>
                </h3>
                {editable ? (
                  <input
                    id={`${titleId}-progress`}
                    type="range"
                    min={0}
                    max={100}
                    step={5}
                    value={progress ?? task.progress}
                    onChange={(e) => {
                      const value = Number(e.target.value);
                      setProgress(value);
                      progressSender.set(taskId, value);
                    }}
                    onPointerUp={() => refresh()}
                    onKeyUp={() => refresh()}
                  />
                ) : null}{' '}
                <span>{progress ?? task.progress}%</span>
              </div>
              <div>
                <h3>{p('Linked tasks')}</h3>
                {data.links.length === 0 && !link && <p className="muted small">{p('No links yet.')}</p>}
                <ul className="task-list small">
                  {data.links.map((l) => (
                    <li key={l.id}>
                      {l.kind} · {l.linked?.title ?? l.linkedTaskId}
                      {editable && (
                        <button
                          type="button"
                          className="chip__remove"
                          aria-label={`× ${l.linked?.title ?? l.linkedTaskId}`}
                          onClick={() =>
                            void api
                              .del(`/tasks/${encodeURIComponent(taskId)}/links/${l.id}`)
                              .then(() => refresh(false))
                              .catch(() => undefined)
                          }
                        >
                          ×
                        </button>
                      )}
                    </li>
                  ))}
                </ul>
                {editable && (
                  <div className="work-row">
                    <input
                      aria-label={p('task_id to link')}
                      placeholder={p('task_id to link')}
                      value={link}
                      onChange={(e) => setLink(e.target.value)}
                      onKeyDown={(e) => e.key === 'Enter' && link.trim() && void addLink()}
                    />
                    <button
                      type="button"
                      className="btn btn--small"
                      disabled={!link.trim()}
                      onClick={() => void addLink()}
                    >
                      {p('Link')}
                    </button>
                  </div>
                )}
              </div>
              <div>
                <h3>{p('Created')}</h3>
                <p className="small">{formatDate(task.createdAt, { dateStyle: 'medium' }, locale)}</p>
              </div>
              {editable && (
                <button
                  type="button"
                  className="btn btn--danger"
                  onClick={() => {
                    if (
                      !window.confirm(
                        `Delete "${task.title}"? All subtasks, comments, and links will be removed.`,
                      )
                    )
                      return;
                    void api
                      .del(`/tasks/${encodeURIComponent(taskId)}`)
                      .then(() => {
                        void client.invalidateQueries({ queryKey: queryKeys.tasks(), exact: true });
                        close();
                      })
                      .catch((e: unknown) => setError(friendlyError(e)));
                  }}
                >
                  {p('Delete task')}
                </button>
              )}
            </aside>
          </div>
        )}
      </div>
    </dialog>
  );

  async function addLink() {
    await guarded(async () => {
      await api.post(`/tasks/${encodeURIComponent(taskId)}/links`, {
        linkedTaskId: link.trim(),
        kind: 'relates',
      });
      setLink('');
      refresh(false);
    }, 'Link failed: {message}');
  }
}

export type { TaskDetail };
