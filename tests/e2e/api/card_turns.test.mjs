// A bot mentioned in a card's comment takes a turn like a chat turn: its owner's wallet pays for it, "start"
// and "done" change the card, "done" with the work withheld fails the run (still paid: the turn was taken),
// a cap that is spent stops the turn with a comment, and a turn pending when the server dies is finished
// after the restart.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { callerOf, signInDemo, startServer } from './helpers.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const TURN_MICROS = 2000;

async function until(check, label, tries = 400) {
  for (let i = 0; i < tries; i += 1) {
    const value = await check();
    if (value) return value;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${label}`);
}

describe('card turns', () => {
  let server;
  let call;
  let ada;
  let ben;
  let helper;
  const balance = async () => (await call(ada, 'GET', '/me/tarnwick/balance')).body.balanceMicroUsd;
  const runs = async () => (await call(ada, 'GET', `/agents/${helper.id}`)).body.recentRuns;
  const comment = async (card, bodyMd) => {
    const res = await call(ben, 'POST', `/tasks/${card.id}/comments`, { bodyMd });
    assert.equal(res.status, 201, JSON.stringify(res.body));
  };
  // The run the comment started, once it has finished.
  const nextRun = async (previousId) =>
    until(async () => {
      const [newest] = await runs();
      return newest && newest.id !== previousId && newest.status !== 'running' ? newest : null;
    }, 'the card turn to finish');

  before(async () => {
    server = await startServer(['--demo', '--dev', '--bot-start-ms', '0', '--bot-reply-ms', '50']);
    call = callerOf(server);
    [ada, ben] = await Promise.all([signInDemo(server, 'ada'), signInDemo(server, 'ben')]);
    helper = (await call(ada, 'GET', '/agents')).body.agents.find((a) => a.handle === 'helper');
  });
  after(() => server.stop());

  test("a card turn is charged to the bot owner's wallet; done without a deliverable fails the run", async () => {
    const card = (await call(ben, 'POST', '/tasks', { title: 'Paid work', status: 'backlog' })).body.task;
    const cases = [
      ['@helper start', 'in_progress', 'ok', undefined],
      ['@helper done', 'review', 'ok', undefined],
      ['@helper done, no deliverable this time', 'review', 'failed', 'done_requires_evidence'],
    ];
    for (const [bodyMd, status, runStatus, errorText] of cases) {
      const before = await balance();
      const previous = (await runs())[0]?.id;
      await comment(card, bodyMd);
      const run = await nextRun(previous);
      assert.deepEqual([run.status, run.errorText, run.costUsd], [runStatus, errorText, TURN_MICROS / 1e6], bodyMd);
      assert.equal(await balance(), before - TURN_MICROS, bodyMd);
      assert.equal((await call(ben, 'GET', `/tasks/${card.id}`)).body.task.status, status, bodyMd);
    }
    const { comments } = (await call(ben, 'GET', `/tasks/${card.id}`)).body;
    assert.equal(comments.filter((c) => c.memberId === helper.memberId).length, 3);
  });

  test('a spent cap stops the turn before it runs: the bot says so on the card and nothing is charged', async () => {
    const card = (await call(ben, 'POST', '/tasks', { title: 'Over budget', status: 'backlog' })).body.task;
    const link = (await call(ada, 'GET', '/tarnwick-bots')).body.items.find((b) => b.handle === 'helper');
    assert.equal((await call(ada, 'PATCH', `/tarnwick-bots/${link.agentId}`, { budgetUsdMonth: 0 })).status, 200);
    try {
      const before = await balance();
      const previous = (await runs())[0]?.id;
      await comment(card, '@helper start');
      const { comments } = (await call(ben, 'GET', `/tasks/${card.id}`)).body;
      assert.match(comments.find((c) => c.memberId === helper.memberId)?.bodyMd ?? '', /paused: my monthly budget/);
      assert.equal((await runs())[0]?.id, previous, 'no run started');
      assert.equal(await balance(), before);
      assert.equal((await call(ben, 'GET', `/tasks/${card.id}`)).body.task.status, 'backlog');
    } finally {
      await call(ada, 'PATCH', `/tarnwick-bots/${link.agentId}`, { budgetUsdMonth: 10 });
    }
  });
});

test('a card turn pending when the server dies is finished after the restart', { timeout: 60000 }, async () => {
  let server = await startServer(['--demo', '--dev', '--bot-start-ms', '0', '--bot-reply-ms', '1500']);
  try {
    let call = callerOf(server);
    const ben = await signInDemo(server, 'ben');
    const card = (await call(ben, 'POST', '/tasks', { title: 'Survives a restart', status: 'backlog' })).body.task;
    assert.equal((await call(ben, 'POST', `/tasks/${card.id}/comments`, { bodyMd: '@helper start' })).status, 201);
    await server.crash();
    server = await startServer(['--demo', '--dev', '--bot-start-ms', '0', '--bot-reply-ms', '1500'], { reuse: server });
    call = callerOf(server);
    const moved = await until(async () => {
      const { task } = (await call(ben, 'GET', `/tasks/${card.id}`)).body;
      return task.status === 'in_progress' ? task : null;
    }, 'the card to move after the restart');
    assert.equal(moved.progress, 50);
    const { comments } = (await call(ben, 'GET', `/tasks/${card.id}`)).body;
    assert.equal(comments.filter((c) => /On it/.test(c.bodyMd)).length, 1, 'answered once');
  } finally {
    await server.stop();
  }
});
