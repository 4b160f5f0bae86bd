// One agent's page and its owner's settings (/agents/{id}), the server's DM gate for owner-only bots, and
// budgets the engine obeys: a paused bot reports "paused" in the lists, says why once and starts no run.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { demoTeam } from './helpers.mjs';

let team;
let call;
let helper;
let scout;
before(async () => {
  team = await demoTeam(['--dev', '--bot-start-ms', '0', '--bot-reply-ms', '50']);
  call = team.call;
  const items = (await call(team.ada, 'GET', '/tarnwick-bots')).body.items;
  helper = items.find((b) => b.handle === 'helper');
  scout = items.find((b) => b.handle === 'scout');
});
after(() => team.server.stop());

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const expectError = (res, status, code, label) => {
  assert.equal(res.status, status, `${label}: ${JSON.stringify(res.body)}`);
  assert.equal(res.body.error, code, label);
};
const detail = async (who, agentId) => (await call(who, 'GET', `/agents/${agentId}`)).body;
const post = async (who, conversationId, bodyMd) => {
  const res = await call(who, 'POST', `/conversations/${conversationId}/messages`, { bodyMd });
  assert.equal(res.status, 201, JSON.stringify(res.body));
  return res.body.message;
};
const messagesOf = async (who, conversationId, query = '?limit=100') =>
  (await call(who, 'GET', `/conversations/${conversationId}/messages${query}`)).body.messages;
const statuses = async (who) =>
  Object.fromEntries((await call(who, 'GET', '/agents')).body.agents.map((a) => [a.handle, a.status]));

// Waits for the agent's newest run to finish (runs end by themselves after --bot-reply-ms).
async function finishedRun(who, agentId, count) {
  for (let i = 0; i < 200; i += 1) {
    const runs = (await detail(who, agentId)).recentRuns;
    if (runs.length >= count && runs[0].status !== 'running') return runs[0];
    await sleep(50);
  }
  throw new Error('run did not finish');
}

describe('agents', () => {
  test('the agent page: identity, visible channels and recent runs with their trace and cost', async () => {
    const before = (await detail(team.ben, helper.agentId)).recentRuns.length;
    await post(team.ben, team.general, '@helper what is new?');
    const run = await finishedRun(team.ben, helper.agentId, before + 1);
    assert.deepEqual(
      [run.status, run.trigger, run.traceJson, run.summary, run.costUsd],
      ['ok', 'mention', ['read message', 'drafted reply', 'posted'], 'Answered in the conversation.', 0.002],
    );
    assert.ok(run.durationSec >= 0);
    const page = await detail(team.ben, helper.agentId);
    assert.deepEqual(
      [page.agent.handle, page.agent.status, page.agent.configJson, page.agent.ownerIsMe],
      ['helper', 'idle', { dmPolicy: 'team' }, false],
    );
    assert.deepEqual(page.channels.map((c) => c.name), ['general']);
    assert.equal((await detail(team.ada, helper.agentId)).agent.ownerIsMe, true);
    assert.equal((await call(team.spectator, 'GET', `/agents/${helper.agentId}`)).status, 200);
    expectError(await call(team.outsider, 'GET', `/agents/${helper.agentId}`), 404, 'not_found', "another team's agent");
    expectError(await call(team.ada, 'GET', '/agents/ag_nope'), 404, 'not_found', 'unknown');
  });

  test('settings: owner only, checked key by key, merged into what is stored', async () => {
    const path = `/agents/${helper.agentId}`;
    const cases = [
      [team.ben, { config: { dmPolicy: 'owner' } }, 403, 'not_agent_owner', 'not the owner'],
      [team.ada, {}, 400, 'validation', 'no config'],
      [team.ada, { config: {} }, 400, 'validation', 'empty config'],
      [team.ada, { config: { dmPolicy: 'anyone' } }, 400, 'validation', 'unknown policy'],
      [team.ada, { config: { chainPauseAt: -1 } }, 400, 'validation', 'negative'],
      [team.ada, { config: { chainPauseAt: 10001 } }, 400, 'validation', 'over the largest'],
      [team.ada, { config: { chainPauseAt: 1.5 } }, 400, 'validation', 'not an integer'],
      [team.ada, { config: { chainPauseAt: '5' } }, 400, 'validation', 'as text'],
      [team.ada, { config: { model: 'big' } }, 400, 'validation', 'a key the owner does not set here'],
    ];
    for (const [who, body, status, code, label] of cases) expectError(await call(who, 'PATCH', path, body), status, code, label);
    assert.deepEqual((await detail(team.ada, helper.agentId)).agent.configJson, { dmPolicy: 'team' }, 'nothing changed');

    const res = await call(team.ada, 'PATCH', path, { config: { chainPauseAt: 0 } });
    assert.equal(res.status, 200);
    assert.deepEqual(res.body.agent.configJson, { dmPolicy: 'team', chainPauseAt: 0 });
    assert.deepEqual((await detail(team.ben, helper.agentId)).agent.configJson, { dmPolicy: 'team', chainPauseAt: 0 });
  });

  test('an owner-only bot: no new DM for anyone else, and an existing DM gets one notice instead of a run', async () => {
    const open = (who) => call(who, 'POST', '/conversations', { kind: 'dm', memberIds: [scout.memberId] });
    expectError(await open(team.ben), 403, 'bot_dm_owner_only', 'Ben to Scout');
    assert.ok([200, 201].includes((await open(team.ada)).status), 'its owner');

    await call(team.ada, 'PATCH', `/agents/${scout.agentId}`, { config: { dmPolicy: 'team' } });
    const dm = await open(team.ben);
    assert.equal(dm.status, 201);
    await call(team.ada, 'PATCH', `/agents/${scout.agentId}`, { config: { dmPolicy: 'owner' } });
    const runs = (await detail(team.ada, scout.agentId)).recentRuns.length;
    await post(team.ben, dm.body.id, 'are you there?');
    await post(team.ben, dm.body.id, 'hello?');
    const said = (await messagesOf(team.ben, dm.body.id)).filter((m) => m.memberId === scout.memberId);
    assert.deepEqual(
      said.map((m) => m.bodyMd),
      ['Only my owner can message me directly — mention @scout in a channel instead.'],
    );
    assert.equal((await detail(team.ada, scout.agentId)).recentRuns.length, runs, 'no run');
  });

  test('budgets: a team cap of 0 pauses every bot, which says why once and starts no run', async () => {
    const ws = team.ada.me.workspaceId;
    assert.equal((await call(team.ada, 'PATCH', `/workspaces/${ws}`, { budgetUsdMonth: 0 })).status, 200);
    assert.deepEqual(await statuses(team.ben), { helper: 'paused', scout: 'paused' });
    const directory = (await call(team.ben, 'GET', '/members')).body.agents;
    assert.ok(directory.every((a) => a.status === 'paused'));

    const runs = (await detail(team.ada, helper.agentId)).recentRuns.length;
    const first = await post(team.ben, team.general, '@helper summarise the week');
    const second = await post(team.ben, team.general, '@helper anyone?');
    const notices = (await messagesOf(team.ben, team.general, `?parent_id=${first.id}&limit=100`)).filter(
      (m) => m.memberId === helper.memberId && m.bodyMd.startsWith("I'm paused"),
    );
    assert.deepEqual(
      notices.map((m) => [m.bodyMd, m.parentId]),
      [["I'm paused: the team's monthly agent budget is used up.", first.id]],
    );
    const again = await messagesOf(team.ben, team.general, `?parent_id=${second.id}&limit=100`);
    assert.ok(!again.some((m) => m.memberId === helper.memberId), 'once per conversation and day');
    assert.equal((await detail(team.ada, helper.agentId)).recentRuns.length, runs, 'no run');

    await call(team.ada, 'PATCH', `/workspaces/${ws}`, { budgetUsdMonth: null });
    assert.deepEqual(await statuses(team.ben), { helper: 'idle', scout: 'idle' });
  });

  test("a bot's own cap: spend this month counts, last month's does not", async () => {
    await call(team.ada, 'POST', `/dev/agents/${helper.agentId}/spend`, { usd: 50, at: '2000-01-15T00:00:00.000Z' });
    assert.equal((await statuses(team.ben)).helper, 'idle');
    await call(team.ada, 'POST', `/dev/agents/${helper.agentId}/spend`, { usd: 10 });
    assert.deepEqual(await statuses(team.ben), { helper: 'paused', scout: 'idle' });
    await call(team.ada, 'PATCH', `/tarnwick-bots/${helper.agentId}`, { budgetUsdMonth: null });
    assert.equal((await statuses(team.ben)).helper, 'idle', 'no cap, no pause');
  });
});
