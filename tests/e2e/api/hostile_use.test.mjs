// What one account, or no account at all, can make the server spend: reactions, edits and broadcasts
// have caps and allowances; upload keys are not a right to a file; upload and download bodies are never
// held whole for a caller who is unknown or does not read; a channel deleted while it is read answers
// 404, never 500; and a search of many short words neither runs unbounded nor holds other requests.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import net from "node:net";
import { after, before, describe, test } from "node:test";
import { api, demoTeam } from "./helpers.mjs";

let team;
let call;
let own; // #general of the outsider's own team: the allowances are spent there
before(async () => {
  team = await demoTeam();
  call = team.call;
  own = (
    await call(team.outsider, "GET", "/conversations")
  ).body.conversations.find((c) => c.kind === "channel").id;
});
after(() => team.server.stop());

const post = async (who, bodyMd, conversationId = team.general, extra = {}) => {
  const res = await call(
    who,
    "POST",
    `/conversations/${conversationId}/messages`,
    {
      bodyMd,
      ...extra,
    },
  );
  assert.equal(res.status, 201, JSON.stringify(res.body));
  return res.body.message;
};

async function upload(who, bytes, name = "notes.txt", type = "text/plain") {
  const form = new FormData();
  form.append("file", new Blob([bytes], { type }), name);
  const res = await fetch(team.server.origin + "/api/uploads", {
    method: "POST",
    body: form,
    headers: { authorization: `Bearer ${who.token}` },
  });
  return { status: res.status, body: await res.json() };
}

const fileStatus = async (who, key) =>
  (
    await fetch(`${team.server.origin}/api/files/${key}`, {
      headers: { authorization: `Bearer ${who.token}` },
    })
  ).status;

function serverRssKb() {
  const status = readFileSync(`/proc/${team.server.proc.pid}/status`, "utf8");
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
}

// Opens a raw connection and sends `head`. `answered` resolves with the status line of the answer (empty
// when the connection closed without one); with `paused` nothing is read from the connection after the
// headers, like a reader that stalls.
function rawRequest(head, { paused = false } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(team.server.port, "127.0.0.1");
    socket.on("error", () => {});
    let text = "";
    let settle;
    const answered = new Promise((r) => (settle = r));
    socket.setEncoding("latin1");
    socket.on("data", (d) => {
      text += d;
      if (text.includes("\r\n")) settle(text.split("\r\n")[0]);
      if (paused) socket.pause();
    });
    socket.on("close", () => settle(text.split("\r\n")[0]));
    socket.on("connect", () => {
      socket.write(head);
      resolve({ socket, answered, status: () => text.split("\r\n")[0] });
    });
    setTimeout(() => reject(new Error("no connection")), 10000).unref();
  });
}

const uploadHead = (length, token) =>
  `POST /api/uploads HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=x\r\n` +
  `Content-Length: ${length}\r\n${token ? `Authorization: Bearer ${token}\r\n` : ""}\r\n`;

describe("reactions, edits and broadcasts", () => {
  test("a reaction is one emoji", async () => {
    const m = await post(team.ben, "react to this");
    const cases = [
      ["👍", 200],
      ["👍🏽", 200],
      ["❤️", 200],
      ["1️⃣", 200],
      ["🇫🇷", 200],
      ["👩‍💻", 200],
      ["ok", 400],
      ["7", 400],
      ["<svg/onload=1>", 400],
      ["\u0000", 400],
      ["\u202E👍", 400],
      ["👍\u200B", 400],
      ["é", 400],
      ["👍 👍", 400],
      ["\u200D", 400],
      ["🎉".repeat(17), 400],
    ];
    const got = [];
    for (const [emoji] of cases)
      got.push([
        emoji,
        (
          await call(team.chloe, "POST", `/messages/${m.id}/reactions`, {
            emoji,
          })
        ).status,
      ]);
    assert.deepEqual(got, cases);
  });

  test("a message holds a bounded number of reactions, per member and in kinds", async () => {
    const m = await post(team.ben, "react a lot");
    const emoji = (i) => String.fromCodePoint(0x1f600 + i);
    const react = (who, e) =>
      call(who, "POST", `/messages/${m.id}/reactions`, { emoji: e });
    const statuses = async (who, from, to) => {
      const out = [];
      for (let i = from; i < to; i++)
        out.push((await react(who, emoji(i))).status);
      return out;
    };
    // 20 of one member's own, then refused; 50 kinds in all, then only the kinds already there.
    assert.deepEqual(await statuses(team.ada, 0, 21), [
      ...Array(20).fill(200),
      409,
    ]);
    assert.deepEqual(await statuses(team.ben, 20, 40), Array(20).fill(200));
    assert.deepEqual(await statuses(team.chloe, 40, 51), [
      ...Array(10).fill(200),
      409,
    ]);
    assert.equal((await react(team.chloe, emoji(0))).status, 200);
    const page = await call(
      team.ada,
      "GET",
      `/conversations/${team.general}/messages?limit=5`,
    );
    assert.equal(
      page.body.messages.find((x) => x.id === m.id).reactions.length,
      51,
    );
  });

  test("edits, reaction toggles, pins and broadcasts have per-account allowances", async () => {
    const who = team.outsider;
    const mine = await post(who, "to edit and pin", own);
    const allowance = async (n, act) => {
      const out = [];
      for (let i = 0; i <= n; i++) out.push((await act(i)).status);
      return [out.slice(0, n).every((s) => s < 300), out[n]];
    };
    const rows = [
      [
        "edits",
        120,
        (i) =>
          call(who, "PATCH", `/messages/${mine.id}`, { bodyMd: `edit ${i}` }),
      ],
      [
        "reactions and pins",
        120,
        (i) =>
          i % 2
            ? call(who, "POST", `/messages/${mine.id}/pin`, {})
            : call(who, "POST", `/messages/${mine.id}/reactions`, {
                emoji: "👍",
              }),
      ],
      [
        "broadcasts",
        10,
        (i) =>
          call(who, "POST", `/conversations/${own}/messages`, {
            bodyMd: `@channel ${i}`,
          }),
      ],
    ];
    for (const [name, n, act] of rows)
      assert.deepEqual(await allowance(n, act), [true, 429], name);
    // Past the broadcast allowance a plain message still goes out.
    await post(who, "no broadcast here", own);
  });
});

describe("spectators", () => {
  test("an address starts a bounded number of spectator sessions", async () => {
    const statuses = [];
    // demoTeam started one already.
    for (let i = 0; i < 30; i++)
      statuses.push(
        (
          await api(team.server, "POST", "/watch/demo", {
            body: { session: "token" },
          })
        ).status,
      );
    assert.deepEqual(statuses, [...Array(29).fill(200), 429]);
  });
});

describe("files belong to their uploader", () => {
  test("a key seen elsewhere cannot be attached, and only the uploader's delete removes the file", async () => {
    const { ada, ben, chloe } = team;
    const dm = (
      await call(ben, "POST", "/conversations", {
        kind: "dm",
        memberIds: [ada.me.memberId],
      })
    ).body.id;
    const inDm = (await upload(ben, "direct")).body;
    await post(ben, "for ada only", dm, { attachments: [inDm] });
    const unposted = (await upload(ben, "not yet posted")).body;
    const attachAs = (who, rec) =>
      call(who, "POST", `/conversations/${team.general}/messages`, {
        bodyMd: "mine now",
        attachments: [rec],
      });

    assert.deepEqual(
      [(await attachAs(chloe, inDm)).status, await fileStatus(chloe, inDm.key)],
      [400, 404],
      "a file of a conversation chloe is not in",
    );
    assert.equal(
      (await attachAs(chloe, unposted)).status,
      400,
      "someone else's unposted upload",
    );
    assert.equal(
      (await attachAs(ben, unposted)).status,
      201,
      "the uploader still posts it",
    );

    // Chloe may read a file posted in #general and so may share it; taking it off her own message
    // leaves the stored file to its uploader, even once hers is the only message carrying it.
    const shared = (await upload(ben, "shared")).body;
    const bens = await post(ben, "shared file", team.general, {
      attachments: [shared],
    });
    const chloes = (await attachAs(chloe, shared)).body.message;
    assert.equal(
      (await call(ben, "DELETE", `/messages/${bens.id}`)).status,
      204,
    );
    const detach = await call(chloe, "POST", "/files/delete", {
      key: shared.key,
      source: "message",
      id: chloes.id,
    });
    assert.equal(detach.status, 204);
    assert.equal(await fileStatus(ben, shared.key), 200);
  });

  test("an upload from an unknown caller is refused before its body is read", async () => {
    const before = serverRssKb();
    const started = Date.now();
    const answers = await Promise.all(
      Array.from({ length: 8 }, async () => {
        const r = await rawRequest(uploadHead(25 * 1024 * 1024));
        // The body follows anyway, as a client that does not wait for an answer sends it.
        r.socket.write(Buffer.alloc(2 * 1024 * 1024));
        const status = await r.answered;
        r.socket.destroy();
        return status;
      }),
    );
    assert.deepEqual(answers, Array(8).fill("HTTP/1.1 401 Unauthorized"));
    assert.ok(
      Date.now() - started < 5000,
      `answered after ${Date.now() - started} ms`,
    );
    assert.ok(
      serverRssKb() - before < 16 * 1024,
      `RSS grew ${serverRssKb() - before} KiB`,
    );
  });

  test("upload bodies read at once are bounded; the rest are told to come back", async () => {
    const busy = "HTTP/1.1 503 Service Unavailable";
    const stalled = await Promise.all(
      Array.from({ length: 8 }, () =>
        rawRequest(uploadHead(20 * 1024 * 1024, team.ben.token)),
      ),
    );
    // The first four are read (slowly: nothing follows their headers); the other four are answered.
    const deadline = Date.now() + 5000;
    const refusedCount = () =>
      stalled.filter((x) => x.status() === busy).length;
    while (refusedCount() < 4 && Date.now() < deadline)
      await new Promise((r) => setTimeout(r, 20));
    const refused = refusedCount();
    assert.equal(refused, 4);
    const late = await rawRequest(uploadHead(1024, team.ben.token));
    assert.equal(await late.answered, busy);
    late.socket.destroy();
    for (const r of stalled) r.socket.destroy();
  });

  test("upload bodies go to disk as they arrive; a file over the limit is refused before its body", async () => {
    const size = 20 * 1024 * 1024;
    const head = '--x\r\nContent-Disposition: form-data; name="file"; filename="big.bin"\r\n\r\n';
    const tail = "\r\n--x--\r\n";
    const length = head.length + size + tail.length;
    const before = serverRssKb();
    const uploads = await Promise.all(
      Array.from({ length: 4 }, async () => {
        const r = await rawRequest(uploadHead(length, team.chloe.token));
        // All but the closing boundary, handed over to the server: most of it has been read once the
        // write completes (socket buffers hold a few megabytes at most).
        await new Promise((done) =>
          r.socket.write(Buffer.concat([Buffer.from(head), Buffer.alloc(size, 3)]), done),
        );
        return r;
      }),
    );
    const grown = serverRssKb() - before;
    for (const r of uploads) r.socket.write(tail);
    assert.deepEqual(
      await Promise.all(uploads.map((r) => r.answered)),
      Array(4).fill("HTTP/1.1 201 Created"),
    );
    for (const r of uploads) r.socket.destroy();
    // Bodies held in memory would be some 4 × 15 MB by now.
    assert.ok(grown < 16 * 1024, `RSS grew ${grown} KiB`);

    const over = await rawRequest(uploadHead(40 * 1024 * 1024, team.chloe.token));
    let answer = "";
    over.socket.on("data", (d) => (answer += d));
    assert.equal(await over.answered, "HTTP/1.1 413 Payload Too Large");
    await new Promise((r) => over.socket.once("close", r));
    assert.deepEqual(JSON.parse(answer.slice(answer.indexOf("{"))), {
      error: "file_too_large",
      limitBytes: 25 * 1024 * 1024,
    });
    const config = await api(team.server, "GET", "/auth/config");
    assert.equal(config.body.uploadLimitBytes, 25 * 1024 * 1024);
  });

  test("a file is sent as it is read: readers that stall hold no copy of it", async () => {
    const big = (
      await upload(
        team.ben,
        Buffer.alloc(20 * 1024 * 1024, 7),
        "big.bin",
        "application/octet-stream",
      )
    ).body;
    await post(team.ben, "big file", team.general, { attachments: [big] });
    const before = serverRssKb();
    const readers = await Promise.all(
      Array.from({ length: 8 }, () =>
        rawRequest(
          `GET /api/files/${big.key} HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer ${team.chloe.token}\r\n\r\n`,
          {
            paused: true,
          },
        ),
      ),
    );
    await new Promise((r) => setTimeout(r, 1500));
    const grown = serverRssKb() - before;
    for (const r of readers) r.socket.destroy();
    // Whole copies would be 8 × 20 MB at least; socket buffers and a read buffer per reader are far less.
    assert.ok(grown < 48 * 1024, `RSS grew ${grown} KiB`);
  });
});

describe("concurrent deletion", () => {
  test("a channel deleted while it is read, renamed and edited answers 404, never 500", async () => {
    const failures = [];
    for (let round = 0; round < 40; round++) {
      // Two channel admins take turns, each within the allowance for new channels.
      const [owner, reader] =
        round % 2 ? [team.ada, team.ben] : [team.ben, team.ada];
      const created = await call(owner, "POST", "/conversations", {
        kind: "channel",
        name: `doomed ${round}`,
      });
      assert.equal(created.status, 201, JSON.stringify(created.body));
      const id = created.body.id;
      await call(owner, "POST", `/conversations/${id}/members`, {
        memberIds: [reader.me.memberId],
      });
      const m = await post(owner, "soon gone", id);
      const results = await Promise.all([
        call(owner, "DELETE", `/conversations/${id}`),
        call(owner, "GET", `/conversations/${id}`),
        call(reader, "GET", `/conversations/${id}`),
        call(owner, "PATCH", `/conversations/${id}`, {
          name: `renamed ${round}`,
        }),
        call(owner, "PATCH", `/messages/${m.id}`, { bodyMd: "edited" }),
        call(reader, "GET", "/files"),
        call(reader, "GET", `/conversations/${id}`),
      ]);
      for (const r of results)
        if (r.status >= 500) failures.push([round, r.status, r.body]);
    }
    assert.deepEqual(failures, []);
  });
});

describe("search of many short words", () => {
  test("is bounded and leaves other requests answered", async () => {
    const words = Array.from({ length: 100 }, (_, i) =>
      String.fromCharCode(97 + (i % 26)),
    ).join(" ");
    const started = Date.now();
    const searches = [team.ada, team.ben, team.spectator, team.chloe].map(
      (who) => call(who, "GET", `/search?q=${encodeURIComponent(words)}`),
    );
    const me = await api(team.server, "GET", "/me", { token: team.ada.token });
    const meMs = Date.now() - started;
    const statuses = (await Promise.all(searches)).map((r) => r.status);
    assert.equal(me.status, 200);
    assert.ok(meMs < 2000, `GET /me waited ${meMs} ms`);
    for (const s of statuses)
      assert.ok([200, 422, 429].includes(s), `search answered ${s}`);
  });
});
