import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { api, cookieFrom, signInDemo, signUp, startServer } from './helpers.mjs';

let server;
before(async () => {
  server = await startServer(['--upload-limit-mb', '1']);
});
after(() => server.stop());

// A 3×2 PNG: signature, IHDR with width and height, then enough bytes to look like a file.
const png = Buffer.concat([
  Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'),
  Buffer.from([0, 0, 0, 3, 0, 0, 0, 2]),
  Buffer.alloc(32, 7),
]);

async function upload(token, bytes, name, type, on = server) {
  const form = new FormData();
  form.append('file', new Blob([bytes], { type }), name);
  const res = await fetch(on.origin + '/api/uploads', { method: 'POST', body: form, headers: token ? { authorization: `Bearer ${token}` } : {} });
  return { status: res.status, body: await res.json() };
}

describe('uploads and media', () => {
  test('upload answers the attachment record; media needs the cookie or a file token', async () => {
    const u = await signUp(server);
    const up = await upload(u.token, png, '../../etc/passwd.png', 'image/png');
    assert.equal(up.status, 201);
    assert.deepEqual(Object.keys(up.body).sort(), ['contentType', 'height', 'key', 'name', 'size', 'url', 'width']);
    assert.deepEqual([up.body.name, up.body.contentType, up.body.size, up.body.width, up.body.height], ['passwd.png', 'image/png', png.length, 3, 2]);

    const url = server.origin + up.body.url;
    assert.equal((await fetch(url)).status, 401);
    const ft = await api(server, 'POST', '/auth/file-token', { token: u.token });
    assert.ok(ft.body.token && ft.body.expiresInSec > 0);
    const media = await fetch(`${url}?ft=${encodeURIComponent(ft.body.token)}`);
    assert.equal(media.status, 200);
    assert.equal(media.headers.get('content-type'), 'image/png');
    assert.deepEqual(Buffer.from(await media.arrayBuffer()), png);
    assert.equal((await fetch(`${url}?ft=wrong`)).status, 404);

    const login = await api(server, 'POST', '/auth/login', { body: { email: u.email, password: u.password, session: 'cookie' } });
    assert.equal((await fetch(url, { headers: { cookie: cookieFrom(login) } })).status, 200);

    // Another workspace cannot read it, even with its own valid file token.
    const stranger = await signUp(server);
    const theirs = await api(server, 'POST', '/auth/file-token', { token: stranger.token });
    assert.equal((await fetch(`${url}?ft=${encodeURIComponent(theirs.body.token)}`)).status, 404);
  });

  test('uploaded pages download instead of rendering, and bad uploads are refused', async () => {
    const u = await signUp(server);
    const html = await upload(u.token, Buffer.from('<script>alert(1)</script>'), 'x.html', 'text/html');
    const login = await api(server, 'POST', '/auth/login', { body: { email: u.email, password: u.password, session: 'cookie' } });
    const res = await fetch(server.origin + html.body.url, { headers: { cookie: cookieFrom(login) } });
    assert.match(res.headers.get('content-disposition'), /^attachment/);
    assert.equal(res.headers.get('x-content-type-options'), 'nosniff');

    const big = await upload(u.token, Buffer.alloc(1024 * 1024 + 10), 'big.bin', 'application/octet-stream');
    assert.deepEqual([big.status, big.body.error], [413, 'file_too_large']);
    const form = new FormData();
    form.append('other', 'x');
    const noFile = await fetch(server.origin + '/api/uploads', { method: 'POST', body: form, headers: { authorization: `Bearer ${u.token}` } });
    assert.equal((await noFile.json()).error, 'validation');
    assert.equal((await upload(null, png, 'a.png', 'image/png')).status, 401);
    assert.equal((await fetch(server.origin + '/api/files/..%2F..%2Fbrindlow.db', { headers: { cookie: cookieFrom(login) } })).status, 404);
  });

  test('a file is readable by its uploader and by whoever may read a conversation it was posted in', async () => {
    const demo = await startServer(['--demo', '--public-workspace', 'demo']);
    try {
      const [ada, ben, chloe] = [await signInDemo(demo, 'ada'), await signInDemo(demo, 'ben'), await signInDemo(demo, 'chloe')];
      const watch = await api(demo, 'POST', '/watch/demo', { body: { session: 'token' } });
      const conversations = (await api(demo, 'GET', '/conversations', { token: ada.token })).body.conversations;
      const dm = conversations.find((c) => c.kind === 'dm' && c.memberIds.includes(ben.me.memberId));
      const general = conversations.find((c) => c.name === 'general');
      const inDm = await upload(ada.token, png, 'dm.png', 'image/png', demo);
      const inGeneral = await upload(ada.token, png, 'general.png', 'image/png', demo);
      const unposted = await upload(ada.token, png, 'draft.png', 'image/png', demo);
      for (const [conversation, file] of [[dm, inDm], [general, inGeneral]]) {
        const sent = await api(demo, 'POST', `/conversations/${conversation.id}/messages`, { token: ada.token, body: { bodyMd: '', attachments: [file.body] } });
        assert.equal(sent.status, 201);
      }
      // Media is fetched with a file token (as media elements do); spectators get one from their session too.
      const fileToken = async (token) => (await api(demo, 'POST', '/auth/file-token', { token })).body.token;
      const readers = { ada: await fileToken(ada.token), ben: await fileToken(ben.token), chloe: await fileToken(chloe.token), spectator: await fileToken(watch.body.sessionToken) };
      const cases = [
        ['ada', inDm, 200],
        ['ben', inDm, 200],
        ['chloe', inDm, 404],
        ['spectator', inDm, 404],
        ['chloe', inGeneral, 200],
        ['spectator', inGeneral, 200],
        ['ada', unposted, 200],
        ['ben', unposted, 404],
      ];
      for (const [who, file, status] of cases) {
        const res = await fetch(`${demo.origin}${file.body.url}?ft=${encodeURIComponent(readers[who])}`);
        assert.equal(res.status, status, `${who} ${file.body.name}`);
      }
      // The session cookie follows the same rule.
      const chloeCookie = cookieFrom(await api(demo, 'POST', '/auth/login', { body: { email: 'chloe@demo.brindlow.test', password: demo.output().match(/chloe@demo\.brindlow\.test\s+(\S+)/)[1], session: 'cookie' } }));
      assert.equal((await fetch(demo.origin + inDm.body.url, { headers: { cookie: chloeCookie } })).status, 404);
      assert.equal((await fetch(demo.origin + inGeneral.body.url, { headers: { cookie: chloeCookie } })).status, 200);
    } finally {
      await demo.stop();
    }
  });

  test('a message can carry an uploaded attachment; unknown keys are refused', async () => {
    const u = await signUp(server);
    const up = await upload(u.token, png, 'shot.png', 'image/png');
    const channel = (await api(server, 'GET', '/conversations', { token: u.token })).body.conversations[0];
    const sent = await api(server, 'POST', `/conversations/${channel.id}/messages`, { token: u.token, body: { bodyMd: '', attachments: [up.body] } });
    assert.equal(sent.status, 201);
    assert.equal(sent.body.message.attachmentsJson[0].key, up.body.key);
    const forged = await api(server, 'POST', `/conversations/${channel.id}/messages`, { token: u.token, body: { bodyMd: 'x', attachments: [{ key: 'f_nothere' }] } });
    assert.equal(forged.body.error, 'validation');
    const empty = await api(server, 'POST', `/conversations/${channel.id}/messages`, { token: u.token, body: { bodyMd: '   ' } });
    assert.equal(empty.body.error, 'validation');
  });
});

describe('telemetry', () => {
  const post = (kind, body, raw) =>
    fetch(`${server.origin}/api/telemetry/${kind}`, { method: 'POST', headers: { 'content-type': 'text/plain' }, body: raw ?? JSON.stringify(body) });

  test('accepts the client text bodies and refuses malformed ones', async () => {
    const crash = { errorType: 'error', name: 'TypeError', message: 'x is undefined', stack: 's'.repeat(20000), url: '/c/1', appVersion: '0.1.33', os: 'Linux', shell: true };
    const cases = [
      ['crash', crash, undefined, 204],
      ['crash', { errorType: 'error' }, undefined, 400],
      ['crash', null, 'not json', 400],
      ['crash', null, '[1,2]', 400],
      ['feature', { consent: true, feature: 'auth.login.clicked', metadata: { provider: 'google' }, appVersion: 'brindlow-web', os: 'linux' }, undefined, 204],
      ['feature', { consent: false, feature: 'auth.login.clicked' }, undefined, 400],
      ['feature', { consent: true, feature: 'Has Spaces' }, undefined, 400],
      ['crash', null, 'x'.repeat(70 * 1024), 413],
      // Flags that are not booleans are bad input, not a server fault.
      ['crash', { ...crash, shell: 'yes' }, undefined, 400],
      ['crash', { ...crash, shell: 1 }, undefined, 400],
      ['feature', { consent: 'true', feature: 'auth.login.clicked' }, undefined, 400],
      ['feature', { consent: true, feature: 'auth.login.clicked', shell: {} }, undefined, 400],
    ];
    for (const [kind, body, raw, status] of cases) assert.equal((await post(kind, body, raw)).status, status, `${kind} ${raw ?? JSON.stringify(body).slice(0, 40)}`);
  });

  test('is rate-limited per address', async () => {
    let last;
    for (let i = 0; i < 70; i += 1) last = await post('feature', { consent: true, feature: 'app.first_run' });
    assert.equal(last.status, 429);
  });
});
