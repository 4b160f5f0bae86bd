// Linking platform bots into a team (/tarnwick-bots, /me/tarnwick/bot-sources) and the engine answering
// every linked bot: the demo's seeded bots, refusals read back, soft unlinking, stale links and the
// wallet paying each turn.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { demoTeam } from './helpers.mjs';

let team;
let call;
before(async () => {
  team = await demoTeam(['--dev', '--bot-start-ms', '0', '--bot-reply-ms', '50']);
  call = team.call;
});
after(() => team.server.stop());

const linked = async (who) => (await call(who, 'GET', '/tarnwick-bots')).body.items;
const sources = async (who) => (await call(who, 'GET', '/me/tarnwick/bot-sources')).body.items;
const expectError = (res, status, code, label) => {
  assert.equal(res.status, status, `${label}: ${JSON.stringify(res.body)}`);
  assert.equal(res.body.error, code, label);
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls until a message by `memberId` appears after `asked`: in its thread, or after it when `inThread` is false.
async function replyFrom(who, conversationId, memberId, asked, inThread = true) {
  const query = inThread ? `?parent_id=${asked.id}&limit=100` : '?limit=100';
  for (let i = 0; i < 200; i += 1) {
    const { messages } = (await call(who, 'GET', `/conversations/${conversationId}/messages${query}`)).body;
    const found = messages.find((m) => m.memberId === memberId && m.id !== asked.id && (inThread || m.seq > asked.seq));
    if (found) return found;
    await sleep(50);
  }
  throw new Error(`no reply from ${memberId}`);
}

const post = async (who, conversationId, bodyMd) => {
  const res = await call(who, 'POST', `/conversations/${conversationId}/messages`, { bodyMd });
  assert.equal(res.status, 201, JSON.stringify(res.body));
  return res.body.message;
};

async function drafterSource() {
  const [lab] = await sources(team.ada);
  return { botWorkspaceId: lab.botWorkspaceId, botId: lab.bots.find((b) => b.name === 'Drafter').botId };
}

describe('linked bots', () => {
  test("the demo seeds Ada's Demo Lab: @helper and Scout linked, Drafter free, each seen as its viewer may", async () => {
    const [lab] = await sources(team.ada);
    assert.deepEqual(
      [lab.name, lab.runState, lab.bots.map((b) => [b.name, b.linkedInTeam])],
      ['Demo Lab', 'running', [['Helper', true], ['Scout', true], ['Drafter', false]]],
    );
    const row = (b) => [b.handle, b.listen, b.budgetUsdMonth, b.runState, b.stale, b.ownerIsMe, b.canDm];
    assert.deepEqual((await linked(team.ada)).map(row), [
      ['helper', 'mention', 10, 'running', false, true, true],
      ['scout', 'thread', 10, 'running', false, true, true],
    ]);
    // Helper takes DMs from the whole team, Scout only from its owner.
    assert.deepEqual((await linked(team.ben)).map(row).map((r) => [r[0], r[5], r[6]]), [
      ['helper', false, true],
      ['scout', false, false],
    ]);
    assert.deepEqual((await linked(team.spectator)).map((b) => [b.handle, b.ownerIsMe]), [
      ['helper', false],
      ['scout', false],
    ]);
  });

  test('linking refuses guests, bots of others, bad settings and a second link, then brings the bot into #general', async () => {
    const drafter = await drafterSource();
    const cases = [
      [team.ben, drafter, 404, 'bot_not_found', "someone else's bot"],
      [team.ada, { ...drafter, botWorkspaceId: 'bw_nope' }, 404, 'bot_not_found', 'wrong workspace'],
      [team.ada, { botId: drafter.botId }, 400, 'invalid_request', 'no workspace id'],
      [team.ada, { ...drafter, listen: 'loud' }, 400, 'invalid_request', 'unknown listen mode'],
      [team.ada, { ...drafter, budgetUsdMonth: 1.234 }, 400, 'invalid_request', 'three decimals'],
      [team.ada, { ...drafter, budgetUsdMonth: -1 }, 400, 'invalid_request', 'negative budget'],
      [team.ada, { ...drafter, budgetUsdMonth: 1_000_000.01 }, 400, 'invalid_request', 'over a million'],
      [team.ada, { ...drafter, budgetUsdMonth: '5' }, 400, 'invalid_request', 'budget as text'],
    ];
    for (const [who, body, status, code, label] of cases)
      expectError(await call(who, 'POST', '/tarnwick-bots', { listen: 'mention', ...body }), status, code, label);
    assert.equal((await call(team.ada, 'POST', `/dev/members/${team.ben.me.memberId}/role`, { role: 'guest' })).status, 204);
    expectError(await call(team.ben, 'POST', '/tarnwick-bots', { ...drafter, listen: 'mention' }), 403, 'forbidden', 'guest');
    await call(team.ada, 'POST', `/dev/members/${team.ben.me.memberId}/role`, { role: 'member' });
    assert.equal((await linked(team.ada)).length, 2, 'nothing linked by a refused request');

    const res = await call(team.ada, 'POST', '/tarnwick-bots', { ...drafter, listen: 'mention' });
    assert.equal(res.status, 201);
    expectError(await call(team.ada, 'POST', '/tarnwick-bots', { ...drafter, listen: 'mention' }), 409, 'already_linked', 'twice');
    const item = (await linked(team.ada)).find((b) => b.agentId === res.body.agent.agentId);
    assert.deepEqual([item.handle, item.budgetUsdMonth, item.listen], ['drafter', 10, 'mention']);
    assert.ok((await call(team.ben, 'GET', '/agents')).body.agents.some((a) => a.handle === 'drafter'));
    const general = (await call(team.ada, 'GET', '/conversations')).body.conversations.find((c) => c.id === team.general);
    assert.ok(general.memberIds.includes(item.memberId));
  });

  test('a linked bot answers a mention in its thread, and its owner pays for the turn', async () => {
    const drafter = (await linked(team.ada)).find((b) => b.handle === 'drafter');
    const before = (await call(team.ada, 'GET', '/me/tarnwick/balance')).body.balanceMicroUsd;
    const asked = await post(team.ben, team.general, '@drafter what is on the board?');
    const reply = await replyFrom(team.ben, team.general, drafter.memberId, asked);
    assert.match(reply.bodyMd, /^Hi @ben! I'm Drafter/);
    assert.equal((await call(team.ada, 'GET', '/me/tarnwick/balance')).body.balanceMicroUsd, before - 2000);
    assert.equal((await linked(team.ada)).find((b) => b.handle === 'drafter').spentUsdMonth, 0.002);
  });

  test('settings: owner only, at least one field, read back', async () => {
    const drafter = (await linked(team.ada)).find((b) => b.handle === 'drafter');
    const path = `/tarnwick-bots/${drafter.agentId}`;
    expectError(await call(team.ben, 'PATCH', path, { listen: 'all' }), 403, 'not_agent_owner', 'not the owner');
    expectError(await call(team.ada, 'PATCH', path, {}), 400, 'invalid_request', 'empty');
    expectError(await call(team.ada, 'PATCH', path, { budgetUsdMonth: 0.001 }), 400, 'invalid_request', 'fraction of a cent');
    expectError(await call(team.ada, 'PATCH', '/tarnwick-bots/ag_nope', { listen: 'all' }), 404, 'not_found', 'unknown agent');
    const res = await call(team.ada, 'PATCH', path, { listen: 'all', budgetUsdMonth: null });
    assert.deepEqual(res.body, { agent: { agentId: drafter.agentId, listen: 'all', budgetUsdMonth: null } });
    const read = (await linked(team.ada)).find((b) => b.handle === 'drafter');
    assert.deepEqual([read.listen, read.budgetUsdMonth], ['all', null]);
  });

  test('unlinking is soft: the bot leaves the team, its messages stay, and linking it again revives it', async () => {
    const drafter = (await linked(team.ada)).find((b) => b.handle === 'drafter');
    const said = (await call(team.ada, 'GET', `/conversations/${team.general}/messages?limit=100`)).body.messages;
    expectError(await call(team.ben, 'DELETE', `/tarnwick-bots/${drafter.agentId}`), 403, 'not_agent_owner', 'member');
    assert.equal((await call(team.ada, 'DELETE', `/tarnwick-bots/${drafter.agentId}`)).status, 204);
    assert.ok(!(await linked(team.ada)).some((b) => b.handle === 'drafter'));
    assert.ok(!(await call(team.ada, 'GET', '/agents')).body.agents.some((a) => a.handle === 'drafter'));
    const members = (await call(team.ada, 'GET', '/members')).body;
    assert.ok(!JSON.stringify(members).includes(drafter.memberId));
    assert.deepEqual((await call(team.ada, 'GET', `/conversations/${team.general}/messages?limit=100`)).body.messages, said);
    assert.equal((await sources(team.ada))[0].bots.find((b) => b.name === 'Drafter').linkedInTeam, false);

    const again = await call(team.ada, 'POST', '/tarnwick-bots', { ...(await drafterSource()), listen: 'mention' });
    assert.deepEqual([again.body.agent.agentId, again.body.agent.memberId], [drafter.agentId, drafter.memberId]);
  });

  test('deleting the workspace turns its links stale: no answers, no DMs, and Remove still works', async () => {
    const ws = (
      await call(team.ada, 'POST', '/me/tarnwick/workspaces', { name: 'Short lived', vcpu: 1, memMb: 2048, diskGb: 10, slots: 5 })
    ).body.id;
    const botId = (await call(team.ada, 'POST', `/me/tarnwick/workspaces/${ws}/bots`, { name: 'Ephemeral', model: 'flow' })).body.id;
    const link = (await call(team.ada, 'POST', '/tarnwick-bots', { botWorkspaceId: ws, botId, listen: 'mention' })).body.agent;
    const asked = await post(team.ada, team.general, '@ephemeral are you there?');
    await replyFrom(team.ada, team.general, link.memberId, asked);

    assert.equal((await call(team.ada, 'DELETE', `/me/tarnwick/workspaces/${ws}`)).status, 204);
    const stale = (await linked(team.ada)).find((b) => b.agentId === link.agentId);
    assert.deepEqual([stale.stale, stale.runState, stale.canDm], [true, 'unknown', false]);
    const history = (await call(team.ada, 'GET', `/conversations/${team.general}/messages?parent_id=${asked.id}&limit=100`)).body;
    assert.ok(history.messages.some((m) => m.memberId === link.memberId), 'its reply stays');
    assert.equal((await call(team.ada, 'DELETE', `/tarnwick-bots/${link.agentId}`)).status, 204);
    assert.ok(!(await linked(team.ada)).some((b) => b.agentId === link.agentId));
  });

  test('a reply quoting a long text cuts it between characters, and the message is stored once', async () => {
    const helper = (await linked(team.ada)).find((b) => b.handle === 'helper');
    const dm = (await call(team.ada, 'POST', '/conversations', { kind: 'dm', memberIds: [helper.memberId] })).body.id;
    // One ASCII letter first, so that a cut after 200 bytes lands inside a two-byte letter.
    const text = `a${'é'.repeat(250)}`;
    const asked = await post(team.ada, dm, text);
    const reply = await replyFrom(team.ada, dm, helper.memberId, asked, false);
    assert.ok(reply.bodyMd.includes(`"a${'é'.repeat(198)}…"`), reply.bodyMd);
    const all = (await call(team.ada, 'GET', `/conversations/${dm}/messages?limit=100`)).body.messages;
    assert.equal(all.filter((m) => m.id === asked.id).length, 1);
  });
});
