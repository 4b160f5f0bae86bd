// Acting on messages: edit, delete, reactions, pins, "mark unread from here", translation, typing and
// the mentions the server reads out of a body.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  api,
  openStream,
  signInDemo,
  signUp,
  startServer,
} from "./helpers.mjs";
import { decodeFrame } from "./wire.mjs";

let server;
let ada; // workspace admin
let ben;
let chloe;
let outsider;
let general;
before(async () => {
  server = await startServer(["--demo", "--dev", "--public-workspace", "demo"]);
  [ada, ben, chloe] = await Promise.all(
    ["ada", "ben", "chloe"].map((n) => signInDemo(server, n)),
  );
  outsider = await signUp(server);
  general = (
    await api(server, "GET", "/conversations", { token: ada.token })
  ).body.conversations.find((c) => c.name === "general").id;
});
after(() => server.stop());

const call = (who, method, path, body) =>
  api(server, method, path, { token: who.token, body });
const post = async (who, bodyMd, parentId, conversationId = general) => {
  const res = await call(
    who,
    "POST",
    `/conversations/${conversationId}/messages`,
    { bodyMd, parentId },
  );
  assert.equal(res.status, 201, JSON.stringify(res.body));
  return res.body.message;
};
const connect = (who, srv = server) => openStream(srv, who.token, decodeFrame);
const page = async (who, query = "") =>
  (
    await call(
      who,
      "GET",
      `/conversations/${general}/messages?limit=100${query}`,
    )
  ).body.messages;
const eventFor = (events, type, messageId) =>
  events.until((evs) =>
    evs.find((e) => e.type === type && e.messageId === messageId),
  );

describe("mentions", () => {
  test("handles follow the client's rules; broadcasts reach everyone but the author", async () => {
    const id = {
      ada: ada.me.memberId,
      ben: ben.me.memberId,
      chloe: chloe.me.memberId,
    };
    // The demo's bots are all in #general, so a broadcast reaches them too.
    const bots = (await call(ada, "GET", "/agents")).body.agents.map(
      (a) => a.memberId,
    );
    const cases = [
      ["@ben hi", [id.ben]],
      ["hi @BEN.", [id.ben]],
      ['(@chloe) and "@ben"', [id.chloe, id.ben]],
      ["**@chloe**", [id.chloe]],
      ["@ben님 안녕하세요", [id.ben]],
      ["@ｂｅｎ full width", [id.ben]],
      ["mail ben@ben.example", []],
      ["see x.example/@ben", []],
      ["@b too short", []],
      ["@héllo nobody", []],
      ["@everyone stand-up", [id.ben, id.chloe, ...bots]],
      ["@channel and @ben", [id.ben, id.chloe, ...bots]],
    ];
    for (const [body, expected] of cases) {
      const m = await post(ada, body);
      assert.deepEqual(new Set(m.mentions), new Set(expected), body);
    }
  });
});

describe("edit and delete", () => {
  test("only the author edits; mentions follow the new text and everyone hears the edit", async () => {
    const m = await post(ben, "first draft");
    const watcher = await connect(chloe);
    assert.deepEqual(
      [
        (
          await call(chloe, "PATCH", `/messages/${m.id}`, {
            bodyMd: "hijacked",
          })
        ).status,
      ],
      [403],
    );
    assert.equal(
      (await call(outsider, "PATCH", `/messages/${m.id}`, { bodyMd: "x" }))
        .status,
      404,
    );
    assert.equal(
      (await call(ben, "PATCH", `/messages/${m.id}`, { bodyMd: "   " })).body
        .error,
      "validation",
    );
    const edited = await call(ben, "PATCH", `/messages/${m.id}`, {
      bodyMd: "final, cc @chloe",
    });
    assert.equal(edited.status, 200);
    assert.deepEqual(edited.body.message.mentions, [chloe.me.memberId]);
    assert.ok(edited.body.message.editedAt);
    const event = await eventFor(watcher, "message.edited", m.id);
    assert.deepEqual(
      [event.conversationId, event.bodyMd, event.editedAt],
      [general, "final, cc @chloe", edited.body.message.editedAt],
    );
    assert.equal(
      (await page(chloe)).find((x) => x.id === m.id).bodyMd,
      "final, cc @chloe",
    );
    watcher.close();
  });

  test("a deleted reply leaves the lists, lowers its root's reply count and is gone for every action", async () => {
    const root = await post(ada, "root");
    const reply = await post(ben, "reply", root.id);
    const watcher = await connect(ada);
    assert.equal(
      (await call(ada, "DELETE", `/messages/${reply.id}`)).status,
      403,
      "admin of an open workspace",
    );
    assert.equal(
      (await call(ben, "DELETE", `/messages/${reply.id}`)).status,
      204,
    );
    const event = await eventFor(watcher, "message.deleted", reply.id);
    assert.equal(event.conversationId, general);
    assert.equal((await page(ada)).find((x) => x.id === root.id).replyCount, 0);
    assert.deepEqual(await page(ada, `&parent_id=${root.id}`), []);
    for (const [method, path, body] of [
      ["DELETE", `/messages/${reply.id}`],
      ["PATCH", `/messages/${reply.id}`, { bodyMd: "back" }],
      ["POST", `/messages/${reply.id}/reactions`, { emoji: "👍" }],
      ["POST", `/messages/${reply.id}/pin`, {}],
    ])
      assert.equal(
        (await call(ben, method, path, body)).status,
        404,
        `${method} ${path}`,
      );
    watcher.close();
  });

  test("in a moderated workspace admins delete anyone's message; other members still cannot", async () => {
    const moderated = await startServer([
      "--demo",
      "--member-policy",
      "moderated",
    ]);
    try {
      const [admin, member, other] = await Promise.all(
        ["ada", "ben", "chloe"].map((n) => signInDemo(moderated, n)),
      );
      const channel = (
        await api(moderated, "GET", "/conversations", { token: admin.token })
      ).body.conversations.find((c) => c.name === "general").id;
      const m = (
        await api(moderated, "POST", `/conversations/${channel}/messages`, {
          token: member.token,
          body: { bodyMd: "rule-breaking" },
        })
      ).body.message;
      assert.equal(
        (
          await api(moderated, "DELETE", `/messages/${m.id}`, {
            token: other.token,
          })
        ).status,
        403,
      );
      assert.equal(
        (
          await api(moderated, "DELETE", `/messages/${m.id}`, {
            token: admin.token,
          })
        ).status,
        204,
      );
    } finally {
      await moderated.stop();
    }
  });
});

describe("reactions and pins", () => {
  test("a reaction toggles per member and emoji, concurrent toggles lose nothing", async () => {
    const m = await post(ada, "react to me");
    const watcher = await connect(ada);
    const toggle = (who, emoji) =>
      call(who, "POST", `/messages/${m.id}/reactions`, { emoji });
    assert.deepEqual((await toggle(ben, "👍")).body, { added: true });
    const event = await eventFor(watcher, "reaction.toggled", m.id);
    assert.deepEqual(
      [event.memberId, event.emoji, event.added],
      [ben.me.memberId, "👍", true],
    );
    await Promise.all([
      toggle(chloe, "👍"),
      toggle(ada, "🎉"),
      toggle(ada, "👍"),
    ]);
    assert.deepEqual((await toggle(ben, "👍")).body, { added: false });
    const reactions = (await page(ada)).find((x) => x.id === m.id).reactions;
    assert.deepEqual(
      reactions.map((r) => `${r.emoji}:${r.memberId}`).sort(),
      [
        `👍:${chloe.me.memberId}`,
        `🎉:${ada.me.memberId}`,
        `👍:${ada.me.memberId}`,
      ].sort(),
    );
    for (const emoji of ["", "two words", "x".repeat(17)])
      assert.equal((await toggle(ben, emoji)).body.error, "validation", emoji);
    assert.equal((await toggle(outsider, "👍")).status, 404);
    watcher.close();
  });

  test("pins toggle, list newest first and tell who pinned", async () => {
    const [a, b] = [
      await post(ada, "decision A"),
      await post(ben, "decision B"),
    ];
    const watcher = await connect(chloe);
    const pin = (who, m) => call(who, "POST", `/messages/${m.id}/pin`, {});
    const pinnedA = await pin(ben, a);
    assert.ok(pinnedA.body.pinnedAt);
    const event = await eventFor(watcher, "message.pinned", a.id);
    assert.deepEqual(
      [event.pinnedAt, event.memberId],
      [pinnedA.body.pinnedAt, ben.me.memberId],
    );
    await new Promise((r) => setTimeout(r, 5));
    await pin(chloe, b);
    const pins = (await call(chloe, "GET", `/conversations/${general}/pins`))
      .body.pins;
    assert.deepEqual(
      pins.map((p) => [p.id, p.pinnedBy]),
      [
        [b.id, chloe.me.memberId],
        [a.id, ben.me.memberId],
      ],
    );
    assert.deepEqual((await pin(chloe, a)).body, { pinnedAt: null });
    const unpinned = await watcher.until((evs) =>
      evs.find(
        (e) =>
          e.type === "message.pinned" &&
          e.messageId === a.id &&
          e.pinnedAt === null,
      ),
    );
    assert.equal(unpinned.memberId, chloe.me.memberId);
    // A deleted message leaves the pins too.
    await call(ben, "DELETE", `/messages/${b.id}`);
    assert.deepEqual(
      (await call(chloe, "GET", `/conversations/${general}/pins`)).body.pins,
      [],
    );
    watcher.close();
  });
});

describe("read state", () => {
  test('"mark unread from here" counts that message and later ones again, told to the reader only', async () => {
    const list = async (who) =>
      (await call(who, "GET", "/conversations")).body.conversations.find(
        (c) => c.id === general,
      );
    await Promise.all([post(chloe, "one"), post(chloe, "two")]);
    const second = await post(chloe, "three");
    const fourth = await post(chloe, "four @ada");
    await call(ada, "POST", `/conversations/${general}/read`);
    assert.equal((await list(ada)).unreadCount, 0);
    const [adaEvents, benEvents] = await Promise.all([
      connect(ada),
      connect(ben),
    ]);
    const res = await call(
      ada,
      "POST",
      `/messages/${second.id}/unread-from`,
      {},
    );
    assert.deepEqual(res.body, { conversationId: general });
    assert.deepEqual(
      [(await list(ada)).unreadCount, (await list(ada)).unreadMentions],
      [2, 1],
    );
    const event = await adaEvents.until((evs) =>
      evs.find((e) => e.type === "conversation.read" && e.unread),
    );
    assert.deepEqual(
      [event.conversationId, event.memberId],
      [general, ada.me.memberId],
    );
    // A reply marks unread from its root.
    const reply = await post(ben, "in thread", fourth.id);
    await call(ada, "POST", `/conversations/${general}/read`);
    await call(ada, "POST", `/messages/${reply.id}/unread-from`, {});
    assert.equal((await list(ada)).unreadCount, 1);
    await new Promise((r) => setTimeout(r, 200));
    assert.ok(
      !benEvents.events.some((e) => e.type === "conversation.read"),
      "Ben hears nothing of Ada's read state",
    );
    assert.equal(
      (await call(outsider, "POST", `/messages/${second.id}/unread-from`, {}))
        .status,
      404,
    );
    adaEvents.close();
    benEvents.close();
  });
});

describe("typing and translation", () => {
  test("typing signals are coalesced to one event per member and conversation a second", async () => {
    const watcher = await connect(chloe);
    const statuses = await Promise.all(
      Array.from({ length: 8 }, () =>
        call(ben, "POST", `/conversations/${general}/typing`),
      ),
    );
    assert.ok(statuses.every((r) => r.status === 204));
    // The message is published after every typing request answered, so it marks the end of the burst.
    const sentinel = await post(ben, "done typing");
    await watcher.until((evs) =>
      evs.find((e) => e.type === "message.new" && e.message.id === sentinel.id),
    );
    const typed = watcher.events.filter(
      (e) => e.type === "typing" && e.memberId === ben.me.memberId,
    );
    assert.ok(
      typed.length >= 1 && typed.length <= 2,
      `got ${typed.length} typing events for 8 signals`,
    );
    watcher.close();
  });

  test("translation answers 404 without a provider; the development stand-in marks its output", async () => {
    const m = await post(ben, "Bonjour à tous");
    const dev = await call(ada, "POST", `/messages/${m.id}/translate`, {
      target: "en",
    });
    assert.deepEqual(dev.body, {
      text: "[en] Bonjour à tous",
      source: "und",
      same: false,
    });
    assert.equal(
      (await call(ada, "POST", `/messages/${m.id}/translate`, {})).body.error,
      "validation",
    );

    const plain = await startServer();
    try {
      const user = await signUp(plain);
      const channel = (
        await api(plain, "GET", "/conversations", { token: user.token })
      ).body.conversations[0].id;
      const own = (
        await api(plain, "POST", `/conversations/${channel}/messages`, {
          token: user.token,
          body: { bodyMd: "hola" },
        })
      ).body.message;
      const res = await api(plain, "POST", `/messages/${own.id}/translate`, {
        token: user.token,
        body: { target: "en" },
      });
      assert.deepEqual([res.status, res.body.error], [404, "not_found"]);
    } finally {
      await plain.stop();
    }
  });
});
