// The operator console's figures across every team: operators only, never cached, with the period,
// search and page read defensively.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { api, demoTeam, signUp } from './helpers.mjs';

let team;
before(async () => {
  team = await demoTeam();
});
after(() => team.server.stop());

const get = (who, path) => api(team.server, 'GET', path, { token: who.token });

test('only operators get the console, and its answers are never cached', async () => {
  const { ada, ben, outsider } = team;
  for (const path of ['/admin/overview?days=30', '/admin/customers', '/admin/users']) {
    for (const who of [ben, outsider]) assert.deepEqual([path, (await get(who, path)).status], [path, 403]);
    const res = await get(ada, path);
    assert.equal(res.status, 200, path);
    assert.equal(res.headers.get('cache-control'), 'no-store', path);
  }
  assert.equal((await get(ada, '/admin/access')).body.allowed, true);
  assert.equal((await get(ben, '/admin/access')).body.allowed, false);
  assert.equal((await api(team.server, 'GET', '/admin/overview', { cookie: team.spectator.cookie })).status, 403);
});

test('the overview counts people and messages per Korean day, today included', async () => {
  const { ada, ben, call, general } = team;
  await call(ben, 'POST', `/conversations/${general}/messages`, { bodyMd: 'counted' });
  const cases = [
    ['7', 7],
    ['90', 90],
    ['14', 30],
    ['', 30],
  ];
  for (const [days, expected] of cases) {
    const body = (await get(ada, `/admin/overview?days=${days}`)).body;
    assert.deepEqual([days, body.days, body.series.length], [days, expected, expected]);
  }
  const body = (await get(ada, '/admin/overview?days=7')).body;
  const today = new Date(Date.now() + 9 * 3600e3).toISOString().slice(0, 10);
  assert.equal(body.series.at(-1).date, today);
  assert.ok(body.series.at(-1).humanMessages >= 1);
  assert.ok(body.totals.users >= 4 && body.totals.activeUsers >= 1 && body.totals.activatedTeams >= 1);
  assert.equal(body.series.reduce((n, d) => n + d.humanMessages, 0), body.totals.humanMessages);
});

test('teams and people are searched literally and paged 25 at a time', async () => {
  const { ada } = team;
  await signUp(team.server, { workspaceName: 'Percent 100% Club', name: 'Under_score Person' });
  const names = async (path) => (await get(ada, path)).body.items.map((i) => i.name);
  const cases = [
    ['/admin/customers?q=Demo', ['Demo Team']],
    ['/admin/customers?q=%25', ['Percent 100% Club']],
    ['/admin/customers?q=%20%20demo%20', ['Demo Team']],
    ['/admin/users?q=under_score', ['Under_score Person']],
    ['/admin/users?q=nobody-at-all', []],
  ];
  for (const [path, expected] of cases) assert.deepEqual([path, await names(path)], [path, expected]);

  const demo = (await get(ada, '/admin/customers?q=Demo')).body;
  assert.deepEqual([demo.page, demo.pageSize, demo.total], [1, 25, 1]);
  assert.deepEqual(
    [demo.items[0].ownerName, demo.items[0].people >= 3, demo.items[0].subscription],
    ['Ada Lovelace', true, 'none'],
  );
  for (const [page, expected] of [['00012', 1], ['10001', 1], ['2', 2], ['abc', 1]])
    assert.deepEqual([page, (await get(ada, `/admin/users?page=${page}`)).body.page], [page, expected]);
  assert.deepEqual((await get(ada, '/admin/users?page=2')).body.items, [], 'a page past the end is empty');
});
