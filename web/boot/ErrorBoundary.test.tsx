// @vitest-environment jsdom
import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as crash from '@/telemetry/crashReporter';
import { boundaryReport, ErrorBoundary } from './ErrorBoundary';

afterEach(() => vi.restoreAllMocks());

function Thrower({ value }: { value: unknown }): never {
  throw value;
}

describe('ErrorBoundary', () => {
  it('reports the error with the component stack and shows the reload prompt', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const report = vi.spyOn(crash, 'reportError').mockReturnValue(true);
    render(
      <ErrorBoundary>
        <Thrower value={new RangeError('bad index')} />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('alert')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Reload' })).toBeTruthy();
    const [type, name, message, stack] = report.mock.calls[0]!;
    expect([type, name, message]).toEqual(['error-boundary', 'RangeError', 'bad index']);
    expect(stack).toMatch(/^RangeError: bad index[\s\S]*\ncomponent stack:[\s\S]*Thrower/);
  });

  it.each([
    ['a plain string', 'oops', { name: 'Error', message: 'oops', stack: 'component stack:' }],
    [
      'an object without name',
      { message: 'm', stack: 's' },
      { name: 'Error', message: 'm', stack: 's\ncomponent stack:' },
    ],
    [
      'an empty name',
      Object.assign(new Error('x'), { name: '', stack: '' }),
      { name: 'Error', message: 'x', stack: 'component stack:' },
    ],
  ])('reports %s sensibly', (_name, value, expected) => {
    expect(boundaryReport(value, '')).toEqual(expected);
  });
});
