export {
  CrashReporter,
  crashReporter,
  reportError,
  setReporterVersion,
  type ErrorType,
} from './crashReporter';
export {
  getUsageConsent,
  markInstallState,
  setUsageConsent,
  trackUsage,
  UsageReporter,
  usageReporter,
  useUsageConsent,
} from './usage';
export { UsageToggle } from './UsageToggle';
