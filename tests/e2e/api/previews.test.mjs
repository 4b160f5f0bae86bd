// The image proxy and link previews against a loopback fixture site. The fixture is reachable only
// through the development allow-list; every other address on this machine must stay out of reach.
import assert from "node:assert/strict";
import http from "node:http";
import { after, before, describe, test } from "node:test";
import { api, signUp, startServer } from "./helpers.mjs";

const PNG = Buffer.concat([
  Buffer.from("89504e470d0a1a0a0000000d49484452", "hex"),
  Buffer.alloc(64, 1),
]);

function listen(handler) {
  return new Promise((resolve) => {
    const server = http.createServer(handler);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

let fixture;
let other; // a second loopback site that is not on the allow-list
let otherHits = 0;
let server;
let member;

before(async () => {
  other = await listen((req, res) => {
    otherHits++;
    res
      .writeHead(200, { "content-type": "text/html" })
      .end("<title>internal</title>");
  });
  fixture = await listen((req, res) => {
    const at = `http://127.0.0.1:${fixture.address().port}`;
    switch (req.url) {
      case "/page":
        res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
        return res.end(
          '<html><head><title>Plain</title><meta property="og:title" content="Fixture &amp; friends\u202E">' +
            '<meta name="description" content="  A   page\u0007 about fixtures ">' +
            '<meta property="og:site_name" content="Fixture Site"><meta property="og:image" content="https://img.example.com/a.png">' +
            "</head><body>hello</body></html>",
        );
      case "/untitled":
        return res
          .writeHead(200, { "content-type": "text/html" })
          .end("<html><body>no head</body></html>");
      case "/big-page":
        // A head first, then far more than the 1 MiB the server reads.
        res.writeHead(200, { "content-type": "text/html" });
        res.write("<html><head><title>Long read</title></head><body>");
        return res.end("x".repeat(3 * 1024 * 1024));
      case "/image.dat":
        return res
          .writeHead(200, { "content-type": "application/octet-stream" })
          .end(PNG);
      case "/fake.png":
        return res
          .writeHead(200, { "content-type": "image/png" })
          .end('<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"/>');
      case "/huge.png":
        res.writeHead(200, { "content-type": "image/png" });
        res.write(PNG);
        return res.end(Buffer.alloc(6 * 1024 * 1024));
      case "/huge-chunked.png": {
        res.writeHead(200, {
          "content-type": "image/png",
          "transfer-encoding": "chunked",
        });
        res.write(PNG);
        let sent = 0;
        const push = () => {
          while (sent < 7 * 1024 * 1024) {
            sent += 64 * 1024;
            if (!res.write(Buffer.alloc(64 * 1024)))
              return res.once("drain", push);
          }
          res.end();
        };
        res.on("error", () => {});
        return push();
      }
      case "/slow": {
        res.writeHead(200, { "content-type": "text/html" });
        res.write("<html><head>");
        const timer = setInterval(() => res.write(" "), 500);
        res.on("close", () => clearInterval(timer));
        setTimeout(() => res.end("<title>too late</title>"), 9000).unref();
        return;
      }
      case "/to-page":
        return res.writeHead(302, { location: "/page" }).end();
      case "/repeated-meta":
      case "/repeated-title":
        // Built to make a scanner go back over what it read, tag after tag: a megabyte of one opening.
        res.writeHead(200, { "content-type": "text/html" });
        return res.end(
          (req.url === "/repeated-meta" ? "<meta " : "<title").repeat(
            (1024 * 1024) / 6,
          ),
        );
      case "/to-other":
        return res
          .writeHead(302, {
            location: `http://127.0.0.1:${other.address().port}/`,
          })
          .end();
      case "/to-localhost":
        return res
          .writeHead(302, {
            location: `http://localhost:${other.address().port}/`,
          })
          .end();
      default: {
        const hop = /^\/hop(\d+)$/.exec(req.url);
        if (hop)
          return res
            .writeHead(302, {
              location:
                Number(hop[1]) > 0 ? `${at}/hop${Number(hop[1]) - 1}` : "/page",
            })
            .end();
        return res.writeHead(404).end();
      }
    }
  });
  server = await startServer([
    "--dev",
    "--dev-fetch-allow",
    `127.0.0.1:${fixture.address().port}`,
  ]);
  member = await signUp(server);
});

after(async () => {
  await server?.stop();
  fixture?.close();
  other?.close();
});

const site = (p) => `http://127.0.0.1:${fixture.address().port}${p}`;
const preview = (url, token = member.token, on = server) =>
  api(on, "GET", `/link-preview?url=${encodeURIComponent(url)}`, { token });
async function image(url, token = member.token, on = server) {
  const res = await fetch(
    `${on.origin}/api/image-proxy?url=${encodeURIComponent(url)}`,
    { headers: { authorization: `Bearer ${token}` } },
  );
  const bytes = Buffer.from(await res.arrayBuffer());
  return {
    status: res.status,
    type: res.headers.get("content-type"),
    headers: res.headers,
    bytes,
    error: res.ok ? null : JSON.parse(bytes.toString()).error,
  };
}

describe("link previews through the allow-list", () => {
  test("read the head, cleaned, and follow a redirect on the same site", async () => {
    const expected = {
      host: "127.0.0.1",
      title: "Fixture & friends",
      description: "A page about fixtures",
      siteName: "Fixture Site",
      image: "https://img.example.com/a.png",
    };
    for (const url of [site("/page"), site("/to-page"), site("/hop2")]) {
      const res = await preview(url);
      assert.equal(res.status, 200, url);
      assert.deepEqual(res.body.preview, expected, url);
    }
    assert.deepEqual((await preview(site("/untitled"))).body, {
      preview: null,
    });
  });

  test("a page longer than the read cap still gives its head", async () => {
    assert.equal(
      (await preview(site("/big-page"))).body.preview.title,
      "Long read",
    );
  });

  test("too many redirects and slow answers are cut off", async () => {
    assert.deepEqual(
      await preview(site("/hop4")).then((r) => [r.status, r.body.error]),
      [502, "too_many_redirects"],
    );
    const started = Date.now();
    const slow = await preview(site("/slow"));
    assert.deepEqual([slow.status, slow.body.error], [504, "fetch_timeout"]);
    assert.ok(Date.now() - started < 8000, "the fetch gave up at its time cap");
  });

  test("needs a signed-in member and limits each member", async () => {
    assert.equal(
      (
        await api(
          server,
          "GET",
          `/link-preview?url=${encodeURIComponent(site("/page"))}`,
        )
      ).status,
      401,
    );
    const busy = await signUp(server);
    const statuses = [];
    for (let i = 0; i < 61; i++)
      statuses.push((await preview(site("/page"), busy.token)).status);
    assert.deepEqual(
      [statuses.slice(0, 60).every((s) => s === 200), statuses[60]],
      [true, 429],
    );
    assert.equal(
      (await preview(site("/page"))).status,
      200,
      "another member is unaffected",
    );
  });
});

describe("fetching never holds the server", () => {
  // A slow site and a page built to be costly to read are fetched at once: other members still get their
  // previews, and with a single connection thread everything else is still answered.
  test("a slow site and a hostile head leave other previews and requests answered", async () => {
    const single = await startServer([
      "--dev",
      "--threads",
      "1",
      "--dev-fetch-allow",
      `127.0.0.1:${fixture.address().port}`,
    ]);
    try {
      const [slowCaller, metaCaller, titleCaller, other] = await Promise.all([
        signUp(single),
        signUp(single),
        signUp(single),
        signUp(single),
      ]);
      const slow = preview(site("/slow"), slowCaller.token, single);
      await new Promise((r) => setTimeout(r, 300));
      const started = Date.now();
      const [me, plain, meta, title] = await Promise.all([
        api(single, "GET", "/me", { token: other.token }),
        preview(site("/page"), other.token, single),
        preview(site("/repeated-meta"), metaCaller.token, single),
        preview(site("/repeated-title"), titleCaller.token, single),
      ]);
      assert.deepEqual(
        [me.status, plain.status, meta.status, title.status],
        [200, 200, 200, 200],
      );
      assert.equal(plain.body.preview.title, "Fixture & friends");
      // Generous: each answer takes milliseconds once nothing waits on the slow site or rescans a page.
      assert.ok(Date.now() - started < 4000, `took ${Date.now() - started} ms`);
      // One fetch per member at a time: the slow caller's second is refused while the first is out.
      assert.equal(
        (await preview(site("/to-page"), slowCaller.token, single)).status,
        503,
      );
      assert.equal((await slow).status, 504);
    } finally {
      await single.stop();
    }
  });
});

describe("image proxy through the allow-list", () => {
  test("passes real images with the type read from their bytes", async () => {
    const res = await image(site("/image.dat"));
    assert.equal(res.status, 200);
    assert.equal(res.type, "image/png");
    assert.ok(res.bytes.equals(PNG));
    assert.equal(res.headers.get("x-content-type-options"), "nosniff");
  });

  test("refuses what is not an image and cuts off oversize answers", async () => {
    const cases = [
      ["/fake.png", 415, "not_an_image"],
      ["/huge.png", 502, "too_large"],
      ["/huge-chunked.png", 502, "too_large"],
      ["/missing.png", 502, "fetch_failed"],
    ];
    for (const [p, status, error] of cases) {
      const res = await image(site(p));
      assert.deepEqual([res.status, res.error], [status, error], p);
    }
  });
});

describe("everything else on this machine stays out of reach", () => {
  test("other loopback ports, names and redirects are refused without connecting", async () => {
    const port = other.address().port;
    const refused = [
      `http://127.0.0.1:${port}/`,
      `http://[::1]:${fixture.address().port}/page`,
      `http://localhost:${port}/`,
      `http://2130706433:${port}/`,
      `http://127.0.0.1/`,
      site("/to-other"),
      site("/to-localhost"),
    ];
    for (const url of refused) {
      assert.deepEqual(
        await preview(url).then((r) => [r.status, r.body.error]),
        [403, "url_not_allowed"],
        url,
      );
      assert.equal((await image(url)).error, "url_not_allowed", url);
    }
    assert.equal(
      otherHits,
      0,
      "the site off the allow-list never saw a request",
    );
  });

  test("only http and https URLs are fetched", async () => {
    for (const url of [
      "file:///etc/passwd",
      "ftp://127.0.0.1/",
      `gopher://127.0.0.1:${fixture.address().port}/`,
      `http://user@127.0.0.1:${fixture.address().port}/page`,
      "not a url",
      "",
    ]) {
      assert.deepEqual(
        await preview(url).then((r) => [r.status, r.body.error]),
        [400, "invalid_url"],
        url,
      );
    }
  });

  test("without the allow-list even the fixture is refused, and the operator can turn previews off", async () => {
    const plain = await startServer(["--no-link-previews"]);
    try {
      const u = await signUp(plain);
      assert.deepEqual(
        await preview(site("/page"), u.token, plain).then((r) => [
          r.status,
          r.body.error,
        ]),
        [403, "link_preview_disabled"],
      );
      assert.equal(
        (await image(site("/image.dat"), u.token, plain)).error,
        "url_not_allowed",
      );
    } finally {
      await plain.stop();
    }
    const strict = await startServer([]);
    try {
      const u = await signUp(strict);
      assert.deepEqual(
        await preview(site("/page"), u.token, strict).then((r) => [
          r.status,
          r.body.error,
        ]),
        [403, "url_not_allowed"],
      );
    } finally {
      await strict.stop();
    }
  });
});
