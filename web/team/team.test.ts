import { describe, expect, it } from 'vitest';
import { chipLetter, chipTooltip } from './railChip';

describe('workspace rail chips', () => {
  it.each([
    ['nova lab', 'N'],
    ['  émile  ', 'É'],
    ['🚀 Launch', '🚀'],
    ['   ', '?'],
    ['', '?'],
    [null, '?'],
  ])('%j shows %s', (name, letter) => {
    expect(chipLetter(name)).toBe(letter);
  });

  it('names the team and its handle in the tooltip', () => {
    expect(chipTooltip({ name: 'Nova Lab', handle: 'nova' })).toBe('Nova Lab (@nova)');
  });
});
