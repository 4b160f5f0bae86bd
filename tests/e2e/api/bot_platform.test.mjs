// The bot platform of each user (/me/tarnwick/…): options, wallet, quotes, bot workspaces and their bots,
// with every refusal read back so that a refused request is seen to change nothing.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { api, callerOf, signInDemo, signUp, startServer } from './helpers.mjs';

const lowest = { vcpu: 1, memMb: 2048, diskGb: 10, slots: 5 };
let server;
let call;
before(async () => {
  server = await startServer(['--demo', '--dev', '--bot-start-ms', '0']);
  call = callerOf(server);
});
after(() => server.stop());

const workspaces = async (who) => (await call(who, 'GET', '/me/tarnwick/workspaces')).body;
const expectError = (res, status, code, label) => {
  assert.equal(res.status, status, `${label}: ${JSON.stringify(res.body)}`);
  assert.equal(res.body.error, code, label);
};

describe('bot workspaces', () => {
  test('a new account starts with the starting credit, the offered sizes and prices that follow the size', async () => {
    const user = await signUp(server);
    assert.deepEqual((await call(user, 'GET', '/me/tarnwick/balance')).body, { balanceMicroUsd: 25_000_000 });
    const options = (await call(user, 'GET', '/me/tarnwick/workspace-options')).body;
    assert.deepEqual(options.tiers.slots, { min: 1, max: 20, per: { memMb: 2048, slots: 5 } });
    assert.deepEqual(options.lowest, lowest);
    assert.deepEqual(options.botModels, ['flow', 'logic', 'architect']);
    const small = (await call(user, 'POST', '/me/tarnwick/workspaces/quote', lowest)).body;
    const large = (await call(user, 'POST', '/me/tarnwick/workspaces/quote', { ...lowest, memMb: 8192, slots: 20 })).body;
    assert.equal(small.monthMicros, small.hourMicros * 730);
    assert.ok(large.hourMicros > small.hourMicros);
    for (const [size, label] of [
      [{ ...lowest, diskGb: 25 }, 'disk off its step'],
      [{ ...lowest, slots: 11 }, 'more slots than 2 GB allows'],
      [{ ...lowest, vcpu: 3 }, 'unlisted cores'],
      [{ ...lowest, memMb: '2048' }, 'memory as text'],
      [{ vcpu: 1 }, 'fields missing'],
    ])
      expectError(await call(user, 'POST', '/me/tarnwick/workspaces/quote', size), 400, 'invalid_spec', label);
  });

  test('create refuses bad input, taken names and limits, and a refused create adds nothing', async () => {
    const user = await signUp(server);
    const create = (body) => call(user, 'POST', '/me/tarnwick/workspaces', body);
    assert.equal((await create({ ...lowest, name: '  Nova Lab ', runMode: 'eco' })).status, 201);
    const cases = [
      [{ ...lowest, name: '   ' }, 400, 'invalid_name'],
      [{ ...lowest, name: 'x'.repeat(61) }, 400, 'invalid_name'],
      [{ ...lowest }, 400, 'invalid_name'],
      [{ ...lowest, name: 'Other', diskGb: 60 }, 400, 'invalid_spec'],
      [{ ...lowest, name: 'Other', runMode: 'turbo' }, 400, 'invalid_request'],
      [{ ...lowest, name: 'NOVA LAB' }, 409, 'name_taken'],
    ];
    for (const [body, status, code] of cases) expectError(await create(body), status, code, JSON.stringify(body));
    const raw = await api(server, 'POST', '/me/tarnwick/workspaces', { token: user.token, raw: '[1]', headers: { 'content-type': 'application/json' } });
    expectError(raw, 400, 'invalid_request', 'body not an object');
    const list = await workspaces(user);
    assert.deepEqual(
      list.map((w) => [w.name, w.runState, w.plan, w.vcpu, w.memMb, w.diskGb, w.slots, w.botCount, w.runMode, w.idleMinutes]),
      [['Nova Lab', 'running', 'active', 1, 2048, 10, 5, 0, 'eco', 30]],
    );
    // Up to five workspaces per account.
    for (let i = 2; i <= 5; i += 1) assert.equal((await create({ ...lowest, name: `Lab ${i}` })).status, 201);
    expectError(await create({ ...lowest, name: 'Lab 6' }), 409, 'workspace_limit', 'sixth');
    assert.equal((await workspaces(user)).length, 5);
  });

  test('a second workspace needs $20 of credit', async () => {
    const poor = await startServer(['--wallet-start-usd', '19']);
    try {
      const user = await signUp(poor);
      const create = (name) => api(poor, 'POST', '/me/tarnwick/workspaces', { token: user.token, body: { ...lowest, name } });
      assert.equal((await create('First')).status, 201);
      expectError(await create('Second'), 402, 'insufficient_balance', 'second');
      const list = (await api(poor, 'GET', '/me/tarnwick/workspaces', { token: user.token })).body;
      assert.deepEqual(list.map((w) => w.name), ['First']);
    } finally {
      await poor.stop();
    }
  });

  test('changes: one field at a time, idle times from the list, names unique per account', async () => {
    const user = await signUp(server);
    const a = (await call(user, 'POST', '/me/tarnwick/workspaces', { ...lowest, name: 'Alpha' })).body.id;
    await call(user, 'POST', '/me/tarnwick/workspaces', { ...lowest, name: 'Beta' });
    const patch = (body) => call(user, 'PATCH', `/me/tarnwick/workspaces/${a}`, body);
    const cases = [
      [{}, 400, 'invalid_request'],
      [{ runMode: 'always_on', idleMinutes: 10 }, 400, 'invalid_request'],
      [{ idleMinutes: 7 }, 400, 'invalid_request'],
      [{ idleMinutes: '10' }, 400, 'invalid_request'],
      [{ runMode: 'sometimes' }, 400, 'invalid_request'],
      [{ name: 'beta' }, 409, 'name_taken'],
      [{ name: '' }, 400, 'invalid_name'],
      [{ color: 'red' }, 400, 'invalid_request'],
    ];
    for (const [body, status, code] of cases) expectError(await patch(body), status, code, JSON.stringify(body));
    for (const body of [{ runMode: 'always_on' }, { idleMinutes: 120 }, { name: 'Alpha Prime' }]) assert.equal((await patch(body)).status, 204);
    const [changed] = await workspaces(user);
    assert.deepEqual([changed.name, changed.runMode, changed.idleMinutes], ['Alpha Prime', 'always_on', 120]);
  });

  test('resize: memory restarts a running workspace, cores need a stop, disks never shrink, bots keep their slots', async () => {
    const user = await signUp(server);
    const id = (await call(user, 'POST', '/me/tarnwick/workspaces', { ...lowest, diskGb: 20, name: 'Sizing' })).body.id;
    for (const name of ['One', 'Two', 'Three']) assert.equal((await call(user, 'POST', `/me/tarnwick/workspaces/${id}/bots`, { name, model: 'flow' })).status, 201);
    const resize = (size) => call(user, 'POST', `/me/tarnwick/workspaces/${id}/resize`, size);
    const cases = [
      [{ ...lowest, diskGb: 20, vcpu: 2 }, 409, 'restart_required'],
      [{ ...lowest, diskGb: 10 }, 409, 'disk_shrink'],
      [{ ...lowest, diskGb: 20, slots: 2 }, 409, 'slots_in_use'],
      [{ ...lowest, diskGb: 20, memMb: 3000 }, 400, 'invalid_spec'],
    ];
    for (const [size, status, code] of cases) expectError(await resize(size), status, code, JSON.stringify(size));
    let [w] = await workspaces(user);
    assert.deepEqual([w.vcpu, w.memMb, w.diskGb, w.slots], [1, 2048, 20, 5]);
    assert.deepEqual((await resize({ vcpu: 1, memMb: 4096, diskGb: 20, slots: 10 })).body, { restarted: true });
    assert.deepEqual((await resize({ vcpu: 1, memMb: 4096, diskGb: 30, slots: 3 })).body, { restarted: false });
    [w] = await workspaces(user);
    assert.deepEqual([w.memMb, w.diskGb, w.slots, w.botCount], [4096, 30, 3, 3]);
  });

  test('bots: names unique per workspace, known models only, no more than the slots', async () => {
    const user = await signUp(server);
    const id = (await call(user, 'POST', '/me/tarnwick/workspaces', { ...lowest, slots: 2, name: 'Bots' })).body.id;
    const add = (body) => call(user, 'POST', `/me/tarnwick/workspaces/${id}/bots`, body);
    assert.equal((await add({ name: 'Coding bot', model: 'flow' })).status, 201);
    const cases = [
      [{ name: 'coding BOT', model: 'flow' }, 409, 'name_taken'],
      [{ name: 'Other', model: 'oracle' }, 400, 'invalid_model'],
      [{ name: 'Other' }, 400, 'invalid_model'],
      [{ name: ' ', model: 'flow' }, 400, 'invalid_name'],
    ];
    for (const [body, status, code] of cases) expectError(await add(body), status, code, JSON.stringify(body));
    const second = (await add({ name: 'Reviewer', model: 'architect' })).body.id;
    expectError(await add({ name: 'Third', model: 'flow' }), 409, 'bot_slots_exceeded', 'slots full');
    expectError(await call(user, 'PATCH', `/me/tarnwick/workspaces/${id}/bots/${second}`, { name: 'Coding Bot' }), 409, 'name_taken', 'rename onto a taken name');
    assert.equal((await call(user, 'PATCH', `/me/tarnwick/workspaces/${id}/bots/${second}`, { name: 'Critic' })).status, 204);
    let [w] = await workspaces(user);
    assert.deepEqual(w.bots.map((b) => [b.name, b.model]), [['Coding bot', 'flow'], ['Critic', 'architect']]);
    assert.equal((await call(user, 'DELETE', `/me/tarnwick/workspaces/${id}/bots/${second}`)).status, 204);
    [w] = await workspaces(user);
    assert.deepEqual([w.botCount, w.bots.map((b) => b.name)], [1, ['Coding bot']]);
  });

  test("another user's workspace does not exist for the caller; guests and a disabled platform are refused", async () => {
    const owner = await signUp(server);
    const other = await signUp(server);
    const id = (await call(owner, 'POST', '/me/tarnwick/workspaces', { ...lowest, name: 'Mine' })).body.id;
    const bot = (await call(owner, 'POST', `/me/tarnwick/workspaces/${id}/bots`, { name: 'B', model: 'flow' })).body.id;
    for (const [method, path, body] of [
      ['PATCH', `/me/tarnwick/workspaces/${id}`, { name: 'Theirs' }],
      ['POST', `/me/tarnwick/workspaces/${id}/resize`, { ...lowest, memMb: 4096 }],
      ['DELETE', `/me/tarnwick/workspaces/${id}`],
      ['POST', `/me/tarnwick/workspaces/${id}/bots`, { name: 'Mole', model: 'flow' }],
      ['PATCH', `/me/tarnwick/workspaces/${id}/bots/${bot}`, { name: 'Renamed' }],
      ['DELETE', `/me/tarnwick/workspaces/${id}/bots/${bot}`],
    ])
      expectError(await call(other, method, path, body), 404, 'not_found', `${method} ${path}`);
    assert.deepEqual((await workspaces(other)), []);
    const [w] = await workspaces(owner);
    assert.deepEqual([w.name, w.memMb, w.bots.map((b) => b.name)], ['Mine', 2048, ['B']]);

    const ada = await signInDemo(server, 'ada');
    const ben = await signInDemo(server, 'ben');
    assert.equal((await call(ada, 'POST', `/dev/members/${ben.me.memberId}/role`, { role: 'guest' })).status, 204);
    try {
      for (const [method, path, body] of [
        ['GET', '/me/tarnwick/workspaces'],
        ['GET', '/me/tarnwick/balance'],
        ['POST', '/me/tarnwick/workspaces', { ...lowest, name: 'Guest lab' }],
      ])
        expectError(await call(ben, method, path, body), 403, 'forbidden', `guest ${method} ${path}`);
    } finally {
      await call(ada, 'POST', `/dev/members/${ben.me.memberId}/role`, { role: 'member' });
    }
    assert.deepEqual(await workspaces(ben), []);

    const off = await startServer(['--bot-platform', 'off']);
    try {
      const user = await signUp(off);
      const res = await api(off, 'GET', '/me/tarnwick/workspaces', { token: user.token });
      expectError(res, 403, 'workspace_disabled', 'platform off');
      expectError(await api(off, 'GET', '/tarnwick-bots', { token: user.token }), 403, 'tarnwick_disabled', 'links off');
    } finally {
      await off.stop();
    }
  });
});
