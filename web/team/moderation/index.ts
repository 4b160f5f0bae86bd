export { BlockedPeopleSection } from './BlockedPeopleSection';
export { ProfileModeration } from './ProfileModeration';
export { ReportDialogHost } from './ReportDialog';
export { ReportsLink } from './ReportsLink';
export { ReportsPage } from './ReportsPage';
export { openReport } from './reportOpener';
