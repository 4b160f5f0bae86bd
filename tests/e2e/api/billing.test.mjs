// Team billing through the stand-in provider: who may see and change it, the hosted pages with each test
// card, signed webhooks applied once and in any order, the trial and renewal clock, seat changes.
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { api, demoTeam, signUp } from './helpers.mjs';

const secret = 'test-webhook-secret-0123456789abcdef';
const secretFile = path.join(mkdtempSync(path.join(tmpdir(), 'brindlow-billing-')), 'secret');
writeFileSync(secretFile, secret + '\n');

let team;
let server;
before(async () => {
  team = await demoTeam(['--dev', '--billing', 'standin', '--billing-webhook-delay-ms', '0', '--billing-webhook-secret-file', secretFile]);
  server = team.server;
});
after(() => server.stop());

const as = (who) => (method, p, body) => api(server, method, p, { token: who.token, body });
const status = async (who) => (await as(who)('GET', `/billing/status?teamId=${encodeURIComponent(who.me.workspaceId)}`)).body;
// What the plan owes and how many renewal payments failed (a development read).
const account = async (who) => (await as(who)('GET', `/dev/billing/account?teamId=${encodeURIComponent(who.me.workspaceId)}`)).body;
const outcome = (res) => [res.status, res.body?.error ?? null];

// Waits for the stand-in's event to reach the webhook (delivered asynchronously over loopback HTTP).
async function until(read, accept) {
  for (let i = 0; i < 200; i += 1) {
    const value = await read();
    if (accept(value)) return value;
    await new Promise((r) => setTimeout(r, 50));
  }
  return read();
}

// Posts the hosted page's form as a browser on our origin would.
async function payPage(url, fields) {
  const res = await fetch(url, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded', origin: server.origin },
    body: new URLSearchParams(fields),
    redirect: 'manual',
  });
  return { status: res.status, location: res.headers.get('location'), text: await res.text() };
}
const card = (number, extra = {}) => ({ action: 'pay', card: number, expiry: '12/40', cvc: '123', ...extra });

function signed(event, { at = Math.floor(Date.now() / 1000), key = secret } = {}) {
  const body = JSON.stringify(event);
  const v1 = createHmac('sha256', key).update(`${at}.${body}`).digest('hex');
  return { body, header: `t=${at},v1=${v1}` };
}
async function deliver(event, options) {
  const { body, header } = signed(event, options);
  return api(server, 'POST', '/billing/webhook', { raw: body, headers: { 'content-type': 'application/json', 'brindlow-signature': header } });
}
let eventCounter = 0;
const event = (type, data) => ({ id: `evt_test_${Date.now()}_${(eventCounter += 1)}`, type, created: Math.floor(Date.now() / 1000), data });

async function subscribe(owner, number, { startNow = true } = {}) {
  const open = await as(owner)('POST', '/billing/checkout', { teamId: owner.me.workspaceId, startNow });
  assert.equal(open.status, 200, JSON.stringify(open.body));
  return { url: open.body.url, page: await payPage(open.body.url, card(number)) };
}

describe('rights', () => {
  test('only admins of the named team change or read billing; members see the status read-only', async () => {
    const { ada, ben, outsider } = team;
    const ws = ada.me.workspaceId;
    const adaStatus = await status(ada);
    assert.equal(adaStatus.chat.state, 'trialing');
    assert.equal(adaStatus.chat.canChange, true);
    assert.equal(adaStatus.chat.seats, 3, 'the three demo people; the bot is no seat');
    assert.equal((await status(ben)).chat.canChange, false);

    const cases = [
      ['member reads history', ben, 'GET', `/billing/history?teamId=${ws}`, undefined, [403, 'forbidden']],
      ['member opens checkout', ben, 'POST', '/billing/checkout', { teamId: ws, startNow: false }, [403, 'forbidden']],
      ['member opens the portal', ben, 'POST', '/billing/portal', { teamId: ws }, [403, 'forbidden']],
      ['member tops up', ben, 'POST', '/billing/topup', { teamId: ws, pack: 5 }, [403, 'forbidden']],
      ["outsider reads another team's status", outsider, 'GET', `/billing/status?teamId=${ws}`, undefined, [403, 'forbidden']],
      ['admin names a team they are not in', ada, 'POST', '/billing/checkout', { teamId: outsider.me.workspaceId }, [403, 'forbidden']],
      ['no team named', ada, 'POST', '/billing/topup', { pack: 5 }, [400, 'validation']],
      ['a pack that is not sold', ada, 'POST', '/billing/topup', { teamId: ws, pack: 7 }, [400, 'validation']],
      ['a portal without a customer', ada, 'POST', '/billing/portal', { teamId: ws }, [409, 'no_customer']],
    ];
    for (const [name, who, method, p, body, expected] of cases) assert.deepEqual(outcome(await as(who)(method, p, body)), expected, name);
    assert.equal((await api(server, 'GET', `/billing/status?teamId=${ws}`)).status, 401);
  });
});

describe('hosted checkout and test cards', () => {
  test('each test card does what it says, and only a paid checkout changes the plan', async () => {
    const cases = [
      ['4242 4242 4242 4242', 303, null, 'active'],
      ['4000 0000 0000 0002', 402, 'Your card was declined.', 'trialing'],
      ['4000 0000 0000 9995', 402, 'Your card has insufficient funds.', 'trialing'],
      ['4111 1111 1111 1111', 402, 'use one of the test cards', 'trialing'],
      ['4000 0000 0000 0341', 303, null, 'active'],
    ];
    for (const [number, code, text, state] of cases) {
      const owner = await signUp(server);
      const { page } = await subscribe(owner, number);
      assert.equal(page.status, code, number);
      if (text) assert.match(page.text, new RegExp(text), number);
      else assert.equal(page.location, `${server.origin}/settings/billing?checkout=success`);
      const after = await until(() => status(owner), (s) => s.chat.state === state);
      assert.equal(after.chat.state, state, number);
      if (state === 'active') {
        assert.equal(after.chat.canManage, true);
        const history = (await as(owner)('GET', `/billing/history?teamId=${owner.me.workspaceId}`)).body;
        assert.deepEqual(history.items.map((i) => [i.kind, i.amountMicro]), [['subscription', 8_000_000]]);
        assert.equal(outcome(await as(owner)('POST', '/billing/checkout', { teamId: owner.me.workspaceId }))[1], 'already_subscribed');
      }
    }
  });

  test('the authorising card asks first; cancel returns with nothing paid; an open session is reused', async () => {
    const owner = await signUp(server);
    const ws = owner.me.workspaceId;
    const first = await as(owner)('POST', '/billing/checkout', { teamId: ws, startNow: true });
    const again = await as(owner)('POST', '/billing/checkout', { teamId: ws, startNow: true });
    assert.equal(again.body.url, first.body.url);
    assert.equal((await payPage(first.body.url, { action: 'cancel' })).location, `${server.origin}/settings/billing?checkout=cancel`);
    const fresh = await as(owner)('POST', '/billing/checkout', { teamId: ws, startNow: true });
    assert.notEqual(fresh.body.url, first.body.url);

    const ask = await payPage(fresh.body.url, card('4000 0027 6000 3184'));
    assert.equal(ask.status, 200);
    assert.match(ask.text, /Authorise/);
    assert.equal((await status(owner)).chat.state, 'trialing');
    const done = await payPage(fresh.body.url, card('4000 0027 6000 3184', { authorise: '1' }));
    assert.equal(done.status, 303);
    assert.equal((await until(() => status(owner), (s) => s.chat.state === 'active')).chat.state, 'active');
    // A paid page cannot be paid twice.
    assert.equal((await payPage(fresh.body.url, card('4242 4242 4242 4242'))).status, 303);
    const history = (await as(owner)('GET', `/billing/history?teamId=${ws}`)).body;
    assert.equal(history.items.length, 1);
  });

  test('a post from another origin and an unknown session change nothing', async () => {
    const owner = await signUp(server);
    const open = await as(owner)('POST', '/billing/checkout', { teamId: owner.me.workspaceId, startNow: true });
    const foreign = await fetch(open.body.url, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded', origin: 'https://elsewhere.example' },
      body: new URLSearchParams(card('4242424242424242')),
      redirect: 'manual',
    });
    assert.equal(foreign.status, 403);
    assert.equal((await payPage(`${server.origin}/api/pay/checkout/nope`, card('4242424242424242'))).status, 404);
    assert.equal((await status(owner)).chat.state, 'trialing');
  });

  test('provider outages answer their codes', async () => {
    const owner = await signUp(server);
    const ws = owner.me.workspaceId;
    const cases = [
      ['down', [503, 'payment_unavailable']],
      ['timeout', [409, 'checkout_uncertain']],
      ['ok', [200, null]],
    ];
    for (const [mode, expected] of cases) {
      assert.equal((await as(owner)('POST', '/dev/billing/provider', { mode })).status, 204);
      assert.deepEqual(outcome(await as(owner)('POST', '/billing/topup', { teamId: ws, pack: 10 })), expected, mode);
    }
  });
});

describe('webhooks', () => {
  test('bad signatures, stale timestamps and unknown events change nothing; a repeat is applied once', async () => {
    const owner = await signUp(server);
    const teamId = owner.me.workspaceId;
    const topup = event('checkout.completed', { teamId, kind: 'topup', pack: 10, amountMicro: 10_000_000, paymentId: `pay_${Date.now()}`, receiptUrl: '' });
    const before = (await status(owner)).credit.balanceMicro;
    const refused = [
      ['no signature', () => api(server, 'POST', '/billing/webhook', { raw: JSON.stringify(topup), headers: { 'content-type': 'application/json' } })],
      ['another key', () => deliver(topup, { key: 'not-the-secret-at-all-0000' })],
      ['a replay from ten minutes ago', () => deliver(topup, { at: Math.floor(Date.now() / 1000) - 600 })],
    ];
    for (const [name, send] of refused) assert.deepEqual(outcome(await send()), [400, 'bad_signature'], name);
    assert.equal((await status(owner)).credit.balanceMicro, before);

    assert.deepEqual((await deliver(event('charge.refunded', { teamId }))).body, { received: true, applied: false });
    assert.deepEqual((await deliver(topup)).body, { received: true, applied: true });
    assert.deepEqual((await deliver(topup)).body, { received: true, applied: false });
    // The same payment under a new event id still pays once.
    assert.deepEqual((await deliver({ ...topup, id: `${topup.id}_again` })).body, { received: true, applied: true });
    assert.equal((await status(owner)).credit.balanceMicro, before + 10_000_000);
  });

  test('subscription events older than the one applied are ignored, whatever order they come in', async () => {
    const owner = await signUp(server);
    const teamId = owner.me.workspaceId;
    const customerId = `cus_${Date.now()}`;
    await deliver(event('checkout.completed', { teamId, kind: 'subscription', amountMicro: 8_000_000, paymentId: `pay_o${Date.now()}`, customerId, version: 1 }));
    const orders = [
      [[3, true], [2, false]],
      [[4, false], [4, true]],
    ];
    const expected = [true, false];
    for (const [i, order] of orders.entries()) {
      for (const [version, cancel] of order) await deliver(event('subscription.updated', { teamId, customerId, cancelAtPeriodEnd: cancel, version }));
      assert.equal((await status(owner)).chat.cancelAtPeriodEnd, expected[i]);
    }
    // Another customer's events do not touch this plan.
    await deliver(event('subscription.deleted', { teamId, customerId: 'cus_other', version: 99 }));
    assert.equal((await status(owner)).chat.state, 'active');
  });
});

describe('the billing clock', () => {
  test('a trial turns to grace, then read-only, as the clock moves', async () => {
    const owner = await signUp(server);
    const steps = [
      [6, 'trialing'],
      [8, 'grace'],
      [7, 'expired'],
    ];
    for (const [days, state] of steps) {
      const res = await as(owner)('POST', '/dev/billing/advance', { days });
      assert.equal(res.body.chat.state, state, `after ${days} more days`);
    }
    const subscribed = await subscribe(owner, '4242424242424242', { startNow: false });
    assert.equal(subscribed.page.status, 303);
    assert.equal((await until(() => status(owner), (s) => s.chat.state === 'active')).chat.state, 'active');
  });

  test('renewals with the failing card go past due, retry, and end; a new card in the portal pays', async () => {
    const owner = await signUp(server);
    const ws = owner.me.workspaceId;
    await subscribe(owner, '4000000000000341');
    await until(() => status(owner), (s) => s.chat.state === 'active');

    await as(owner)('POST', '/dev/billing/advance', { days: 32 });
    assert.equal((await until(() => status(owner), (s) => s.chat.state === 'past_due')).chat.state, 'past_due');
    await as(owner)('POST', '/dev/billing/advance', { days: 1 });
    // The retry a day later fails too and stays past due; a new card in the portal pays what is owed.
    assert.equal((await until(() => account(owner), (a) => a.failedAttempts === 2)).failedAttempts, 2);
    assert.equal((await status(owner)).chat.state, 'past_due');
    const portal = await as(owner)('POST', '/billing/portal', { teamId: ws });
    assert.equal(portal.status, 200);
    const declined = await payPage(portal.body.url, { action: 'card', card: '4000000000000002', expiry: '12/40', cvc: '123' });
    assert.equal(declined.status, 402);
    const replaced = await payPage(portal.body.url, { action: 'card', card: '4242424242424242', expiry: '12/40', cvc: '123' });
    assert.equal(replaced.status, 303);
    const paid = await until(() => status(owner), (s) => s.chat.state === 'active');
    assert.equal(paid.chat.state, 'active');
    const history = (await as(owner)('GET', `/billing/history?teamId=${ws}`)).body.items;
    assert.deepEqual(history.map((i) => i.kind), ['subscription', 'subscription']);

    // A second team whose every retry fails ends after the last one.
    const other = await signUp(server);
    await subscribe(other, '4000000000000341');
    await until(() => status(other), (s) => s.chat.state === 'active');
    for (const [attempt, days] of [32, 1, 2, 2].entries()) {
      await as(other)('POST', '/dev/billing/advance', { days });
      await until(() => account(other), (a) => a.failedAttempts === attempt + 1);
    }
    assert.equal((await until(() => status(other), (s) => s.chat.state === 'expired')).chat.state, 'expired');
  });

  test('cancelling in the portal ends the plan at the period end instead of renewing', async () => {
    const owner = await signUp(server);
    const ws = owner.me.workspaceId;
    await subscribe(owner, '4242424242424242');
    await until(() => status(owner), (s) => s.chat.state === 'active');
    const portal = await as(owner)('POST', '/billing/portal', { teamId: ws });
    assert.equal((await payPage(portal.body.url, { action: 'cancel' })).status, 303);
    assert.equal((await until(() => status(owner), (s) => s.chat.cancelAtPeriodEnd)).chat.cancelAtPeriodEnd, true);
    const ended = await as(owner)('POST', '/dev/billing/advance', { days: 32 });
    assert.equal(ended.body.chat.state, 'expired');
    assert.equal((await as(owner)('GET', `/billing/history?teamId=${ws}`)).body.items.length, 1);
  });
});
