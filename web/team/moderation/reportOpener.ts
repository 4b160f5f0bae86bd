// Which report dialog is open, if any. Timelines and the profile panel ask for one here; the frame draws it
// once, so a dialog outlives the row or panel that opened it.
import { create } from 'zustand';
import type { ReportTarget } from './queries';

interface ReportOpener {
  target: ReportTarget | null;
  open(target: ReportTarget): void;
  close(): void;
}

export const useReportOpener = create<ReportOpener>((set) => ({
  target: null,
  open: (target) => set({ target }),
  close: () => set({ target: null }),
}));

export function openReport(target: ReportTarget): void {
  useReportOpener.getState().open(target);
}
