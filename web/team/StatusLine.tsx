// A member's status as a line: the emoji and text shown, the full label (with when it clears) read out.
import { memberStatus, statusLabel, type StatusFields } from '@/api/status';
import { useT } from '@/i18n';

export function StatusLine({
  record,
  now,
  className = 'team-status',
}: {
  record: StatusFields;
  now: number;
  className?: string;
}) {
  const { locale } = useT();
  const status = memberStatus(record, now);
  if (!status) return null;
  return (
    <div className={className}>
      <span aria-hidden="true">{[status.emoji, status.text].filter(Boolean).join(' ')}</span>
      <span className="sr-only">{statusLabel(status, now, locale)}</span>
    </div>
  );
}
