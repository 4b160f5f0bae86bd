import { describe, expect, it } from 'vitest';
import { nextMessage } from './rowFocus';

describe('moving between messages by key', () => {
  it.each([
    ['ArrowUp', 3, 5, 2],
    ['ArrowDown', 3, 5, 4],
    ['Home', 3, 5, 0],
    ['End', 1, 5, 4],
    ['ArrowUp', 0, 5, null],
    ['ArrowDown', 4, 5, null],
    ['End', 4, 5, null],
    ['Tab', 2, 5, null],
    ['ArrowDown', 0, 0, null],
  ])('%s from %i of %i goes to %s', (key, at, count, expected) => {
    expect(nextMessage(key as string, at as number, count as number)).toBe(expected);
  });
});
