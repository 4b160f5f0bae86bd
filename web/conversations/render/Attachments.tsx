import {
  Archive,
  File,
  FileAudio,
  FileCode,
  FileSpreadsheet,
  FileText,
  FileVideo,
  Image as ImageIcon,
  type LucideIcon,
} from 'lucide-react';
import { mediaUrl } from '@/api';
import { useUiStore } from '@/realtime';
import { ATTACHMENT_LABELS, attachmentKind, type AttachmentKind, type AttachmentRecord } from './fileKinds';
import { formatAttachmentSize } from './sizes';

export const ATTACHMENT_ICONS: Record<AttachmentKind, LucideIcon> = {
  image: ImageIcon,
  pdf: FileText,
  video: FileVideo,
  audio: FileAudio,
  sheet: FileSpreadsheet,
  doc: FileText,
  archive: Archive,
  code: FileCode,
  text: FileText,
  generic: File,
};

/** Image thumbnails in a grid and cards for every other file; any of them opens the viewer on the set. */
export function Attachments({ attachments }: { attachments: AttachmentRecord[] }) {
  const openViewer = useUiStore((s) => s.openViewer);
  if (attachments.length === 0) return null;
  const images = attachments.filter((a) => (a.contentType ?? '').toLowerCase().startsWith('image/'));
  const files = attachments.filter((a) => !images.includes(a));
  const open = (file: AttachmentRecord) => openViewer(file, attachments);
  return (
    <div className="attachments">
      {images.length > 0 && (
        <div className="attachment-grid">
          {images.map((image) => {
            const size = image.size > 0 ? formatAttachmentSize(image.size) : '';
            const sized = image.width && image.height ? { width: image.width, height: image.height } : {};
            return (
              <button
                key={image.key}
                type="button"
                className="attachment-thumb"
                title={size ? `${image.name} · ${size}` : image.name}
                onClick={() => open(image)}
              >
                <img src={mediaUrl(image.url)} alt={image.name} loading="lazy" {...sized} />
                <span className="attachment-caption">
                  <span className="attachment-name">{image.name}</span>
                  {size && <span className="attachment-size">{size}</span>}
                </span>
              </button>
            );
          })}
        </div>
      )}
      {files.map((file) => {
        const kind = attachmentKind(file.contentType, file.name);
        const Icon = ATTACHMENT_ICONS[kind];
        const size = formatAttachmentSize(file.size);
        return (
          <button
            key={file.key}
            type="button"
            className={`attachment-card kind-${kind}`}
            onClick={() => open(file)}
          >
            <Icon size={20} aria-hidden />
            <span className="attachment-name">{file.name}</span>
            <span className="attachment-kind">
              {size ? `${ATTACHMENT_LABELS[kind]} · ${size}` : ATTACHMENT_LABELS[kind]}
            </span>
          </button>
        );
      })}
    </div>
  );
}
