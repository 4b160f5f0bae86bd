import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startServer } from './helpers.mjs';

// A web root with one asset, and a secret next to it that must never be served.
const site = mkdtempSync(path.join(tmpdir(), 'brindlow-site-'));
const webRoot = path.join(site, 'www');
mkdirSync(path.join(webRoot, 'assets'), { recursive: true });
writeFileSync(path.join(webRoot, 'index.html'), '<!doctype html><title>client</title>');
writeFileSync(path.join(webRoot, 'assets', 'app.js'), 'console.log(1)');
const secret = 'SECRET-BYTES-OUTSIDE-THE-WEB-ROOT';
writeFileSync(path.join(site, 'secret.txt'), secret);
writeFileSync(path.join(site, 'secret'), secret);

let server;
before(async () => {
  server = await startServer(['--web-root', webRoot]);
});
after(async () => {
  await server.stop();
  rmSync(site, { recursive: true, force: true });
});

// Sends raw bytes and collects everything the server answers until it closes or goes quiet. With `rest`,
// those bytes follow once the answer has begun (a body the server did not wait for), and a reset fails it
// even after an answer arrived.
function exchange(bytes, { quietMs = 1000, port = server.port, rest = null } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    let timer;
    const finish = () => {
      clearTimeout(timer);
      socket.destroy();
      resolve(Buffer.concat(chunks).toString('latin1'));
    };
    const rearm = () => {
      clearTimeout(timer);
      timer = setTimeout(finish, quietMs);
    };
    socket.on('connect', () => {
      socket.write(bytes);
      rearm();
    });
    socket.on('data', (d) => {
      if (rest !== null && !chunks.length) socket.end(rest);
      chunks.push(d);
      if (rest === null) rearm();
    });
    if (rest === null) socket.on('end', finish);
    else socket.on('close', (hadError) => hadError || finish());
    socket.on('error', (e) => (chunks.length && rest === null ? finish() : reject(e)));
  });
}

describe('HTTP framing', () => {
  test('HEAD answers the headers of GET and no body, so the next answer on the connection stays readable', async () => {
    const text = await exchange(
      'HEAD /api/auth/config HTTP/1.1\r\nHost: x\r\n\r\nGET /api/auth/registration-open HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n',
    );
    const [head, rest] = text.split('\r\n\r\n', 2);
    assert.match(head, /^HTTP\/1\.1 200/);
    assert.match(head, /content-length: [1-9]/i);
    // What follows the HEAD answer's headers is the second answer, not a body.
    assert.match(rest, /^HTTP\/1\.1 200/);
    assert.match(text, /\{"open":true\}$/);
  });

  test('malformed requests are answered with 400 before the connection closes', async () => {
    const cases = [
      ['garbage request line', 'HELLO\r\n\r\n'],
      ['bad Content-Length', 'POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 1x\r\n\r\n'],
      ['conflicting Content-Length', 'POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}'],
      ['Content-Length with Transfer-Encoding', 'POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n'],
      ['bad chunk size', 'POST /api/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n'],
      ['NUL in a header', 'GET /api/auth/config HTTP/1.1\r\nHost: x\r\nX-A: a\0b\r\n\r\n'],
      ['bare LF', 'GET /api/auth/config HTTP/1.1\nHost: x\n\n'],
    ];
    for (const [name, raw] of cases) {
      const text = await exchange(raw);
      assert.match(text, /^HTTP\/1\.1 400/, name);
      assert.match(text, /"error":"bad_request"/, name);
    }
  });

  test('a request refused before its body was read is answered and closed without a reset', async () => {
    // The body still in flight when the answer goes out must not turn the close into a reset, which
    // can destroy the answer before the client reads it.
    const body = 'x'.repeat(3 * 1024 * 1024);
    const text = await exchange(
      `POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n`,
      { rest: body },
    );
    assert.match(text, /^HTTP\/1\.1 413/);
    assert.match(text, /"error":"too_large"/);
  });
});

describe('web root', () => {
  test('paths that climb out of the web root answer 404 and never the bytes outside it', async () => {
    const targets = [
      '/../secret.txt',
      '/../secret',
      '/%2e%2e/secret.txt',
      '/%2E%2E/secret',
      '/assets/..%2f..%2fsecret.txt',
      '/assets/%2e%2e%2f%2e%2e%2fsecret',
      '/assets/..\\..\\secret.txt',
      '/assets%5c..%5c..%5csecret.txt',
      '/./../secret.txt',
    ];
    for (const target of targets) {
      const text = await exchange(`GET ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`);
      assert.match(text, /^HTTP\/1\.1 404/, target);
      assert.ok(!text.includes(secret), target);
    }
    // The files inside are served, and client routes fall back to the application page.
    const asset = await exchange('GET /assets/app.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n');
    assert.match(asset, /^HTTP\/1\.1 200[\s\S]*console\.log\(1\)$/);
    const route = await exchange('GET /c/general HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n');
    assert.match(route, /^HTTP\/1\.1 200[\s\S]*<title>client<\/title>$/);
    // The page carries a policy as strict as the desktop window's: its own scripts only, framed by nobody.
    const policy = /^content-security-policy: (.*)$/im.exec(route)?.[1] ?? '';
    assert.match(policy, /script-src 'self';/);
    assert.match(policy, /object-src 'none';/);
    assert.match(policy, /frame-ancestors 'none';/);
    assert.doesNotMatch(policy, /unsafe-eval/);
    assert.doesNotMatch(asset, /content-security-policy/i);
  });
});

describe('connections per address', () => {
  // Opens a kept-alive connection from `localAddress` and answers once a request on it was served, so
  // the server has certainly counted it.
  const served = (port, localAddress) =>
    new Promise((resolve, reject) => {
      const socket = net.connect({ port, host: '127.0.0.1', localAddress });
      let text = '';
      socket.on('connect', () => socket.write('GET /api/auth/config HTTP/1.1\r\nHost: x\r\n\r\n'));
      socket.on('data', (d) => {
        text += d;
        if (text.includes('"inviteLinks"')) resolve(socket);
      });
      socket.on('close', () => reject(new Error('closed without an answer')));
      socket.on('error', reject);
      socket.setTimeout(15000, () => socket.destroy(new Error('no answer')));
    });

  test('one address cannot hold more than 256 idle connections; other addresses are still served', async () => {
    const own = await startServer();
    const open = [];
    try {
      for (let i = 0; i < 256; i += 1) open.push(await served(own.port));
      // The next one is told to come back later, then closed, and not reset even with a body on its way.
      const refused = await exchange('POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 65536\r\n\r\n', {
        port: own.port,
        rest: 'x'.repeat(65536),
      });
      assert.match(refused, /^HTTP\/1\.1 503/);
      assert.match(refused, /retry-after: 1\r\n/i);
      assert.match(refused, /connection: close\r\n/i);
      assert.match(refused, /"error":"busy"/);
      (await served(own.port, '127.0.0.3')).destroy();
      // Once one closes, that address may connect again.
      open.pop().destroy();
      let again = null;
      for (let attempt = 0; attempt < 50 && !again; attempt += 1) again = await served(own.port).catch(() => null);
      assert.ok(again, 'no connection was admitted after one closed');
      again.destroy();
    } finally {
      for (const socket of open) socket.destroy();
      await own.stop();
    }
  });
});
