// Moderation in a team: each member's own blocks (silencing the blocked person's notifications), reports of
// a message or a person, and the admins' queue where reports are handled or the message is taken down.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { demoTeam, openStream } from './helpers.mjs';
import { decodeFrame } from './wire.mjs';

let team;
before(async () => {
  team = await demoTeam();
});
after(() => team.server.stop());

const outcome = (res) => [res.status, res.body?.error ?? null];
const post = async (who, conversationId, bodyMd) => {
  const res = await team.call(who, 'POST', `/conversations/${conversationId}/messages`, { bodyMd });
  assert.equal(res.status, 201, JSON.stringify(res.body));
  return res.body.message;
};
const reportMessage = (who, id, body = { reason: 'spam', note: '' }) => team.call(who, 'POST', `/messages/${id}/report`, body);
const reportMember = (who, id, body = { reason: 'harassment', note: '' }) => team.call(who, 'POST', `/members/${id}/report`, body);
const queue = async (who, status) => (await team.call(who, 'GET', `/reports?status=${status}&limit=50`)).body.reports;
const resolve = (who, id, action) => team.call(who, 'POST', `/reports/${id}/resolve`, { action });
const mentionsOf = async (who) =>
  (await team.call(who, 'GET', '/notifications?limit=100')).body.notifications.filter((n) => n.kind === 'mention').map((n) => n.messageId);

describe('blocks', () => {
  test('a block is the blocker’s own, silences the blocked person’s mentions, and unblocking restores them', async () => {
    const { ben, chloe, outsider, general, call } = team;
    const chloeId = chloe.me.memberId;
    const cases = [
      ['oneself', ben, { memberId: ben.me.memberId }, [400, 'cannot_block_self']],
      ['someone of another team', ben, { memberId: outsider.me.memberId }, [404, 'not_found']],
      ['an unknown id', ben, { memberId: 'm_nobody' }, [404, 'not_found']],
      ['no id', ben, {}, [400, 'validation']],
      ['a spectator', team.spectator, { memberId: chloeId }, [403, null]],
    ];
    for (const [label, who, body, expected] of cases) {
      const res = await call(who, 'POST', '/blocks', body);
      assert.deepEqual([label, res.status, res.status === 403 ? null : res.body.error], [label, ...expected]);
    }

    const first = await call(ben, 'POST', '/blocks', { memberId: chloeId });
    assert.equal(first.status, 200);
    const again = await call(ben, 'POST', '/blocks', { memberId: chloeId });
    assert.deepEqual(again.body.block, first.body.block, 'blocking twice keeps the first block');
    assert.deepEqual((await call(ben, 'GET', '/blocks')).body.blocks, [first.body.block]);
    assert.deepEqual((await call(chloe, 'GET', '/blocks')).body.blocks, [], 'blocks belong to the blocker');

    const chloeSees = await openStream(team.server, chloe.token, decodeFrame);
    const silenced = await post(chloe, general, 'look @ben');
    const heard = await post(chloe, general, 'and @ada');
    assert.equal((await mentionsOf(ben)).includes(silenced.id), false);
    assert.equal((await mentionsOf(team.ada)).includes(heard.id), true);
    // Chloe hears nothing about the block.
    assert.equal(chloeSees.events.some((e) => JSON.stringify(e).includes('block')), false);
    chloeSees.close();

    assert.equal((await call(ben, 'DELETE', `/blocks/${chloeId}`)).status, 204);
    assert.deepEqual((await call(ben, 'GET', '/blocks')).body.blocks, []);
    assert.equal((await call(ben, 'DELETE', `/blocks/${chloeId}`)).status, 204, 'unblocking twice is no change');
    assert.equal((await call(ben, 'DELETE', '/blocks/mem_elsewhere')).status, 404, 'not a member of the team');
    const restored = await post(chloe, general, 'again @ben');
    assert.equal((await mentionsOf(ben)).includes(restored.id), true);
  });
});

describe('reports', () => {
  test('reporting checks the reason, the note, the reporter and the target', async () => {
    const { ada, ben, chloe, outsider, general, call } = team;
    const message = await post(chloe, general, 'buy cheap things');
    const secret = (await call(ada, 'POST', '/conversations', { kind: 'channel', name: `quiet${Date.now()}`, private: true })).body.id;
    const hidden = await post(ada, secret, 'only for admins');
    const outsiderMessage = await post(outsider, (await call(outsider, 'GET', '/conversations')).body.conversations[0].id, 'elsewhere');
    const cases = [
      ['one’s own message', () => reportMessage(chloe, message.id), [400, 'cannot_report_self']],
      ['one’s own profile', () => reportMember(ben, ben.me.memberId), [400, 'cannot_report_self']],
      ['no reason', () => reportMessage(ben, message.id, { note: 'x' }), [400, 'invalid_report']],
      ['an unknown reason', () => reportMessage(ben, message.id, { reason: 'boring' }), [400, 'invalid_report']],
      ['a note of 501 code points', () => reportMessage(ben, message.id, { reason: 'other', note: '😀'.repeat(501) }), [400, 'invalid_report']],
      ['a message the reporter cannot read', () => reportMessage(ben, hidden.id), [404, 'not_found']],
      ['a message of another team', () => reportMessage(ben, outsiderMessage.id), [404, 'not_found']],
      ['a person of another team', () => reportMember(ben, outsider.me.memberId), [404, 'not_found']],
      ['a spectator', () => call(team.spectator, 'POST', `/messages/${message.id}/report`, { reason: 'spam' }), [403, 'forbidden']],
    ];
    for (const [label, act, expected] of cases) {
      const res = await act();
      assert.deepEqual([label, res.status, res.status === 403 ? 'forbidden' : res.body.error], [label, ...expected]);
    }
    // 500 code points (emoji count as one each), trimmed, is accepted; a second open report returns the first.
    const note = `  ${'😀'.repeat(500)}  `;
    const first = await reportMessage(ben, message.id, { reason: 'other', note });
    assert.equal(first.status, 200);
    assert.deepEqual(Object.keys(first.body.report).sort(), ['createdAt', 'id', 'status']);
    const second = await reportMessage(ben, message.id, { reason: 'spam', note: 'again' });
    assert.equal(second.body.report.id, first.body.report.id);
    const listed = (await queue(ada, 'open')).filter((r) => r.id === first.body.report.id);
    assert.equal(listed.length, 1);
    assert.equal(listed[0].note, '😀'.repeat(500));
  });

  test('admins alone see the queue, with a copy of the reported message or profile', async () => {
    const { ada, ben, chloe, general, call } = team;
    const message = await post(chloe, general, 'the original words');
    const messageReport = (await reportMessage(ben, message.id, { reason: 'harassment', note: 'not nice' })).body.report;
    await call(chloe, 'PATCH', `/messages/${message.id}`, { bodyMd: 'edited afterwards' });
    const profileReport = (await reportMember(ben, chloe.me.memberId, { reason: 'spam', note: '' })).body.report;

    for (const who of [ben, chloe]) {
      assert.deepEqual(outcome(await call(who, 'GET', '/reports?status=open&limit=50')), [403, 'admin_only']);
      assert.deepEqual(outcome(await resolve(who, messageReport.id, 'dismiss')), [403, 'admin_only']);
    }
    const open = await queue(ada, 'open');
    const byId = Object.fromEntries(open.map((r) => [r.id, r]));
    assert.deepEqual(
      [byId[messageReport.id].targetKind, byId[messageReport.id].reporter.name, byId[messageReport.id].targetName, byId[messageReport.id].snapshot],
      ['message', 'Ben Okafor', 'Chloe Martin', { name: 'Chloe Martin', conversationKind: 'channel', conversationName: 'general', text: 'the original words' }],
    );
    assert.deepEqual(
      [byId[profileReport.id].targetKind, Object.keys(byId[profileReport.id].snapshot).sort()],
      ['member', ['avatarUrl', 'name', 'statusEmoji', 'statusText']],
    );
    assert.deepEqual(outcome(await call(ada, 'GET', '/reports?status=maybe')), [400, 'validation']);
  });

  test('resolving: each action once, removal takes the message down live and closes its other reports', async () => {
    const { ada, ben, chloe, general, call } = team;
    const message = await post(chloe, general, 'remove me');
    const fromBen = (await reportMessage(ben, message.id)).body.report;
    const fromAda = (await reportMessage(ada, message.id, { reason: 'inappropriate' })).body.report;
    const profile = (await reportMember(ben, chloe.me.memberId, { reason: 'other', note: 'profile' })).body.report;
    const other = (await reportMessage(ben, (await post(chloe, general, 'keep me')).id)).body.report;

    const cases = [
      ['an unknown action', fromBen.id, 'ban', [400, 'invalid_action']],
      ['removing a message of a profile report', profile.id, 'remove_message', [400, 'invalid_action']],
      ['an unknown report', 'rep_nothing', 'dismiss', [404, 'not_found']],
    ];
    for (const [label, id, action, expected] of cases) assert.deepEqual([label, outcome(await resolve(ada, id, action))], [label, expected]);

    const benSees = await openStream(team.server, ben.token, decodeFrame);
    const removed = await resolve(ada, fromBen.id, 'remove_message');
    assert.equal(removed.status, 200);
    assert.deepEqual([removed.body.report.status, removed.body.report.resolution], ['closed', 'remove_message']);
    await benSees.until((evs) => evs.find((e) => e.type === 'message.deleted' && e.messageId === message.id));
    benSees.close();
    assert.deepEqual(outcome(await reportMessage(ben, message.id)), [404, 'not_found'], 'the message is gone');

    assert.deepEqual(outcome(await resolve(ada, fromAda.id, 'dismiss')), [409, 'already_resolved'], 'the other report closed with the message');
    assert.equal((await resolve(ada, other.id, 'handled')).status, 200);
    assert.deepEqual(outcome(await resolve(ada, other.id, 'dismiss')), [409, 'already_resolved']);
    assert.equal((await resolve(ada, profile.id, 'dismiss')).status, 200);

    const closed = Object.fromEntries((await queue(ada, 'closed')).map((r) => [r.id, r.resolution]));
    assert.deepEqual(
      [closed[fromBen.id], closed[fromAda.id], closed[other.id], closed[profile.id]],
      ['remove_message', 'remove_message', 'handled', 'dismiss'],
    );
    const stillOpen = (await queue(ada, 'open')).map((r) => r.id);
    for (const id of [fromBen.id, fromAda.id, other.id, profile.id]) assert.equal(stillOpen.includes(id), false);
  });
});
