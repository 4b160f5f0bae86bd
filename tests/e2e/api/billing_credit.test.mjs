// What AI work costs a billed team (drawn from its credit, one ledger row per charge), the refusal to
// delete an account whose team still pays, and the operator's sign-up and billing notices with their
// delivery states.
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { api, demoTeam, signUp } from './helpers.mjs';

const secret = 'test-webhook-secret-credit-0123456789';
const secretFile = path.join(mkdtempSync(path.join(tmpdir(), 'brindlow-credit-')), 'secret');
writeFileSync(secretFile, secret + '\n');
const operatorMail = 'ops@operator.example.test';

let team;
let server;
before(async () => {
  team = await demoTeam([
    '--dev',
    '--billing',
    'standin',
    '--billing-webhook-delay-ms',
    '0',
    '--billing-webhook-secret-file',
    secretFile,
    '--bot-start-ms',
    '0',
    '--bot-reply-ms',
    '50',
    '--operator-mail',
    operatorMail,
  ]);
  server = team.server;
});
after(() => server.stop());

const as = (who) => (method, p, body) => api(server, method, p, { token: who.token, body });
const teamOf = (who) => encodeURIComponent(who.me.workspaceId);
const credit = async (who) => (await as(who)('GET', `/billing/status?teamId=${teamOf(who)}`)).body.credit;
const overview = async () => (await as(team.ada)('GET', '/admin/overview?days=7')).body;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(read, accept, what) {
  for (let i = 0; i < 200; i += 1) {
    const value = await read();
    if (accept(value)) return value;
    await sleep(50);
  }
  throw new Error(`never happened: ${what}`);
}

// Ben asks @helper in #general and waits for its answer: the turn is paid in the answer's transaction.
async function paidTurn() {
  const asked = (await as(team.ben)('POST', `/conversations/${team.general}/messages`, { bodyMd: '@helper what is new?' })).body.message;
  const helper = (await as(team.ben)('GET', '/agents')).body.agents.find((a) => a.handle === 'helper');
  await until(
    async () => (await as(team.ben)('GET', `/conversations/${team.general}/messages?parent_id=${asked.id}&limit=50`)).body.messages,
    (messages) => messages.some((m) => m.memberId === helper.memberId),
    'a reply from @helper',
  );
}

async function payForPlan(owner) {
  const open = await as(owner)('POST', '/billing/checkout', { teamId: owner.me.workspaceId, startNow: true });
  assert.equal(open.status, 200, JSON.stringify(open.body));
  const res = await fetch(open.body.url, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded', origin: server.origin },
    body: new URLSearchParams({ action: 'pay', card: '4242424242424242', expiry: '12/40', cvc: '123' }),
    redirect: 'manual',
  });
  assert.equal(res.status, 303);
  await until(
    async () => (await as(owner)('GET', `/billing/status?teamId=${teamOf(owner)}`)).body.chat.state,
    (state) => state === 'active',
    'the plan to become active',
  );
}

async function deliverSigned(event) {
  const body = JSON.stringify(event);
  const at = Math.floor(Date.now() / 1000);
  const v1 = createHmac('sha256', secret).update(`${at}.${body}`).digest('hex');
  return api(server, 'POST', '/billing/webhook', {
    raw: body,
    headers: { 'content-type': 'application/json', 'brindlow-signature': `t=${at},v1=${v1}` },
  });
}

test('a paid turn draws included credit first, then the balance, never below 0, and the wallet pays only the rest', async () => {
  const teamId = team.ada.me.workspaceId;
  const wallet = async () => (await as(team.ada)('GET', '/me/tarnwick/balance')).body.balanceMicroUsd;
  assert.equal((await as(team.ada)('POST', '/dev/billing/credit', { teamId, includedMicro: 0, balanceMicro: 0 })).status, 200);
  const walletBefore = await wallet();
  await paidTurn();
  const price = walletBefore - (await wallet());
  assert.ok(price > 0, 'without credit the owner\'s wallet pays the whole turn');

  // [label, [included, balance] before, [included, balance] after, paid from the owner's wallet]
  const cases = [
    ['included covers it', [price + 500, 1000], [500, 1000], 0],
    ['included runs out, the balance pays the rest', [price - 500, 1000], [0, 500], 0],
    ['not enough credit: both stop at 0, the wallet pays the rest', [0, price - 1], [0, 0], 1],
    ['no credit at all', [0, 0], [0, 0], price],
  ];
  for (const [label, [included, balance], expected, fromWallet] of cases) {
    const set = await as(team.ada)('POST', '/dev/billing/credit', { teamId, includedMicro: included, balanceMicro: balance });
    assert.equal(set.status, 200, label);
    const spentBefore = (await overview()).totals.tokenSpendMicro;
    const walletAt = await wallet();
    await paidTurn();
    const after = await credit(team.ada);
    assert.deepEqual([label, after.includedMicro, after.balanceMicro], [label, ...expected]);
    assert.deepEqual([label, walletAt - (await wallet())], [label, fromWallet], 'no turn is paid twice');
    // The whole price is on the ledger once, whatever the credit covered.
    assert.deepEqual([label, (await overview()).totals.tokenSpendMicro - spentBefore], [label, price]);
  }
  const row = (await as(team.ada)('GET', `/admin/customers?days=7&q=${encodeURIComponent('Demo Team')}`)).body.items[0];
  assert.ok(row.spendMicro >= 5 * price, "the team's spend in the console comes from the same rows");
});

test("an account whose own team still pays is not deleted until the subscription ends", async () => {
  const owner = await signUp(server);
  await payForPlan(owner);
  const refused = await as(owner)('POST', '/account/delete', { password: owner.password });
  assert.equal(refused.status, 409);
  assert.equal(refused.body.error, 'billing_active');
  assert.deepEqual(
    refused.body.workspaces.map((w) => [w.id, w.name]),
    [[owner.me.workspaceId, owner.workspaceName]],
  );
  assert.equal((await as(owner)('GET', '/me')).status, 200, 'nothing was deleted');

  const customer = (await as(owner)('GET', `/dev/billing/account?teamId=${teamOf(owner)}`)).body;
  assert.ok(customer.version >= 1);
  const ended = await deliverSigned({
    id: `evt_credit_end_${Date.now()}`,
    type: 'subscription.deleted',
    created: Math.floor(Date.now() / 1000),
    data: { teamId: owner.me.workspaceId, customerId: customer.customerId, version: customer.version + 1 },
  });
  assert.equal(ended.status, 200, JSON.stringify(ended.body));
  assert.equal((await as(owner)('POST', '/account/delete', { password: owner.password })).status, 204);
});

test("sign-ups and billing events queue operator notices; failed sends retry up to 6 times, and the console shows each state", async () => {
  const mail = async () => (await overview()).mail;
  const notice = (m, subject) => m.recent.find((n) => n.subject.includes(subject));

  assert.equal((await as(team.ben)('POST', '/dev/operator-mail/mode', { mode: 'down' })).status, 403, 'operators only');
  assert.equal((await as(team.ada)('POST', '/dev/operator-mail/mode', { mode: 'down' })).status, 204);
  const failing = await signUp(server);
  for (let i = 0; i < 6; i += 1) await as(team.ada)('POST', '/dev/operator-mail/deliver');
  let seen = await mail();
  const failed = notice(seen, failing.name);
  assert.deepEqual(
    [failed.kind, failed.recipient, failed.email, failed.sentAt, failed.attempts, failed.lastError],
    ['signup', operatorMail, failing.email, null, 6, 'mail_unreachable'],
  );
  assert.ok(seen.failed >= 1);
  assert.equal((await overview()).mailConfigured, true);

  assert.equal((await as(team.ada)('POST', '/dev/operator-mail/mode', { mode: 'ok' })).status, 204);
  const paying = await signUp(server);
  await payForPlan(paying);
  await as(team.ada)('POST', '/dev/operator-mail/deliver');
  seen = await mail();
  const signup = notice(seen, paying.name);
  const billing = seen.recent.find((n) => n.kind === 'billing' && n.name === paying.workspaceName);
  assert.deepEqual([signup.kind, signup.attempts, signup.lastError, typeof signup.sentAt], ['signup', 1, null, 'string']);
  assert.deepEqual([billing.email, billing.attempts, typeof billing.sentAt], [paying.email, 1, 'string']);
  assert.match(billing.subject, /^Subscription paid/);
  const stillFailed = notice(seen, failing.name);
  assert.deepEqual([stillFailed.attempts, stillFailed.sentAt], [6, null], 'a notice out of attempts is not sent again');
  assert.equal(seen.pending, 0);
});
