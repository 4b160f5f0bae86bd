import { resolve } from 'node:path';
import protobuf from 'protobufjs';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { CodecError, decodeFrame, decodeUtf8, isoFromMillis, WireReader } from './wireReader';

// The server's own message definitions, encoded by a real Protocol Buffers implementation: if either end
// renumbers a field or changes a wire type, these cases fail.
const root = protobuf.loadSync(resolve(__dirname, '../../server/proto/realtime.proto'));
const Frame = root.lookupType('brindlow.realtime.Frame');
const encode = (frame: Record<string, unknown>) => Frame.encode(Frame.fromObject(frame)).finish();

const bytes = (...values: number[]) => new Uint8Array(values);
const hex = (text: string) => new Uint8Array(text.match(/../g)!.map((h) => parseInt(h, 16)));

function failure(frame: Uint8Array): { kind: string; message: string } {
  try {
    decodeFrame(frame);
  } catch (err) {
    expect(err).toBeInstanceOf(CodecError);
    return { kind: (err as CodecError).kind, message: (err as CodecError).message };
  }
  throw new Error('decoded without failure');
}

describe('varints', () => {
  it.each([
    ['0', bytes(0x00), 0],
    ['1 byte max', bytes(0x7f), 127],
    ['2 bytes', bytes(0xac, 0x02), 300],
    ['7 bytes (49 bits)', bytes(0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f), 2 ** 49 - 1],
    ['8 bytes', bytes(0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01), 2 ** 49],
    ['2^53', bytes(0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x10), 2 ** 53],
    ['ten bytes ending 0x01 (-1)', bytes(0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01), -1],
    [
      '2^63 as two’s complement',
      bytes(0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01),
      -(2 ** 63),
    ],
  ])('%s', (_name, input, value) => {
    const reader = new WireReader(input);
    expect(reader.varint()).toBe(value);
    expect(reader.done).toBe(true);
  });

  it('agrees with protobufjs on large unsigned values rounded to doubles', () => {
    for (const value of [2 ** 50 + 3, 1700000000123, Number.MAX_SAFE_INTEGER]) {
      const writer = protobuf.Writer.create();
      writer.uint64(value);
      expect(new WireReader(writer.finish()).varint()).toBe(value);
    }
  });
});

describe('frame errors', () => {
  const ten = (last: number) => [0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, last];
  // Frame field 1 is the cursor, 24 a typing body (1 conversationId, 2 memberId).
  it.each([
    ['empty frame', bytes(), 'empty', 'frame has no known body'],
    ['only an unlisted field', bytes(0xf0, 0x01, 0x05), 'empty', 'frame has no known body'],
    ['only a cursor', bytes(0x0a, 0x01, 0x31), 'empty', 'frame has no known body'],
    ['truncated tag', bytes(0x80), 'malformed', 'truncated varint'],
    ['tag 0', bytes(0x00), 'malformed', 'bad tag'],
    ['varint overflow', bytes(0x18, ...ten(0x02)), 'malformed', 'varint overflow'],
    ['varint too long', bytes(0x18, ...ten(0x81), 0x00), 'malformed', 'varint too long'],
    ['length past the end', bytes(0xc2, 0x01, 0x05, 0x0a), 'malformed', 'length out of range'],
    [
      'negative length',
      bytes(0xc2, 0x01, ...[0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01]),
      'malformed',
      'length out of range',
    ],
    [
      'sub-message length past its parent',
      bytes(0xc2, 0x01, 0x02, 0x0a, 0x05),
      'malformed',
      'length out of range',
    ],
    ['invalid UTF-8', bytes(0xc2, 0x01, 0x03, 0x0a, 0x01, 0xff), 'malformed', 'invalid UTF-8'],
    ['overlong UTF-8', bytes(0xc2, 0x01, 0x04, 0x0a, 0x02, 0xc0, 0xaf), 'malformed', 'invalid UTF-8'],
    ['string sent as varint', bytes(0xc2, 0x01, 0x02, 0x08, 0x01), 'malformed', 'field 1 has wire type 0'],
    ['body sent as varint', bytes(0xc0, 0x01, 0x01), 'malformed', 'field 24 has wire type 0'],
    [
      'cursor sent as fixed32',
      bytes(0x0d, 1, 2, 3, 4, 0xc2, 0x01, 0x00),
      'malformed',
      'field 1 has wire type 5',
    ],
    ['truncated fixed64', bytes(0xc2, 0x01, 0x05, 0x19, 1, 2, 3, 4), 'malformed', 'truncated fixed64'],
    ['truncated fixed32', bytes(0xc2, 0x01, 0x03, 0x1d, 1, 2), 'malformed', 'truncated fixed32'],
    ['group wire type', bytes(0xc2, 0x01, 0x01, 0x1b), 'malformed', 'unsupported wire type 3'],
    ['unparsable JSON list', hex('a20107120532036e6f3a'), 'bad_json', 'a JSON list field does not parse'],
    [
      'generic with invalid JSON',
      bytes(0x9a, 0x06, 0x03, 0x12, 0x01, 0x7b),
      'bad_json',
      'generic event carries invalid JSON',
    ],
    [
      'generic with a JSON array',
      bytes(0x9a, 0x06, 0x04, 0x12, 0x02, 0x5b, 0x5d),
      'bad_json',
      'generic event is not an object',
    ],
    ['generic with no JSON', bytes(0x9a, 0x06, 0x00), 'bad_json', 'generic event carries invalid JSON'],
  ])('%s', (_name, frame, kind, message) => {
    expect(failure(frame)).toEqual({ kind, message });
  });
});

describe('frames encoded from the server’s definitions', () => {
  it('decodes message.new with every field, the cursor and JSON lists', () => {
    const event = decodeFrame(
      encode({
        cursor: '17-4',
        messageNew: {
          conversationId: 'c1',
          message: {
            id: 'm1',
            conversationId: 'c1',
            memberId: 'mem',
            parentId: 'root',
            bodyMd: 'héllo **wörld** 👋',
            attachmentsJson: '[{"key":"k","name":"a.png","size":3}]',
            mentions: ['a', 'b'],
            ts: 1700000000123,
            reactions: '[{"emoji":"👍","memberId":"a"}]',
            replyCount: 2,
            seq: 41,
          },
        },
      }),
    );
    expect(event).toEqual({
      type: 'message.new',
      _c: '17-4',
      conversationId: 'c1',
      message: {
        id: 'm1',
        conversationId: 'c1',
        memberId: 'mem',
        parentId: 'root',
        bodyMd: 'héllo **wörld** 👋',
        attachmentsJson: [{ key: 'k', name: 'a.png', size: 3 }],
        mentions: ['a', 'b'],
        ts: '2023-11-14T22:13:20.123Z',
        reactions: [{ emoji: '👍', memberId: 'a' }],
        replyCount: 2,
        seq: 41,
      },
    });
  });

  it('fills defaults for missing members', () => {
    expect(decodeFrame(encode({ messageNew: { message: { id: 'm' } } }))).toEqual({
      type: 'message.new',
      conversationId: '',
      message: {
        id: 'm',
        conversationId: '',
        memberId: '',
        parentId: null,
        bodyMd: '',
        attachmentsJson: [],
        mentions: [],
        ts: '1970-01-01T00:00:00.000Z',
        reactions: [],
        replyCount: 0,
      },
    });
    expect(decodeFrame(encode({ conversationRead: { conversationId: 'c' } }))).toEqual({
      type: 'conversation.read',
      conversationId: 'c',
      memberId: '',
      lastReadAt: null,
      unread: false,
    });
  });

  it.each([
    [
      { hello: { memberId: 'me', userId: 'u', subscribedConversations: ['a', 'b'] } },
      { type: 'hello', memberId: 'me', userId: 'u', subscribedConversations: ['a', 'b'] },
    ],
    [
      { hello: { memberId: 'me', rt: { v: 1, resume: true, workspaceId: 'w', cursor: '5-0' } } },
      {
        type: 'hello',
        memberId: 'me',
        userId: '',
        subscribedConversations: [],
        rt: { v: 1, resume: true, workspaceId: 'w', cursor: '5-0' },
      },
    ],
    [
      { hello: { rt: { v: 1, resume: false } } },
      {
        type: 'hello',
        memberId: '',
        userId: '',
        subscribedConversations: [],
        rt: { v: 1, resume: false, workspaceId: '', cursor: null },
      },
    ],
    [{ resumeOk: { replayed: 12, cursor: '9-1' } }, { type: 'resume.ok', replayed: 12, cursor: '9-1' }],
    [{ resumeResync: { reason: 'too_old' } }, { type: 'resume.resync', reason: 'too_old', cursor: null }],
    [
      { cursor: '3-3', ping: {} },
      { type: 'ping', _c: '3-3' },
    ],
    [
      { messageEdited: { conversationId: 'c', messageId: 'm', bodyMd: 'x', editedAt: 86400000 } },
      {
        type: 'message.edited',
        conversationId: 'c',
        messageId: 'm',
        bodyMd: 'x',
        editedAt: '1970-01-02T00:00:00.000Z',
      },
    ],
    [
      { messageDeleted: { conversationId: 'c', messageId: 'm' } },
      { type: 'message.deleted', conversationId: 'c', messageId: 'm' },
    ],
    [
      { reactionToggled: { conversationId: 'c', messageId: 'm', memberId: 'a', emoji: '🎉', added: true } },
      {
        type: 'reaction.toggled',
        conversationId: 'c',
        messageId: 'm',
        memberId: 'a',
        emoji: '🎉',
        added: true,
      },
    ],
    [
      { typing: { conversationId: 'c', memberId: 'a' } },
      { type: 'typing', conversationId: 'c', memberId: 'a' },
    ],
    [
      { presenceUpdate: { memberId: 'a', status: 4 } },
      { type: 'presence.update', memberId: 'a', status: 'working' },
    ],
    [
      { presenceUpdate: { memberId: 'a', status: 7 } },
      { type: 'presence.update', memberId: 'a', status: null },
    ],
    [{ presenceUpdate: { memberId: 'a' } }, { type: 'presence.update', memberId: 'a', status: null }],
    [
      { conversationRead: { conversationId: 'c', memberId: 'a', lastReadAt: 0, unread: true } },
      {
        type: 'conversation.read',
        conversationId: 'c',
        memberId: 'a',
        lastReadAt: '1970-01-01T00:00:00.000Z',
        unread: true,
      },
    ],
    [
      { agentRunStarted: { agentId: 'ag', runId: 'r', trigger: 'mention', agentName: 'Bot' } },
      {
        type: 'agent.run.started',
        conversationId: null,
        agentId: 'ag',
        agentName: 'Bot',
        agentHandle: null,
        runId: 'r',
        trigger: 'mention',
      },
    ],
    [
      { agentRunFinished: { conversationId: 'c', agentId: 'ag', runId: 'r', status: 'ok' } },
      { type: 'agent.run.finished', conversationId: 'c', agentId: 'ag', runId: 'r', status: 'ok' },
    ],
    [
      { cursor: '8-0', generic: { type: 'task.new', json: '{"type":"task.new","task":{"id":"task_1"}}' } },
      { type: 'task.new', task: { id: 'task_1' }, _c: '8-0' },
    ],
  ])('%o', (frame, event) => {
    expect(decodeFrame(encode(frame))).toEqual(event);
  });

  it('skips unknown fields inside bodies and lets the last body win', () => {
    const writer = protobuf.Writer.create();
    writer.uint32((30 << 3) | 2).string('ignored'); // unknown frame field
    writer
      .uint32((24 << 3) | 2)
      .fork()
      .uint32((1 << 3) | 2)
      .string('first')
      .ldelim();
    writer
      .uint32((25 << 3) | 2)
      .fork()
      .uint32((9 << 3) | 1)
      .fixed64(7) // unknown body fields of each skippable wire type
      .uint32((10 << 3) | 5)
      .fixed32(7)
      .uint32((11 << 3) | 0)
      .uint32(300)
      .uint32((1 << 3) | 2)
      .string('a')
      .uint32((1 << 3) | 2)
      .string('b') // last occurrence wins
      .uint32((2 << 3) | 0)
      .uint32(1)
      .ldelim();
    expect(decodeFrame(writer.finish())).toEqual({
      type: 'presence.update',
      memberId: 'b',
      status: 'online',
    });
  });
});

describe('timestamps', () => {
  it.each([
    [0, '1970-01-01T00:00:00.000Z'],
    [1, '1970-01-01T00:00:00.001Z'],
    [253402300799999, '9999-12-31T23:59:59.999Z'],
    [253402300800000, null],
    [-62167219200000, '0000-01-01T00:00:00.000Z'],
    [-62167219200001, null],
  ])('%i ms → %s', (ms, iso) => {
    expect(isoFromMillis(ms)).toBe(iso);
  });
});

describe('timestamp formatting agrees with the platform', () => {
  it('on a spread of instants across the supported years', () => {
    const from = -62167219200000;
    const to = 253402300799999;
    for (let i = 0; i <= 2000; i++) {
      const ms = Math.min(to, Math.floor(from + ((to - from) * i) / 2000) + (i % 7) * 37);
      expect(isoFromMillis(ms), String(ms)).toBe(new Date(ms).toISOString().replace(/^\+0*(\d{4})/, '$1'));
    }
    for (const ms of [951782400000, 951868799999, 4107542400000, -1, -86400001, 1700000000123]) {
      expect(isoFromMillis(ms), String(ms)).toBe(new Date(ms).toISOString());
    }
  });
});

describe('strings', () => {
  // A leading byte-order mark is part of the string: the sender's text is kept as sent.
  const platform = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
  const viaPlatform = (b: Uint8Array) => {
    try {
      return platform.decode(b);
    } catch {
      return 'refused';
    }
  };
  const viaReader = (b: Uint8Array) => {
    try {
      return decodeUtf8(b, 0, b.length);
    } catch {
      return 'refused';
    }
  };

  it('decode exactly as the strict platform decoder does, short or long, valid or not', () => {
    // Random bytes are mostly invalid; encoded text is always valid, and a bit flipped in it sits near the edge.
    const text = fc.string({ unit: 'binary', maxLength: 300 }).map((s) => new TextEncoder().encode(s));
    const flipped = fc
      .tuple(text, fc.nat(), fc.integer({ min: 0, max: 7 }))
      .map(([b, at, bit]) => (b.length ? b.map((x, i) => (i === at % b.length ? x ^ (1 << bit) : x)) : b));
    for (const bytes of [fc.uint8Array({ maxLength: 600 }), text, flipped]) {
      fc.assert(
        fc.property(bytes, (b) => {
          expect(viaReader(b)).toBe(viaPlatform(b));
        }),
        { numRuns: 2000 },
      );
    }
  });
});
