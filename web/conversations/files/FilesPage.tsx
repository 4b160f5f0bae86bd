import { useMemo, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Link } from 'react-router-dom';
import { AlertTriangle, Eye, Trash2 } from 'lucide-react';
import { friendlyError } from '@/api/errors';
import { mediaUrl } from '@/api/media';
import { meQuery } from '@/api/me';
import { queryKeys } from '@/api/queryKeys';
import { api } from '@/api/request';
import { formatDateTime, useT } from '@/i18n';
import { ATTACHMENT_LABELS, attachmentKind, formatFileListSize, type ViewerFile } from '../render';
import { FileViewerPanel } from '../viewer';
import {
  canDelete,
  filterFiles,
  ownerId,
  rowKey,
  toViewerFile,
  viewerSiblings,
  type LibraryFile,
} from './fileRules';
import './files.css';
import { LearnButton } from '@/work/automation/LearnButton';

// In the reader's language, like every other date on screen.
function formatTs(ts: string) {
  return Number.isNaN(new Date(ts).getTime()) ? '' : formatDateTime(ts);
}

function Source({ file }: { file: LibraryFile }) {
  const { p } = useT();
  if (file.source === 'task_comment' && file.taskId)
    return <Link to={`/board?task=${encodeURIComponent(file.taskId)}`}>{file.taskTitle || p('task')}</Link>;
  if (file.conversationKind === 'dm') {
    return file.conversationOtherMemberId ? (
      <Link to={`/d/${encodeURIComponent(file.conversationOtherMemberId)}`}>{p('Direct message')}</Link>
    ) : (
      <>—</>
    );
  }
  if (file.conversationId)
    return (
      <Link to={`/c/${encodeURIComponent(file.conversationId)}`}>
        {file.conversationName || p('channel')}
      </Link>
    );
  return <>—</>;
}

/** Every file attached to a message the user can see, with preview and delete. */
export function FilesPage() {
  const { t, p } = useT();
  const client = useQueryClient();
  const me = useQuery(meQuery).data ?? null;
  const files = useQuery({
    queryKey: queryKeys.files(),
    queryFn: ({ signal }) => api.get<{ files: LibraryFile[] }>('/files', signal),
    // Files come and go in other windows and conversations; the list is cheap to reload.
    refetchOnWindowFocus: true,
  });
  const [filter, setFilter] = useState('');
  const [deleting, setDeleting] = useState<string | null>(null);
  const [viewing, setViewing] = useState<{ file: ViewerFile; siblings: ViewerFile[] } | null>(null);

  const all = useMemo(() => files.data?.files ?? [], [files.data]);
  const shown = useMemo(() => filterFiles(all, filter), [all, filter]);
  const missing = all.filter((f) => !f.exists).length;

  const preview = (f: LibraryFile) => setViewing({ file: toViewerFile(f), siblings: viewerSiblings(shown) });

  const remove = async (f: LibraryFile) => {
    // The confirmation text stays as is in every language.
    if (!window.confirm(`Delete "${f.name}"? This removes the attachment and the file from storage.`)) return;
    const row = rowKey(f);
    setDeleting(row);
    try {
      await api.post('/files/delete', { key: f.key, source: f.source, id: ownerId(f) });
      await client.invalidateQueries({ queryKey: queryKeys.files() });
    } catch (err) {
      window.alert(p('Delete failed: {message}', { message: friendlyError(err) }));
    } finally {
      setDeleting((current) => (current === row ? null : current));
    }
  };

  return (
    <section className="files-page" aria-labelledby="files-title">
      <header className="files-page__header">
        <h1 id="files-title">{p('Files')}</h1>
        <p className="files-page__counts">
          {p('{count} files', { count: all.length })}
          {missing > 0 && ` · ${p('{count} missing on disk', { count: missing })}`}
        </p>
        <LearnButton page="files" />
      </header>
      <input
        type="search"
        className="files-page__filter"
        aria-label={p('Filter by name, type, sender, channel…')}
        placeholder={p('Filter by name, type, sender, channel…')}
        value={filter}
        onChange={(e) => setFilter(e.target.value)}
      />
      {files.isPending ? (
        <p>{p('Loading…')}</p>
      ) : shown.length === 0 ? (
        <p>{p('No files yet. Drag-attach one in any message.')}</p>
      ) : (
        <ul className="files-list">
          {shown.map((f) => {
            const kind = attachmentKind(f.contentType, f.name);
            const row = rowKey(f);
            const isImage = f.exists && f.contentType.toLowerCase().startsWith('image/');
            return (
              <li key={row} className="files-row" data-file-key={f.key}>
                {isImage ? (
                  <button
                    type="button"
                    className="files-row__thumb"
                    title={p('Preview file')}
                    onClick={() => preview(f)}
                  >
                    <img src={mediaUrl(f.url)} alt={f.name} loading="lazy" />
                  </button>
                ) : (
                  <span className="files-row__kind" title={ATTACHMENT_LABELS[kind]}>
                    {ATTACHMENT_LABELS[kind]}
                  </span>
                )}
                <span className="files-row__main">
                  {f.exists ? (
                    <button
                      type="button"
                      className="files-row__name btn--link"
                      dir="auto"
                      onClick={() => preview(f)}
                    >
                      {f.name}
                    </button>
                  ) : (
                    <span className="files-row__name" dir="auto">
                      {f.name}
                    </span>
                  )}
                  <span className="files-row__meta">
                    <bdi>{formatFileListSize(f.size)}</bdi>
                    <bdi>{f.contentType}</bdi>
                    {!f.exists && (
                      <span className="files-row__missing">
                        <AlertTriangle size={14} aria-hidden="true" /> {p('missing')}
                      </span>
                    )}
                    <Source file={f} />
                    <span>
                      {f.author?.name || p('unknown')}
                      {f.author?.kind === 'agent' && ` · ${t('ui.agent')}`}
                    </span>
                    <time dateTime={f.ts}>{formatTs(f.ts)}</time>
                    <code title={p('storage key')} dir="ltr">
                      {f.key}
                    </code>
                  </span>
                </span>
                <span className="files-row__actions">
                  {f.exists && (
                    <button
                      type="button"
                      className="btn"
                      title={p('Preview file')}
                      onClick={() => preview(f)}
                    >
                      <Eye size={14} aria-hidden="true" /> {p('Preview')}
                    </button>
                  )}
                  {canDelete(f, me) && (
                    <button
                      type="button"
                      className="btn btn--danger"
                      title={p('Delete file')}
                      disabled={deleting === row}
                      onClick={() => void remove(f)}
                    >
                      <Trash2 size={14} aria-hidden="true" />{' '}
                      {deleting === row ? p('Deleting…') : p('Delete')}
                    </button>
                  )}
                </span>
              </li>
            );
          })}
        </ul>
      )}
      {viewing && (
        <FileViewerPanel
          file={viewing.file}
          siblings={viewing.siblings}
          onShow={(next) => setViewing((v) => (v ? { ...v, file: next } : v))}
          onClose={() => setViewing(null)}
        />
      )}
    </section>
  );
}
