import { describe, expect, it } from 'vitest';
import { applyShortcode, detectShortcode } from './shortcodeQuery';
import {
  finishedAttachments,
  partitionBySize,
  pastedFiles,
  pastedImageName,
  sendBlocker,
  uploadPercent,
  type PendingUpload,
} from './uploads';

const item = (status: PendingUpload['status'], key: string = status): PendingUpload => ({
  id: key,
  name: `${key}.txt`,
  file: null,
  sent: 0,
  total: 10,
  status,
  ...(status === 'done'
    ? { attachment: { key, name: `${key}.txt`, contentType: 'text/plain', size: 10, url: `/files/${key}` } }
    : {}),
});

describe('attachments on their way', () => {
  it.each([
    ['nothing attached', [], null],
    ['all finished', [item('done')], null],
    ['one still uploading', [item('done'), item('uploading')], 'uploading'],
    ['one failed', [item('failed'), item('done')], 'failed'],
    ['uploading wins over failed', [item('failed'), item('uploading')], 'uploading'],
  ] as const)('send is blocked by %s: %s', (_name, list, blocker) => {
    expect(sendBlocker(list)).toBe(blocker);
  });

  it('sends only finished attachments', () => {
    const keys = finishedAttachments([
      item('done', 'a'),
      item('failed'),
      item('uploading'),
      item('done', 'b'),
    ]);
    expect(keys.map((a) => a.key)).toEqual(['a', 'b']);
  });

  it.each([
    [0, 10, 0],
    [5, 10, 50],
    [10, 10, 100],
    [12, 10, 100],
    [0, 0, 100],
  ])('%i of %i bytes is %i%%', (sent, total, percent) => {
    expect(uploadPercent({ sent, total })).toBe(percent);
  });

  it('refuses files over the limit only, and none without a known limit', () => {
    const small = new File(['12345'], 'small.txt');
    const exact = new File(['123456'], 'exact.txt');
    const big = new File(['1234567'], 'big.txt');
    const split = partitionBySize([small, big, exact], 6);
    expect(split.accepted.map((f) => f.name)).toEqual(['small.txt', 'exact.txt']);
    expect(split.tooLarge.map((f) => f.name)).toEqual(['big.txt']);
    expect(partitionBySize([big], undefined).tooLarge).toEqual([]);
  });
});

describe('pasted files', () => {
  const at = new Date(2026, 0, 5, 9, 4, 7);
  it('names a pasted image after the local moment it was pasted', () => {
    expect(pastedImageName(at, 'image/png')).toBe('Pasted image 2026-01-05 09.04.07.png');
    expect(pastedImageName(at, 'image/jpeg')).toBe('Pasted image 2026-01-05 09.04.07.jpg');
    expect(pastedImageName(at, 'image/x-unknown')).toBe('Pasted image 2026-01-05 09.04.07.png');
  });

  it('renames generic clipboard images and keeps the names of copied files', () => {
    const files = pastedFiles(
      [
        new File(['x'], 'image.png', { type: 'image/png' }),
        new File(['x'], '', { type: 'image/png' }),
        new File(['x'], 'holiday.png', { type: 'image/png' }),
        new File(['x'], 'notes.txt', { type: 'text/plain' }),
      ],
      at,
    );
    expect(files.map((f) => f.name)).toEqual([
      'Pasted image 2026-01-05 09.04.07.png',
      'Pasted image 2026-01-05 09.04.07.png',
      'holiday.png',
      'notes.txt',
    ]);
    expect(files[0]!.type).toBe('image/png');
  });
});

describe('emoji shortcode typing', () => {
  it.each([
    ['after a space', 'go :ro|', { q: 'ro', at: 3 }],
    ['at the start', ':TA|', { q: 'ta', at: 0 }],
    ['after a bracket', '(:ta|', { q: 'ta', at: 1 }],
    ['one character is not enough', 'go :r|', null],
    ['glued to a word (a time, a URL)', 'at 10:30|', null],
    ['a finished shortcode', ':rocket:|', null],
    ['a space ends it', ':ro x|', null],
  ])('%s', (_name, marked, expected) => {
    const caret = marked.indexOf('|');
    expect(detectShortcode(marked.replace('|', ''), caret)).toEqual(expected);
  });

  it.each([
    ['adds a space after the name', 'go :ro', 3, 'go :rocket: ', 12],
    ['completes the name the caret sits in', ':roc and', 0, ':rocket: and', 9],
    ['finishes a half-typed closing colon', 'a :ro: b', 2, 'a :rocket: b', 11],
  ])('%s', (_name, text, at, next, caret) => {
    expect(applyShortcode(text, { q: 'ro', at }, 'rocket')).toEqual({ text: next, caret });
  });
});
