import { describe, expect, it } from 'vitest';
import { decisionBody, detailsText, isSensitive } from './rules';

describe('approval rules', () => {
  it.each([
    ['ops', 'Rotate the production API key', true],
    ['ops', 'Share the api_key', true],
    ['ops', 'Reset the api-key', true],
    ['ops', 'Reset the apikey', true],
    ['infra', 'Copy the ACCESS KEY', true],
    ['secrets', 'Read the vault', true],
    ['auth', 'Change the Passphrase', true],
    ['deploy', 'deploy the site', false],
    ['ops', 'Update the keyboard layout', false],
    ['api', 'Bump the API version, then key the release', false],
  ])('%s / %s → sensitive %s', (scope, action, expected) => {
    expect(isSensitive({ scope, action })).toBe(expected);
  });

  it('sends a note only when it has text, and shows details only when there are some', () => {
    expect(decisionBody('deny', '   ')).toEqual({ decision: 'deny' });
    expect(decisionBody('approve', ' ok ')).toEqual({ decision: 'approve', note: 'ok' });
    expect(detailsText({})).toBeNull();
    expect(detailsText({ a: 1 })).toBe('{\n  "a": 1\n}');
  });
});
