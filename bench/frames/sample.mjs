// The "message.new" events the frame benchmarks decode: each as the binary frame the server sends and as
// the JSON text of the same event, built from the server's own schema.
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const protobuf = createRequire(path.join(root, 'web/package.json'))('protobufjs');

export function messageNewFrames(count = 1000) {
  const schema = protobuf.loadSync(path.join(root, 'server/proto/realtime.proto'));
  const Frame = schema.lookupType('brindlow.realtime.Frame');
  const binary = [];
  const text = [];
  for (let i = 0; i < count; i++) {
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
  return { binary, text };
}
