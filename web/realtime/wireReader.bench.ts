// @vitest-environment node
// Decoding "message.new" frames with the binary reader against JSON.parse of the same events as text.
// Run with `npm run bench`; a benchmark, never part of the test run.
import { resolve } from 'node:path';
import protobuf from 'protobufjs';
import { bench, describe } from 'vitest';
import { decodeFrame } from './wireReader';

const root = protobuf.loadSync(resolve(__dirname, '../../server/proto/realtime.proto'));
const Frame = root.lookupType('brindlow.realtime.Frame');

const COUNT = 1000;
const binary: Uint8Array[] = [];
const text: string[] = [];
for (let i = 0; i < COUNT; i++) {
  const message = {
    id: `msg_${i.toString(36).padStart(12, '0')}`,
    conversationId: 'conv_general',
    memberId: `mem_${i % 17}`,
    bodyMd: `Deploy ${i} finished — **all green**, see the board for details. @ann can you check the numbers?`,
    mentions: ['mem_ann'],
    ts: 1_700_000_000_000 + i * 1000,
    replyCount: i % 3,
    seq: i,
  };
  const cursor = `${1000 + i}-0`;
  binary.push(
    Frame.encode(
      Frame.fromObject({
        cursor,
        messageNew: {
          conversationId: 'conv_general',
          message: { ...message, attachmentsJson: '[]', reactions: '[]' },
        },
      }),
    ).finish(),
  );
  text.push(
    JSON.stringify({
      type: 'message.new',
      _c: cursor,
      conversationId: 'conv_general',
      message: {
        ...message,
        parentId: null,
        attachmentsJson: [],
        reactions: [],
        ts: new Date(message.ts).toISOString(),
      },
    }),
  );
}

describe('message.new ×1000', () => {
  bench('WireReader (binary frames)', () => {
    for (const frame of binary) decodeFrame(frame);
  });
  bench('JSON.parse (text frames)', () => {
    for (const frame of text) JSON.parse(frame);
  });
});
