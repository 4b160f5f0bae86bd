import { describe, expect, it } from 'vitest';
import { largestSlots, isValidSize, priceText, resizeStep, withMemory, diskChoices } from './rules';
import type { WorkspaceOptions } from './rules';

const options: WorkspaceOptions = {
  tiers: {
    vcpu: [1, 2, 4],
    memMb: [2048, 4096, 8192, 16384],
    diskGb: { min: 10, max: 50, step: 10 },
    slots: { min: 1, max: 20, per: { memMb: 2048, slots: 5 } },
  },
  botModels: ['flow', 'logic', 'architect'],
};
const size = { vcpu: 1, memMb: 2048, diskGb: 10, slots: 5 };

describe('slots and sizes', () => {
  it.each([
    [2048, 5],
    [4096, 10],
    [8192, 20],
    [16384, 20],
  ])('%i MiB holds at most %i bots', (mem, slots) => expect(largestSlots(options, mem)).toBe(slots));

  it('without a per-memory rule every size allows the maximum', () => {
    const flat = { ...options, tiers: { ...options.tiers, slots: { min: 1, max: 7 } } };
    expect(largestSlots(flat, 2048)).toBe(7);
  });

  it.each([
    [size, true],
    [{ ...size, diskGb: 25 }, false],
    [{ ...size, diskGb: 60 }, false],
    [{ ...size, vcpu: 3 }, false],
    [{ ...size, slots: 6 }, false],
    [{ ...size, slots: 0 }, false],
    [{ ...size, memMb: 8192, slots: 20 }, true],
  ])('%o valid: %s', (s, valid) => expect(isValidSize(options, s)).toBe(valid));

  it('offers every disk size on the step', () => expect(diskChoices(options)).toEqual([10, 20, 30, 40, 50]));

  it('a smaller memory lowers the slots to what it allows, a larger one keeps them', () => {
    expect(withMemory(options, { ...size, memMb: 8192, slots: 15 }, 2048).slots).toBe(5);
    expect(withMemory(options, size, 8192).slots).toBe(5);
  });
});

describe('one-step resize', () => {
  it.each([
    ['up', { ...size, memMb: 4096, slots: 5 }, { ...size, memMb: 8192, slots: 20 }],
    ['down', { ...size, memMb: 8192, slots: 20 }, { ...size, memMb: 4096, slots: 10 }],
    ['down', { ...size, memMb: 8192, slots: 3 }, { ...size, memMb: 4096, slots: 3 }],
    ['up', { ...size, memMb: 16384, slots: 20 }, null],
    ['down', size, null],
    ['up', { ...size, memMb: 3000 }, null],
  ] as const)('%s from %o gives %o', (direction, from, to) =>
    expect(resizeStep(options, from, direction)).toEqual(to),
  );
});

describe('price text', () => {
  it.each([
    [null, '?'],
    [0, '$0'],
    [9_999, '<$0.01'],
    [10_000, '$0.01'],
    [19_990_000, '$19.99'],
    [999_994_999, '$999.99'],
    [1_234_500_000, '$1,235'],
  ])('%s µ$ reads %s', (micros, text) => expect(priceText(micros, 'en')).toBe(text));
});
