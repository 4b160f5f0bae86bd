import { describe, expect, test } from 'vitest';
import { parsePauseAt, policyChanges, runDetail, storedPauseAt } from './policy';

describe('pause threshold', () => {
  test.each([
    ['42', 42],
    [' 42 ', 42],
    ['1', 1],
    ['10000', 10000],
    ['0', null],
    ['007', null],
    ['1.5', null],
    ['1e3', null],
    ['+5', null],
    ['10001', null],
    ['', null],
  ])('%j reads as %j', (text, expected) => expect(parsePauseAt(text)).toBe(expected));

  test.each([
    [{}, 100],
    [{ chainPauseAt: 0 }, 0],
    [{ chainPauseAt: 7 }, 7],
    [{ chainPauseAt: 10001 }, 100],
    [{ chainPauseAt: -1 }, 100],
    [{ chainPauseAt: 2.5 }, 100],
    [{ chainPauseAt: '5' }, 100],
  ])('stored %j reads as %j', (config, expected) => expect(storedPauseAt(config)).toBe(expected));
});

describe('policy change set', () => {
  test.each([
    ['nothing stored, 100 left alone', {}, { dmPolicy: 'owner', noLimit: false, pauseText: '100' }, {}],
    ['a new threshold', {}, { dmPolicy: 'owner', noLimit: false, pauseText: '20' }, { chainPauseAt: 20 }],
    ['an invalid threshold sends nothing', {}, { dmPolicy: 'owner', noLimit: false, pauseText: '0010' }, {}],
    [
      'no limit',
      { chainPauseAt: 5 },
      { dmPolicy: 'owner', noLimit: true, pauseText: '5' },
      { chainPauseAt: 0 },
    ],
    ['no limit kept', { chainPauseAt: 0 }, { dmPolicy: 'owner', noLimit: true, pauseText: '100' }, {}],
    [
      'unchecking no limit sends 100',
      { chainPauseAt: 0 },
      { dmPolicy: 'owner', noLimit: false, pauseText: '100' },
      { chainPauseAt: 100 },
    ],
    [
      'the policy',
      { dmPolicy: 'owner' },
      { dmPolicy: 'team', noLimit: false, pauseText: '100' },
      { dmPolicy: 'team' },
    ],
    // A stored value that reads as the default but is not it: "owner" is what reading gives, and is sent.
    [
      'an odd stored policy',
      { dmPolicy: 'x' },
      { dmPolicy: 'team', noLimit: false, pauseText: '100' },
      { dmPolicy: 'team' },
    ],
    // An invalid stored threshold reads as 100; typing 100 changes nothing the server reads differently.
    [
      'an invalid stored threshold',
      { chainPauseAt: 99999 },
      { dmPolicy: 'owner', noLimit: false, pauseText: '100' },
      {},
    ],
  ] as const)('%s', (_name, config, choice, expected) =>
    expect(policyChanges(config, choice)).toEqual(expected),
  );
});

describe('run detail', () => {
  const run = { id: 'r', status: 'ok', trigger: 'mention', startedAt: '2026-01-01T10:00:00.000Z' };
  test.each([
    [
      { ...run, errorText: 'boom', traceJson: ['a'] },
      { text: 'boom', error: true },
    ],
    [
      { ...run, traceJson: ['a', 'b', 'c', 'd', 'e'], summary: 's' },
      { text: 'a · b · c · d', error: false },
    ],
    [
      { ...run, summary: 's' },
      { text: 's', error: false },
    ],
    [run, { text: '', error: false }],
  ])('%#', (input, expected) => expect(runDetail(input)).toEqual(expected));
});
