// The board's cards and the goals above them: rights per caller (spectators read, guests refused, another
// team's ids unknown), the detail, counters that follow comments, links and subtasks, renumbering a
// crowded column, the delete cascade with its events, and goals derived from their cards.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { api, demoTeam, openStream, signUp } from './helpers.mjs';
import { decodeFrame } from './wire.mjs';

let team;
let call;
before(async () => {
  team = await demoTeam(['--dev', '--bot-start-ms', '0', '--bot-reply-ms', '50']);
  call = team.call;
});
after(() => team.server.stop());

const expectError = (res, status, code, label) => {
  assert.equal(res.status, status, `${label}: ${JSON.stringify(res.body)}`);
  if (code) assert.equal(res.body.error, code, label);
};

async function newCard(who, body) {
  const res = await call(who, 'POST', '/tasks', body);
  assert.equal(res.status, 201, JSON.stringify(res.body));
  return res.body.task;
}
const detail = async (who, id) => (await call(who, 'GET', `/tasks/${id}`)).body;
const listed = async (who) => {
  const out = [];
  let cursor = null;
  do {
    const page = (await call(who, 'GET', `/tasks${cursor ? `?cursor=${encodeURIComponent(cursor)}` : ''}`)).body;
    out.push(...page.tasks);
    cursor = page.nextCursor;
  } while (cursor);
  return out;
};

describe('tasks', () => {
  test('creating checks its input and the caller; a new card goes after the last of its column', async () => {
    const { ada, ben, outsider, spectator } = team;
    const first = await newCard(ada, { title: '  Write the brief  ', status: 'review', assignees: [ben.me.memberId] });
    assert.equal(first.title, 'Write the brief');
    assert.deepEqual(first.assignees, [ben.me.memberId]);
    const second = await newCard(ben, { title: 'Second', status: 'review', assignees: [] });
    assert.equal(second.position, first.position + 1);
    const sub = await newCard(ben, { title: 'A subtask', parentId: first.id });
    assert.equal(sub.status, 'backlog');
    // A subtask never pushes the top-level cards of its column.
    const third = await newCard(ben, { title: 'Third', status: 'review' });
    assert.equal(third.position, second.position + 1);

    const cases = [
      [ada, { title: '   ' }, 400, 'validation'],
      [ada, { title: 'x'.repeat(201) }, 400, 'validation'],
      [ada, { title: 'x', status: 'later' }, 400, 'validation'],
      [ada, { title: 'x', assignees: [outsider.me.memberId] }, 400, 'member_not_found'],
      [ada, { title: 'x', assignees: 'ben' }, 400, 'validation'],
      [ada, { title: 'x', parentId: 'task_nosuchtask000' }, 404, 'not_found'],
      [spectator, { title: 'x' }, 403, null],
    ];
    for (const [who, body, status, code] of cases) expectError(await call(who, 'POST', '/tasks', body), status, code, JSON.stringify(body));
    // Another team's card is unknown here, as parent or to read.
    const theirs = (await call(outsider, 'POST', '/tasks', { title: 'Theirs' })).body.task;
    expectError(await call(ada, 'POST', '/tasks', { title: 'x', parentId: theirs.id }), 404, 'not_found', 'foreign parent');
    expectError(await call(ada, 'GET', `/tasks/${theirs.id}`), 404, 'not_found', 'foreign read');
    expectError(await call(ada, 'PATCH', `/tasks/${theirs.id}`, { title: 'mine' }), 404, 'not_found', 'foreign write');
    expectError(await call(ada, 'DELETE', `/tasks/${theirs.id}`), 404, 'not_found', 'foreign delete');
    assert.equal((await detail(outsider, theirs.id)).task.title, 'Theirs');
  });

  test('the list comes in pages of the asked size and joins into the same cards; a bad size is refused', async () => {
    const { ada } = team;
    for (let i = 0; i < 3; i += 1) await newCard(ada, { title: `Paged ${i}`, status: 'backlog' });
    const whole = (await listed(ada)).map((t) => t.id);
    const small = [];
    let cursor = null;
    do {
      const page = (await call(ada, 'GET', `/tasks?limit=2${cursor ? `&cursor=${encodeURIComponent(cursor)}` : ''}`)).body;
      assert.ok(page.tasks.length <= 2);
      small.push(...page.tasks.map((t) => t.id));
      cursor = page.nextCursor;
    } while (cursor);
    assert.deepEqual(small, whole);
    assert.equal((await call(ada, 'GET', '/tasks?limit=500')).body.tasks.length, Math.min(500, whole.length));
    for (const limit of ['0', '501', '2x', '-1'])
      expectError(await call(ada, 'GET', `/tasks?limit=${limit}`), 400, 'validation', `limit ${limit}`);
  });

  test('guests read but change nothing; spectators read without the verdict reasoning', async () => {
    const { ada, chloe, spectator } = team;
    const card = await newCard(ada, { title: 'Guarded', status: 'backlog' });
    await call(ada, 'POST', `/dev/tasks/${card.id}`, { verification: { verdict: 'pass', score: 0.9, rationale: 'secret notes' } });
    assert.equal((await call(ada, 'POST', `/dev/members/${chloe.me.memberId}/role`, { role: 'guest' })).status, 204);
    try {
      const writes = [
        ['POST', '/tasks', { title: 'x' }],
        ['PATCH', `/tasks/${card.id}`, { title: 'x' }],
        ['DELETE', `/tasks/${card.id}`],
        ['POST', `/tasks/${card.id}/comments`, { bodyMd: 'hi' }],
        ['POST', `/tasks/${card.id}/assignees`, { memberId: chloe.me.memberId }],
        ['PUT', `/tasks/${card.id}/labels`, { labels: ['a'] }],
        ['POST', '/goals', { title: 'x', kind: 'goal' }],
      ];
      for (const [method, path, body] of writes) expectError(await call(chloe, method, path, body), 403, 'guest_read_only', `${method} ${path}`);
      assert.equal((await detail(chloe, card.id)).task.title, 'Guarded');
    } finally {
      await call(ada, 'POST', `/dev/members/${chloe.me.memberId}/role`, { role: 'member' });
    }
    const seen = (await detail(spectator, card.id)).task.verification;
    assert.deepEqual(seen, { verdict: 'pass', score: 0.9 });
    assert.equal((await detail(ada, card.id)).task.verification.rationale, 'secret notes');
    assert.equal((await listed(spectator)).find((t) => t.id === card.id).verification.rationale, undefined);
    expectError(await call(spectator, 'PATCH', `/tasks/${card.id}`, { title: 'x' }), 403, null, 'spectator write');
  });

  test('a change writes its activity (newest first), completion and the updated event', async () => {
    const { ada, ben } = team;
    const stream = await openStream(team.server, ben.token, decodeFrame);
    try {
      const card = await newCard(ada, { title: 'Ship it', status: 'backlog' });
      const res = await call(ada, 'PATCH', `/tasks/${card.id}`, {
        title: 'Ship it now', status: 'done', progress: 40, dueAt: '2026-03-01T00:00:00.000Z', bodyMd: 'Notes',
      });
      assert.equal(res.status, 200, JSON.stringify(res.body));
      const t = res.body.task;
      assert.deepEqual([t.title, t.status, t.progress, t.dueAt, t.bodyMd], ['Ship it now', 'done', 40, '2026-03-01T00:00:00.000Z', 'Notes']);
      const ev = await stream.until((evs) => evs.find((e) => e.type === 'task.updated' && e.task?.id === card.id));
      assert.equal(ev.task.title, 'Ship it now');
      assert.deepEqual((await detail(ada, card.id)).activity.map((a) => a.kind).slice(0, 4).sort(),
        ['created', 'progress_changed', 'renamed', 'status_changed']);
      const latest = (await call(ada, 'PATCH', `/tasks/${card.id}`, { status: 'review' })).body.task;
      assert.equal(latest.status, 'review');
      const { activity } = await detail(ada, card.id);
      assert.deepEqual([activity[0].kind, activity[0].payload], ['status_changed', { from: 'done', to: 'review' }]);
      assert.equal(activity.at(-1).kind, 'created');
      // Clearing the due date; bad values change nothing.
      assert.equal((await call(ada, 'PATCH', `/tasks/${card.id}`, { dueAt: null })).body.task.dueAt, null);
      for (const body of [{ progress: 101 }, { progress: 2.5 }, { position: 'x' }, { dueAt: 'soon' }, { status: 'gone' }, { title: '' }, { goalId: 'goal_nope' }])
        expectError(await call(ada, 'PATCH', `/tasks/${card.id}`, body), 400, 'validation', JSON.stringify(body));
      assert.equal((await detail(ada, card.id)).task.title, 'Ship it now');
    } finally {
      stream.close();
    }
  });

  test('counters and blockedBy follow comments, links and subtasks, each change announcing the card', async () => {
    const { ada, ben, chloe } = team;
    const card = await newCard(ada, { title: 'Counted' });
    const other = await newCard(ada, { title: 'Waited for' });
    const comment = (await call(ben, 'POST', `/tasks/${card.id}/comments`, { bodyMd: 'Looks good @chloe' })).body.comment;
    assert.deepEqual(comment.mentions, [chloe.me.memberId]);
    await call(ben, 'POST', `/tasks/${card.id}/comments`, { bodyMd: 'Second' });
    const link = await call(ada, 'POST', `/tasks/${card.id}/links`, { linkedTaskId: other.id, kind: 'blocked_by' });
    assert.equal(link.status, 201, JSON.stringify(link.body));
    await newCard(ada, { title: 'Sub', parentId: card.id });
    const byId = async (id) => (await listed(ada)).find((t) => t.id === id);
    const row = (t) => [t.subtaskCount, t.commentCount, t.linkCount, t.blockedBy];
    assert.deepEqual(row(await byId(card.id)), [1, 2, 1, [other.id]]);
    assert.deepEqual(row(await byId(other.id)), [0, 0, 1, []]);
    // Links read both ways, with the other card's title; a duplicate either way, a self link and a foreign
    // card are refused.
    assert.deepEqual((await detail(ada, other.id)).links.map((l) => [l.linkedTaskId, l.linked.title]), [[card.id, 'Counted']]);
    const theirs = (await call(team.outsider, 'POST', '/tasks', { title: 'Theirs' })).body.task;
    const refusals = [
      [{ linkedTaskId: other.id, kind: 'blocked_by' }, 409, 'link_exists'],
      [{ linkedTaskId: card.id }, 400, 'validation'],
      [{ linkedTaskId: theirs.id }, 404, 'not_found'],
      [{ linkedTaskId: other.id, kind: 'duplicates' }, 400, 'validation'],
    ];
    for (const [body, status, code] of refusals) expectError(await call(ada, 'POST', `/tasks/${card.id}/links`, body), status, code, JSON.stringify(body));
    // The card it waits for is done: no longer blocked.
    await call(ada, 'PATCH', `/tasks/${other.id}`, { status: 'done' });
    assert.deepEqual((await byId(card.id)).blockedBy, []);
    // Only its author (or an admin) deletes a comment.
    expectError(await call(chloe, 'DELETE', `/tasks/${card.id}/comments/${comment.id}`), 403, 'unauthorized', 'not the author');
    assert.equal((await call(ben, 'DELETE', `/tasks/${card.id}/comments/${comment.id}`)).status, 204);
    assert.equal((await call(ada, 'DELETE', `/tasks/${card.id}/links/${link.body.link.id}`)).status, 204);
    assert.deepEqual(row(await byId(card.id)), [1, 1, 0, []]);
    const { comments } = await detail(ada, card.id);
    assert.deepEqual(comments.map((c) => c.bodyMd), ['Second']);
  });

  test('assignees and labels: team members only, labels trimmed and deduplicated, each read back', async () => {
    const { ada, ben, outsider } = team;
    const card = await newCard(ada, { title: 'Owned' });
    assert.deepEqual((await call(ada, 'POST', `/tasks/${card.id}/assignees`, { memberId: ben.me.memberId })).body.task.assignees, [ben.me.memberId]);
    // Assigning twice leaves one entry.
    assert.deepEqual((await call(ada, 'POST', `/tasks/${card.id}/assignees`, { memberId: ben.me.memberId })).body.task.assignees, [ben.me.memberId]);
    expectError(await call(ada, 'POST', `/tasks/${card.id}/assignees`, { memberId: outsider.me.memberId }), 400, 'member_not_found', 'outsider');
    assert.equal((await call(ada, 'DELETE', `/tasks/${card.id}/assignees/${ben.me.memberId}`)).status, 204);
    expectError(await call(ada, 'DELETE', `/tasks/${card.id}/assignees/${ben.me.memberId}`), 404, 'not_found', 'twice');
    const labels = await call(ada, 'PUT', `/tasks/${card.id}/labels`, { labels: [' ui ', 'ui', 'Design'] });
    assert.deepEqual(labels.body.task.labels, ['ui', 'Design']);
    for (const bad of [['x'.repeat(41)], [''], Array.from({ length: 21 }, (_, i) => `l${i}`), 'ui', [3]])
      expectError(await call(ada, 'PUT', `/tasks/${card.id}/labels`, { labels: bad }), 400, 'validation', JSON.stringify(bad));
    const { task, activity } = await detail(ada, card.id);
    assert.deepEqual([task.assignees, task.labels], [[], ['ui', 'Design']]);
    assert.deepEqual(activity.map((a) => a.kind).slice(0, 3), ['labels_changed', 'unassigned', 'assigned']);
  });

  test('a crowded column is renumbered, announcing each moved card', async () => {
    const { ada, ben } = team;
    const a = await newCard(ada, { title: 'A', status: 'blocked' });
    const b = await newCard(ada, { title: 'B', status: 'blocked' });
    const c = await newCard(ada, { title: 'C', status: 'blocked' });
    const stream = await openStream(team.server, ben.token, decodeFrame);
    try {
      // C dropped just after A, closer than a mean can split again: the column becomes 1, 2, 3.
      const moved = await call(ada, 'PATCH', `/tasks/${c.id}`, { position: a.position + 1e-10 });
      assert.equal(moved.body.task.position, a.position + 1);
      await stream.until((evs) => evs.find((e) => e.type === 'task.updated' && e.task?.id === b.id && e.task.position === a.position + 2));
      // The column (a seeded card comes first) is 1..n again, with C between A and B.
      const column = (await listed(ada)).filter((t) => t.status === 'blocked' && !t.parentId).sort((x, y) => x.position - y.position);
      assert.deepEqual(column.map((t) => t.position), column.map((_, i) => i + 1));
      assert.deepEqual(column.slice(-3).map((t) => t.title), ['A', 'C', 'B']);
    } finally {
      stream.close();
    }
  });

  test('deleting a card removes its subtasks, comments, links and deliverables, with one event per card', async () => {
    const { ada, ben } = team;
    const card = await newCard(ada, { title: 'Doomed' });
    const sub = await newCard(ada, { title: 'Sub', parentId: card.id });
    const subsub = await newCard(ada, { title: 'Subsub', parentId: sub.id });
    const kept = await newCard(ada, { title: 'Kept' });
    await call(ada, 'POST', `/tasks/${card.id}/comments`, { bodyMd: 'bye' });
    await call(ada, 'POST', `/tasks/${kept.id}/links`, { linkedTaskId: card.id });
    const form = new FormData();
    form.append('file', new Blob(['# result\n'], { type: 'text/markdown' }), 'result.md');
    const up = await fetch(`${team.server.origin}/api/tasks/${card.id}/artifacts`, {
      method: 'POST', body: form, headers: { authorization: `Bearer ${ada.token}` },
    });
    assert.equal(up.status, 201);
    const { artifact } = await up.json();
    // A deliverable as large as any upload (past the ordinary request limit) is taken too.
    const large = new FormData();
    large.append('file', new Blob([Buffer.alloc(3 * 1024 * 1024, 35)], { type: 'text/markdown' }), 'result.md');
    const again = await fetch(`${team.server.origin}/api/tasks/${card.id}/artifacts`, {
      method: 'POST', body: large, headers: { authorization: `Bearer ${ada.token}` },
    });
    assert.equal((await again.json()).artifact.version, 2);
    // Any teammate reads a deliverable.
    const file = await fetch(team.server.origin + artifact.url, { headers: { authorization: `Bearer ${ben.token}` } });
    assert.equal(file.status, 200);
    const stream = await openStream(team.server, ben.token, decodeFrame);
    try {
      assert.equal((await call(ben, 'DELETE', `/tasks/${card.id}`)).status, 204);
      const deleted = await stream.until((evs) => {
        const ids = evs.filter((e) => e.type === 'task.deleted').map((e) => e.taskId);
        return ids.length >= 3 ? ids : null;
      });
      assert.deepEqual(deleted.sort(), [card.id, sub.id, subsub.id].sort());
      await stream.until((evs) => evs.find((e) => e.type === 'task.updated' && e.task?.id === kept.id && e.task.linkCount === 0));
    } finally {
      stream.close();
    }
    const ids = (await listed(ada)).map((t) => t.id);
    assert.ok(![card.id, sub.id, subsub.id].some((id) => ids.includes(id)));
    assert.deepEqual((await detail(ada, kept.id)).links, []);
    const gone = await fetch(team.server.origin + artifact.url, { headers: { authorization: `Bearer ${ada.token}` } });
    assert.equal(gone.status, 404);
  });

  test('board stages are the five defaults in order', async () => {
    const { stages } = (await call(team.spectator, 'GET', '/board-stages')).body;
    assert.deepEqual(stages.map((s) => [s.stage, s.position]), [['backlog', 1], ['in_progress', 2], ['blocked', 3], ['review', 4], ['done', 5]]);
  });
});

describe('goals', () => {
  test('create checks kind and parent; cards give the counts and the done status', async () => {
    const { ada, outsider } = team;
    const project = (await call(ada, 'POST', '/goals', { title: 'Launch', kind: 'project', status: 'in_progress' })).body.goal;
    const goal = (await call(ada, 'POST', '/goals', { title: 'Site live', kind: 'goal', status: 'in_progress', parentGoalId: project.id, bodyMd: 'By June' })).body.goal;
    assert.deepEqual([goal.parentGoalId, goal.bodyMd, goal.taskCounts], [project.id, 'By June', { total: 0, done: 0 }]);
    const theirs = (await call(outsider, 'POST', '/goals', { title: 'Theirs', kind: 'goal' })).body.goal;
    const cases = [
      [{ title: 'x', kind: 'epic' }, 'kind'],
      [{ title: '', kind: 'goal' }, 'title'],
      [{ title: 'x', kind: 'project', parentGoalId: project.id }, 'parentGoalId'],
      [{ title: 'x', kind: 'goal', parentGoalId: theirs.id }, 'parentGoalId'],
      [{ title: 'x', kind: 'goal', status: 'done' }, 'status'],
    ];
    for (const [body, field] of cases) {
      const res = await call(ada, 'POST', '/goals', body);
      expectError(res, 400, 'validation', JSON.stringify(body));
      assert.equal(res.body.field, field);
    }
    expectError(await call(ada, 'PATCH', `/goals/${theirs.id}`, { status: 'in_progress' }), 404, 'not_found', 'foreign goal');
    const cards = [];
    for (const title of ['one', 'two', 'three']) {
      const card = await newCard(ada, { title });
      await call(ada, 'PATCH', `/tasks/${card.id}`, { goalId: goal.id });
      cards.push(card);
    }
    await call(ada, 'PATCH', `/tasks/${cards[0].id}`, { status: 'done' });
    const read = async () => (await call(ada, 'GET', '/goals')).body.goals.find((g) => g.id === goal.id);
    assert.deepEqual([(await read()).taskCounts, (await read()).status], [{ total: 3, done: 1 }, 'in_progress']);
    for (const c of cards) await call(ada, 'PATCH', `/tasks/${c.id}`, { status: 'done' });
    assert.equal((await read()).status, 'done');
    await call(ada, 'PATCH', `/tasks/${cards[1].id}`, { status: 'review' });
    assert.equal((await read()).status, 'in_progress');
  });

  test('a goal whose cards stopped two weeks ago is parked, and resuming it holds', async () => {
    const { ada } = team;
    const goal = (await call(ada, 'POST', '/goals', { title: 'Stalled', kind: 'goal', status: 'in_progress' })).body.goal;
    const card = await newCard(ada, { title: 'Old card' });
    await call(ada, 'PATCH', `/tasks/${card.id}`, { goalId: goal.id });
    const old = new Date(Date.now() - 15 * 86400000).toISOString();
    await call(ada, 'POST', `/dev/tasks/${card.id}`, { updatedAt: old });
    // The goal itself was created just now: its own stamp keeps it going until it is old too.
    const read = async () => (await call(ada, 'GET', '/goals')).body.goals.find((g) => g.id === goal.id);
    assert.equal((await read()).status, 'in_progress');
    await call(ada, 'POST', `/dev/goals/${goal.id}`, { statusChangedAt: old });
    assert.equal((await read()).status, 'parked');
    const resumed = await call(ada, 'PATCH', `/goals/${goal.id}`, { status: 'in_progress' });
    assert.equal(resumed.body.goal.status, 'in_progress');
    assert.equal((await read()).status, 'in_progress');
  });
});

test('another team never sees these cards or goals', async () => {
  const stranger = await signUp(team.server);
  assert.deepEqual((await api(team.server, 'GET', '/tasks', { token: stranger.token })).body.tasks, []);
  assert.deepEqual((await api(team.server, 'GET', '/goals', { token: stranger.token })).body.goals, []);
});
