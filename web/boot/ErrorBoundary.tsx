import { Component, type ErrorInfo, type ReactNode } from 'react';
import { translateKey } from '@/i18n';
import { reportError } from '@/telemetry/crashReporter';

/** The report's fields for whatever a screen threw, including the component stack. */
export function boundaryReport(error: unknown, componentStack: string | null | undefined) {
  const e = (typeof error === 'object' && error !== null ? error : {}) as Record<string, unknown>;
  const name = typeof e.name === 'string' && e.name !== '' ? e.name : 'Error';
  const message = typeof e.message === 'string' ? e.message : String(error);
  const stack = typeof e.stack === 'string' ? e.stack : '';
  return { name, message, stack: `${stack}\ncomponent stack:${componentStack ?? ''}`.trim() };
}

interface State {
  failed: boolean;
}

/**
 * Wraps the whole application. A screen that throws while drawing is reported and replaced by a reload
 * prompt; it never recovers on its own, because the state that made it throw is still there.
 */
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  override state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    try {
      const report = boundaryReport(error, info.componentStack);
      reportError('error-boundary', report.name, report.message, report.stack);
    } catch {
      /* reporting is best effort */
    }
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="bw-fullscreen" role="alert">
        <div className="bw-fullscreen__box">
          <h1>{translateKey('errors.boundary.title')}</h1>
          <p>{translateKey('errors.boundary.body')}</p>
          <button type="button" className="btn btn--primary" onClick={() => window.location.reload()}>
            {translateKey('errors.boundary.reload')}
          </button>
        </div>
      </div>
    );
  }
}
