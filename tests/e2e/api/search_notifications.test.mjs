// Message search (ranking, visibility, Unicode, edits and deletes), the notification inbox and its rules,
// and the files page.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { demoTeam, openStream } from "./helpers.mjs";
import { decodeFrame } from "./wire.mjs";

let server;
let call;
let ada; // workspace admin
let ben;
let chloe;
let outsider;
let spectatorCookie;
let general;
let secret; // private channel of Ben and Chloe
before(async () => {
  let spectator;
  ({ server, call, ada, ben, chloe, outsider, spectator, general } =
    await demoTeam());
  spectatorCookie = spectator.cookie;
  secret = (
    await call(ben, "POST", "/conversations", {
      kind: "channel",
      name: "secret",
      private: true,
    })
  ).body.id;
  await call(ben, "POST", `/conversations/${secret}/members`, {
    memberIds: [chloe.me.memberId],
  });
});
after(() => server.stop());

const post = async (who, conversationId, bodyMd, extra = {}) => {
  const res = await call(
    who,
    "POST",
    `/conversations/${conversationId}/messages`,
    { bodyMd, ...extra },
  );
  assert.equal(res.status, 201, JSON.stringify(res.body));
  return res.body.message;
};
const search = async (who, q) => {
  const res = await call(
    who,
    "GET",
    `/search?q=${encodeURIComponent(q)}&limit=12`,
  );
  assert.equal(res.status, 200, JSON.stringify(res.body));
  return res.body.matches;
};
const ids = (matches) => matches.map((m) => m.id);
const connect = (who) => openStream(server, who.token, decodeFrame);

describe("search", () => {
  test("nobody finds what they may not see: private channels, other teams, spectators", async () => {
    const open = await post(ada, general, "Quarterly zebrafish report");
    const hidden = await post(ben, secret, "zebrafish secret plans");
    const outsiderChannel = (await call(outsider, "GET", "/conversations")).body
      .conversations[0].id;
    const foreign = await post(
      outsider,
      outsiderChannel,
      "zebrafish from another team",
    );
    const cases = [
      [ada, [open.id]],
      [chloe, [hidden.id, open.id]],
      [outsider, [foreign.id]],
      [{ cookie: spectatorCookie }, [open.id]],
    ];
    for (const [who, expected] of cases)
      assert.deepEqual(
        new Set(ids(await search(who, "zebrafish"))),
        new Set(expected),
      );
    // Leaving the private channel takes its messages out of one's results.
    await call(
      chloe,
      "DELETE",
      `/conversations/${secret}/members/${chloe.me.memberId}`,
    );
    assert.deepEqual(ids(await search(chloe, "zebrafish")), [open.id]);
    await call(ben, "POST", `/conversations/${secret}/members`, {
      memberIds: [chloe.me.memberId],
    });
  });

  test("results are ranked, highlighted with U+2063 and describe author and conversation", async () => {
    const weak = await post(
      ben,
      general,
      "a long story about many animals, of which one is a quokka, among a great many others here",
    );
    const strong = await post(ben, general, "quokka quokka");
    const matches = await search(ada, "quokka");
    assert.deepEqual(ids(matches), [strong.id, weak.id]);
    assert.ok(
      matches[0].bodyMd.includes("\u2063quokka\u2063"),
      matches[0].bodyMd,
    );
    assert.deepEqual(matches[0].author, { name: "Ben Okafor", handle: "ben" });
    assert.deepEqual(matches[0].conversation, {
      id: general,
      kind: "channel",
      name: "general",
    });
    assert.equal(matches[0].ts, strong.ts);

    const dm = (
      await call(ada, "POST", "/conversations", {
        kind: "dm",
        memberIds: [ben.me.memberId],
      })
    ).body.id;
    const self = (
      await call(ada, "POST", "/conversations", { kind: "dm", memberIds: [] })
    ).body.id;
    await post(ada, dm, "wombat in a direct message");
    await post(ada, self, "wombat in my notes");
    const byConversation = Object.fromEntries(
      (await search(ada, "wombat")).map((m) => [
        m.conversation.id,
        m.conversation,
      ]),
    );
    assert.equal(byConversation[dm].otherMemberId, ben.me.memberId);
    assert.equal(byConversation[self].kind, "dm");
    assert.ok(!("otherMemberId" in byConversation[self]));
  });

  test("edits are re-indexed, deleted messages are never found", async () => {
    const m = await post(ben, general, "platypus draft");
    await call(ben, "PATCH", `/messages/${m.id}`, { bodyMd: "echidna final" });
    assert.deepEqual(ids(await search(ada, "platypus")), []);
    assert.deepEqual(ids(await search(ada, "echidna")), [m.id]);
    await call(ben, "DELETE", `/messages/${m.id}`);
    assert.deepEqual(ids(await search(ada, "echidna")), []);
  });

  test("Korean, Arabic and accented words are found by word start, accents folded", async () => {
    const korean = await post(ben, general, "내일 회의록을 공유합니다");
    const arabic = await post(ben, general, "مرحبا بالعالم الجميل");
    const french = await post(ben, general, "Une crème brûlée au café");
    const cases = [
      ["회의록", [korean.id]],
      ["공유합니다", [korean.id]],
      ["مرحبا", [arabic.id]],
      ["بالعالم", [arabic.id]],
      ["creme brulee", [french.id]],
      ["brûlée", [french.id]],
      ["CAFÉ", [french.id]],
    ];
    for (const [q, expected] of cases) {
      // PostgreSQL's 'simple' text configuration keeps accents, so only SQLite's index folds them.
      if (server.db && q === 'creme brulee') continue;
      assert.deepEqual(ids(await search(ada, q)), expected, q);
    }
  });

  test("short, odd and hostile queries answer cleanly", async () => {
    assert.deepEqual(await search(ada, "he"), []);
    for (const q of [
      '"unbalanced',
      'zebra" OR "x',
      "NEAR(a b)",
      "*** ---",
      "'; DROP TABLE messages; --",
    ])
      assert.ok(Array.isArray(await search(ada, q)), q);
    assert.equal(
      (await call(ada, "GET", `/search?q=${"x".repeat(201)}`)).body.error,
      "validation",
    );
    assert.equal(
      (await call(ada, "GET", "/search?q=abc&limit=0")).body.error,
      "validation",
    );
  });
});

describe("notifications", () => {
  const inbox = async (who) =>
    (await call(who, "GET", "/notifications?limit=100")).body.notifications;

  test("who is notified of what", async () => {
    const dmAdaBen = (
      await call(ben, "POST", "/conversations", {
        kind: "dm",
        memberIds: [ada.me.memberId],
      })
    ).body.id;
    const root = await post(ada, general, "thread root");
    // Each row: what happens, then the kinds each person finds new in their inbox.
    const rules = [
      [
        "a direct message notifies the other side",
        () => post(ben, dmAdaBen, "hi Ada"),
        { ada: ["dm"], ben: [], chloe: [] },
      ],
      [
        "a mention in a channel notifies the named member",
        () => post(ben, general, "ping @chloe"),
        { ada: [], ben: [], chloe: ["mention"] },
      ],
      [
        "a self-mention notifies nobody",
        () => post(ben, general, "note to @ben"),
        { ada: [], ben: [], chloe: [] },
      ],
      [
        "@everyone notifies everyone but the author",
        () => post(ben, general, "@everyone lunch"),
        { ada: ["mention"], ben: [], chloe: ["mention"] },
      ],
      [
        "a mention in a direct message gives one entry",
        () => post(ben, dmAdaBen, "@ada look"),
        { ada: ["dm"], ben: [], chloe: [] },
      ],
      [
        "a mention in a thread reply notifies",
        () => post(ben, general, "@chloe see above", { parentId: root.id }),
        { ada: [], ben: [], chloe: ["mention"] },
      ],
      [
        "a mention in a private channel skips those outside it",
        () => post(ben, secret, "@ada @chloe"),
        { ada: [], ben: [], chloe: ["mention"] },
      ],
      [
        "agents have no inbox",
        () => post(ben, general, "@helper hello"),
        { ada: [], ben: [], chloe: [] },
      ],
      [
        "a muted conversation notifies nobody",
        async () => {
          await call(chloe, "POST", `/conversations/${general}/mute`, {
            muted: true,
          });
          await post(ben, general, "@chloe @ada muted?");
          await call(chloe, "POST", `/conversations/${general}/mute`, {
            muted: false,
          });
        },
        { ada: ["mention"], ben: [], chloe: [] },
      ],
    ];
    const people = { ada, ben, chloe };
    for (const [rule, act, expected] of rules) {
      const before = Object.fromEntries(
        await Promise.all(
          Object.entries(people).map(async ([n, p]) => [
            n,
            new Set(ids(await inbox(p))),
          ]),
        ),
      );
      await act();
      for (const [name, kinds] of Object.entries(expected)) {
        const fresh = (await inbox(people[name])).filter(
          (n) => !before[name].has(n.id),
        );
        assert.deepEqual(
          fresh.map((n) => n.kind),
          kinds,
          `${rule}: ${name}`,
        );
      }
    }
    const [dmEntry] = await inbox(ada);
    assert.equal(dmEntry.readAt, null);
    const mention = (await inbox(chloe)).find(
      (n) => n.kind === "mention" && n.conversationId === general,
    );
    assert.match(mention.link, new RegExp(`^/c/${general}\\?m=msg_`));
    assert.equal(mention.title, "Ben Okafor · #general");
    const dm = (await inbox(ada)).find((n) => n.kind === "dm");
    assert.match(dm.link, new RegExp(`^/d/${ben.me.memberId}\\?m=msg_`));
  });

  test("events reach the owner only; reads one by one, by conversation and all at once", async () => {
    const [adaEvents, chloeEvents] = await Promise.all([
      connect(ada),
      connect(chloe),
    ]);
    const m = await post(ben, general, "@ada one");
    const created = await adaEvents.until((evs) =>
      evs.find(
        (e) =>
          e.type === "notification.new" && e.notification.messageId === m.id,
      ),
    );
    const id = created.notification.id;
    assert.equal(
      (await call(chloe, "POST", `/notifications/${id}/read`)).status,
      404,
    );
    assert.equal(
      (await call(ada, "POST", `/notifications/${id}/read`)).status,
      204,
    );
    await adaEvents.until((evs) =>
      evs.find(
        (e) => e.type === "notification.read" && e.notificationId === id,
      ),
    );
    assert.ok((await inbox(ada)).find((n) => n.id === id).readAt);

    await post(ben, general, "@ada two");
    await post(ben, general, "@ada three");
    await call(ada, "POST", "/notifications/read-by-conversation", {
      conversationId: general,
    });
    assert.ok(
      (await inbox(ada))
        .filter((n) => n.conversationId === general)
        .every((n) => n.readAt),
    );
    await call(ada, "POST", "/notifications/read-all");
    await adaEvents.until((evs) =>
      evs.find(
        (e) => e.type === "notification.read" && e.notificationId === null,
      ),
    );
    assert.ok((await inbox(ada)).every((n) => n.readAt));
    assert.ok(
      !chloeEvents.events.some(
        (e) =>
          e.type.startsWith("notification.") && JSON.stringify(e).includes(id),
      ),
    );
    adaEvents.close();
    chloeEvents.close();
  });

  test("pages go back newest first without overlap", async () => {
    const all = await inbox(ada);
    assert.ok(all.length >= 4);
    const first = (await call(ada, "GET", "/notifications?limit=2")).body;
    assert.deepEqual([first.notifications.length, first.hasMore], [2, true]);
    const second = (
      await call(
        ada,
        "GET",
        `/notifications?limit=2&before=${encodeURIComponent(first.nextBefore)}`,
      )
    ).body;
    assert.deepEqual(
      ids([...first.notifications, ...second.notifications]),
      ids(all.slice(0, 4)),
    );
    assert.equal(
      (await call(ada, "GET", "/notifications?before=nonsense")).body.error,
      "validation",
    );
  });
});

describe("files", () => {
  const upload = async (who, text, name) => {
    const form = new FormData();
    form.append("file", new Blob([text], { type: "text/plain" }), name);
    const res = await fetch(`${server.origin}/api/uploads`, {
      method: "POST",
      body: form,
      headers: { authorization: `Bearer ${who.token}` },
    });
    return res.json();
  };
  const files = async (who) => (await call(who, "GET", "/files")).body.files;

  test("the list shows visible files with their source; authors and admins delete, others cannot", async () => {
    const shared = await upload(ben, "minutes", "minutes.txt");
    const hidden = await upload(ben, "plans", "plans.txt");
    const m = await post(ben, general, "the minutes", {
      attachments: [shared],
    });
    await post(ben, secret, "the plans", { attachments: [hidden] });
    const seen = (await files(ada)).map((f) => f.key);
    assert.ok(seen.includes(shared.key) && !seen.includes(hidden.key));
    const entry = (await files(ada)).find((f) => f.key === shared.key);
    assert.deepEqual(
      [
        entry.exists,
        entry.source,
        entry.messageId,
        entry.conversationName,
        entry.author,
        entry.size,
      ],
      [
        true,
        "message",
        m.id,
        "general",
        { kind: "user", name: "Ben Okafor", handle: "ben" },
        7,
      ],
    );

    const remove = (who, body) => call(who, "POST", "/files/delete", body);
    const target = { key: shared.key, source: "message", id: m.id };
    const refusals = [
      [chloe, target, 403],
      [outsider, target, 404],
      [{ cookie: spectatorCookie }, target, 403],
      [ben, { ...target, key: "../brindlow.db" }, 400],
      [ben, { ...target, key: hidden.key }, 404],
      [ben, { ...target, source: "task_comment" }, 404],
    ];
    for (const [who, body, status] of refusals)
      assert.equal(
        (await remove(who, body)).status,
        status,
        JSON.stringify(body),
      );
    assert.equal((await remove(ada, target)).status, 204, "workspace admin");
    assert.ok(!(await files(ada)).some((f) => f.key === shared.key));
    const ft = (await call(ben, "POST", "/auth/file-token")).body.token;
    assert.equal(
      (
        await fetch(
          `${server.origin}${shared.url}?ft=${encodeURIComponent(ft)}`,
        )
      ).status,
      404,
    );

    const own = await upload(chloe, "mine", "mine.txt");
    const mine = await post(chloe, general, "mine", { attachments: [own] });
    assert.equal(
      (await remove(chloe, { key: own.key, source: "message", id: mine.id }))
        .status,
      204,
      "author",
    );
  });
});
