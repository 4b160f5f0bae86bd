// What the conversation endpoints answer to bodies and parameters no client of ours sends: wrong JSON
// types, missing fields, huge values, negative or huge limits and ids that do not exist. Every case must
// be a clear 400 or 404 naming the problem (or a plain empty answer), never a 500, and the server must
// keep serving.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { api, demoTeam } from './helpers.mjs';

let team;
let message;
before(async () => {
  // --dev: the stand-in translator answers, so its input checks are reached.
  team = await demoTeam(['--dev']);
  const posted = await team.call(team.ada, 'POST', `/conversations/${team.general}/messages`, {
    bodyMd: 'target',
  });
  message = posted.body.message.id;
});
after(() => team.server.stop());

const huge = 'x'.repeat(200_000);
const big = 10 ** 20;
// [method, path, body, expected status]; `G` stands for #general and `M` for a message of Ada's there.
const cases = [
  // Conversations
  ['POST', '/conversations', [], 400],
  ['POST', '/conversations', 'channel', 400],
  ['POST', '/conversations', { kind: 7, name: 'x' }, 400],
  ['POST', '/conversations', { kind: 'channel' }, 400],
  ['POST', '/conversations', { kind: 'channel', name: ['a'] }, 400],
  ['POST', '/conversations', { kind: 'channel', name: huge }, 400],
  ['POST', '/conversations', { kind: 'channel', name: 'ok-name', private: 'yes', topic: 5 }, 400],
  ['POST', '/conversations', { kind: 'dm', memberIds: 'm1' }, 400],
  ['POST', '/conversations', { kind: 'dm', memberIds: [1, null] }, 400],
  ['POST', '/conversations', { kind: 'dm', memberIds: ['no-such-member'] }, 400],
  ['GET', '/conversations/no-such-id', undefined, 404],
  ['GET', `/conversations/${'z'.repeat(5000)}`, undefined, 404],
  ['PATCH', '/conversations/G', { name: 12 }, 400],
  ['PATCH', '/conversations/G', { topic: { a: 1 } }, 400],
  ['PATCH', '/conversations/G', [], 400],
  ['PATCH', '/conversations/no-such-id', { name: 'x' }, 404],
  ['POST', '/conversations/G/mute', {}, 400],
  ['POST', '/conversations/G/mute', { muted: 'true' }, 400],
  ['POST', '/conversations/G/members', { memberIds: {} }, 400],
  ['POST', '/conversations/G/members', { memberIds: [big] }, 400],
  ['DELETE', '/conversations/G/members/no-such-member', undefined, 404],
  ['GET', '/conversations/no-such-id/pins', undefined, 404],
  // Message pages
  ['GET', '/conversations/G/messages?limit=-1', undefined, 400],
  ['GET', '/conversations/G/messages?limit=0', undefined, 400],
  ['GET', `/conversations/G/messages?limit=${big}`, undefined, 400],
  ['GET', '/conversations/G/messages?limit=1e3', undefined, 400],
  ['GET', '/conversations/G/messages?beforeSeq=-5', undefined, 400],
  ['GET', '/conversations/G/messages?beforeSeq=99999999999999999999999', undefined, 400],
  ['GET', '/conversations/G/messages?before=not-a-time', undefined, 400],
  ['GET', '/conversations/G/messages?parent_id=no-such-message', undefined, 404],
  ['GET', '/conversations/no-such-id/messages', undefined, 404],
  ['GET', '/conversations/G/messages/around', undefined, 400],
  ['GET', '/conversations/G/messages/around?messageId=no-such-message', undefined, 404],
  ['GET', '/conversations/G/messages/around?messageId=M&before=-1', undefined, 400],
  ['GET', `/conversations/G/messages/around?messageId=M&after=${big}`, undefined, 400],
  // Sending
  ['POST', '/conversations/G/messages', [], 400],
  ['POST', '/conversations/G/messages', { bodyMd: 5 }, 400],
  ['POST', '/conversations/G/messages', { bodyMd: huge }, 400],
  ['POST', '/conversations/G/messages', { bodyMd: 'x', parentId: 5 }, 400],
  ['POST', '/conversations/G/messages', { bodyMd: 'x', parentId: 'no-such-message' }, 400],
  ['POST', '/conversations/G/messages', { bodyMd: 'x', attachments: 'a' }, 400],
  ['POST', '/conversations/G/messages', { bodyMd: 'x', attachments: [{ key: 5 }] }, 400],
  ['POST', '/conversations/G/messages', { bodyMd: 'x', attachments: [{ key: 'no-such-upload' }] }, 400],
  ['POST', '/conversations/G/messages', { bodyMd: 'x', clientMessageId: huge }, 400],
  ['POST', '/conversations/no-such-id/messages', { bodyMd: 'x' }, 404],
  ['POST', '/conversations/no-such-id/read', undefined, 404],
  // Acting on messages
  ['PATCH', '/messages/M', {}, 400],
  ['PATCH', '/messages/M', { bodyMd: ['x'] }, 400],
  ['PATCH', '/messages/M', { bodyMd: huge }, 400],
  ['PATCH', '/messages/no-such-message', { bodyMd: 'x' }, 404],
  ['DELETE', '/messages/no-such-message', undefined, 404],
  ['POST', '/messages/M/reactions', {}, 400],
  ['POST', '/messages/M/reactions', { emoji: 1 }, 400],
  ['POST', '/messages/M/reactions', { emoji: huge }, 400],
  ['POST', '/messages/no-such-message/reactions', { emoji: '👍' }, 404],
  ['POST', '/messages/no-such-message/pin', {}, 404],
  ['POST', '/messages/no-such-message/unread-from', {}, 404],
  ['POST', '/messages/M/translate', {}, 400],
  ['POST', '/messages/M/translate', { target: { lang: 'ko' } }, 400],
  ['POST', '/messages/no-such-message/translate', { target: 'ko' }, 404],
  // Search, notifications, files
  // No words: nothing matches, which is an answer rather than an error.
  ['GET', '/search', undefined, 200],
  ['GET', `/search?q=${huge.slice(0, 5000)}`, undefined, 400],
  ['GET', '/search?q=hello&limit=-3', undefined, 400],
  ['GET', `/search?q=hello&limit=${big}`, undefined, 400],
  ['GET', '/notifications?limit=0', undefined, 400],
  ['GET', '/notifications?limit=abc', undefined, 400],
  ['GET', '/notifications?before=garbage', undefined, 400],
  ['POST', '/notifications/read-by-conversation', {}, 400],
  ['POST', '/notifications/read-by-conversation', { conversationId: 3 }, 400],
  ['POST', '/notifications/no-such-notification/read', undefined, 404],
  ['POST', '/files/delete', {}, 400],
  ['POST', '/files/delete', { key: 5, source: 'message', id: 'M' }, 400],
  ['POST', '/files/delete', { key: '../../brindlow.db', source: 'message', id: 'M' }, 400],
  ['POST', '/files/delete', { key: 'abc', source: 'elsewhere', id: 'M' }, 404],
  ['POST', '/files/delete', { key: 'abc', source: 'message', id: 'no-such-message' }, 404],
];

test('hostile bodies and parameters get a clear 400 or 404, never a server error', async () => {
  const failures = [];
  for (const [method, template, body, expected] of cases) {
    const path = template.replaceAll('/G', `/${team.general}`).replaceAll('M', message);
    const res = await team.call(team.ada, method, path, body);
    const named = expected === 200 || typeof res.body?.error === 'string';
    if (res.status !== expected || !named)
      failures.push(
        `${method} ${template} ${JSON.stringify(body)?.slice(0, 60)} → ${res.status} ${JSON.stringify(res.body)?.slice(0, 120)}`,
      );
  }
  assert.deepEqual(failures, []);
});

test('bodies that are not JSON at all are refused, and the server keeps serving', async () => {
  const raw = ['{', 'null', '"text"', '{"bodyMd": "x"', '\u0000\u0001', '{"bodyMd":"x"}'.repeat(3)];
  for (const text of raw) {
    const res = await api(team.server, 'POST', `/conversations/${team.general}/messages`, {
      token: team.ada.token,
      raw: text,
      headers: { 'content-type': 'application/json' },
    });
    assert.equal(res.status, 400, `${JSON.stringify(text)} → ${res.status}`);
  }
  const deep = '['.repeat(100_000) + ']'.repeat(100_000);
  const res = await api(team.server, 'POST', '/conversations', {
    token: team.ada.token,
    raw: deep,
    headers: { 'content-type': 'application/json' },
  });
  assert.ok([400, 413].includes(res.status), `deep nesting → ${res.status}`);
  assert.equal((await team.call(team.ada, 'GET', '/conversations')).status, 200);
});
