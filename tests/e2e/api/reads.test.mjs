// Message pages, the window around a message, and the needs-you inbox, against the demo team.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { api, signInDemo, signUp, startServer } from "./helpers.mjs";

let server;
let ada;
let ben;
let chloe;
let conversations;
before(async () => {
  server = await startServer(["--demo", "--public-workspace", "demo"]);
  [ada, ben, chloe] = await Promise.all(
    ["ada", "ben", "chloe"].map((n) => signInDemo(server, n)),
  );
  conversations = (
    await api(server, "GET", "/conversations", { token: ada.token })
  ).body.conversations;
});
after(() => server.stop());

const general = () => conversations.find((c) => c.name === "general");
// The direct conversation between Ada and Ben (Chloe is not in it).
const adaBen = () =>
  conversations.find(
    (c) => c.kind === "dm" && c.memberIds.includes(ben.me.memberId),
  );
const seqs = (res) => res.body.messages.map((m) => m.seq);
const send = (token, conversationId, bodyMd, parentId) =>
  api(server, "POST", `/conversations/${conversationId}/messages`, {
    token,
    body: { bodyMd, parentId },
  });
const spectatorCookie = async () => {
  const res = await api(server, "POST", "/watch/demo", {
    body: { session: "cookie" },
  });
  return res.headers.get("set-cookie").split(";")[0];
};

describe("message pages", () => {
  let dm;
  let root;
  let replies;
  before(async () => {
    dm = adaBen().id;
    // The seed left two messages; five more make seq 1..7, then a thread under seq 4.
    for (let i = 3; i <= 7; i++)
      await send(i % 2 ? ada.token : ben.token, dm, `message ${i}`);
    root = (
      await api(server, "GET", `/conversations/${dm}/messages?limit=50`, {
        token: ada.token,
      })
    ).body.messages[3];
    replies = [];
    for (const text of ["first reply", "second reply", "third reply"])
      replies.push((await send(ben.token, dm, text, root.id)).body.message);
  });

  test("pages walk back by sequence number or time, oldest first, threads apart", async () => {
    const page = (query) =>
      api(server, "GET", `/conversations/${dm}/messages?${query}`, {
        token: ben.token,
      });
    const newest = await page("limit=3");
    assert.deepEqual([seqs(newest), newest.body.hasMore], [[5, 6, 7], true]);
    const older = await page("limit=3&beforeSeq=5");
    assert.deepEqual([seqs(older), older.body.hasMore], [[2, 3, 4], true]);
    const oldest = await page("limit=3&beforeSeq=2");
    assert.deepEqual([seqs(oldest), oldest.body.hasMore], [[1], false]);
    // Replies live only in their thread; the root carries their count.
    const all = await page("limit=50");
    assert.deepEqual(seqs(all), [1, 2, 3, 4, 5, 6, 7]);
    assert.equal(all.body.messages[3].replyCount, 3);
    const thread = await page(`parent_id=${root.id}&limit=2`);
    assert.deepEqual(
      thread.body.messages.map((m) => m.bodyMd),
      ["second reply", "third reply"],
    );
    assert.equal(thread.body.hasMore, true);
    const threadOlder = await page(
      `parent_id=${root.id}&limit=2&beforeSeq=${thread.body.messages[0].seq}`,
    );
    assert.deepEqual(
      [
        threadOlder.body.messages.map((m) => m.bodyMd),
        threadOlder.body.hasMore,
      ],
      [["first reply"], false],
    );
    // A time cursor (for messages without a number) returns only strictly older ones.
    const cut = all.body.messages[4].ts;
    const byTime = await page(`limit=50&before=${encodeURIComponent(cut)}`);
    assert.ok(byTime.body.messages.length >= 1);
    assert.ok(byTime.body.messages.every((m) => m.ts < cut && m.seq <= 5));
    for (const key of [
      "id",
      "seq",
      "conversationId",
      "memberId",
      "parentId",
      "bodyMd",
      "attachmentsJson",
      "mentions",
      "ts",
      "reactions",
      "replyCount",
      "pinnedAt",
      "pinnedBy",
    ])
      assert.ok(key in all.body.messages[0], key);
  });

  test("the window around a message, in the conversation and in a thread", async () => {
    const around = (query) =>
      api(server, "GET", `/conversations/${dm}/messages/around?${query}`, {
        token: ada.token,
      });
    const mid = await around(`messageId=${root.id}&before=1&after=1`);
    assert.deepEqual(seqs(mid), [3, 4, 5]);
    assert.deepEqual(
      [
        mid.body.targetId,
        mid.body.hasEarlier,
        mid.body.hasLater,
        mid.body.parentId,
        mid.body.parentMessage,
      ],
      [root.id, true, true, null, null],
    );
    const edge = await around(`messageId=${root.id}`); // 25 each way by default
    assert.deepEqual(
      [seqs(edge), edge.body.hasEarlier, edge.body.hasLater],
      [[1, 2, 3, 4, 5, 6, 7], false, false],
    );
    const inThread = await around(
      `messageId=${replies[1].id}&before=0&after=5`,
    );
    assert.deepEqual(
      inThread.body.messages.map((m) => m.id),
      [replies[1].id, replies[2].id],
    );
    assert.deepEqual(
      [
        inThread.body.hasEarlier,
        inThread.body.parentId,
        inThread.body.parentMessage.id,
      ],
      [true, root.id, root.id],
    );
  });

  test("bad parameters answer validation naming the parameter; unknown subjects 404", async () => {
    const generalId = general().id;
    const generalMessage = (
      await api(server, "GET", `/conversations/${generalId}/messages?limit=1`, {
        token: ada.token,
      })
    ).body.messages[0];
    for (const [query, field] of [
      ["limit=0", "limit"],
      ["limit=101", "limit"],
      ["limit=ten", "limit"],
      ["limit=5x", "limit"],
      ["beforeSeq=-1", "beforeSeq"],
      ["beforeSeq=1.5", "beforeSeq"],
      ["before=yesterday", "before"],
    ]) {
      const res = await api(
        server,
        "GET",
        `/conversations/${dm}/messages?${query}`,
        { token: ada.token },
      );
      assert.deepEqual(
        [res.status, res.body],
        [400, { error: "validation", field }],
        query,
      );
    }
    for (const query of ["before=101", "after=-1", "after=x"]) {
      const res = await api(
        server,
        "GET",
        `/conversations/${dm}/messages/around?messageId=${root.id}&${query}`,
        { token: ada.token },
      );
      assert.equal(res.status, 400, query);
    }
    assert.equal(
      (
        await api(server, "GET", `/conversations/${dm}/messages/around`, {
          token: ada.token,
        })
      ).body.field,
      "messageId",
    );
    for (const path of [
      `/conversations/${dm}/messages?parent_id=msg_nothere`,
      `/conversations/${dm}/messages?parent_id=${replies[0].id}`, // a reply is not a thread root
      `/conversations/${dm}/messages?parent_id=${generalMessage.id}`, // another conversation's message
      `/conversations/${dm}/messages/around?messageId=${generalMessage.id}`,
      "/conversations/c_nothere/messages",
    ]) {
      const res = await api(server, "GET", path, { token: ada.token });
      assert.deepEqual([res.status, res.body.error], [404, "not_found"], path);
    }
  });

  test("who may read: members and public channels; outsiders 404, teammates outside a private one 403", async () => {
    const dmPath = `/conversations/${dm}/messages?limit=50`;
    const outsider = await signUp(server);
    const spectator = await spectatorCookie();
    const cases = [
      ["a member", { token: ben.token }, dmPath, 200],
      ["a teammate outside the DM", { token: chloe.token }, dmPath, 403],
      [
        "a teammate outside the DM, around",
        { token: chloe.token },
        `/conversations/${dm}/messages/around?messageId=${root.id}`,
        403,
      ],
      ["another team", { token: outsider.token }, dmPath, 404],
      [
        "another team, public channel",
        { token: outsider.token },
        `/conversations/${general().id}/messages`,
        404,
      ],
      [
        "a spectator, public channel",
        { cookie: spectator },
        `/conversations/${general().id}/messages`,
        200,
      ],
      ["a spectator, DM", { cookie: spectator }, dmPath, 403],
      ["nobody", {}, dmPath, 401],
    ];
    for (const [who, auth, path, status] of cases) {
      const res = await api(server, "GET", path, auth);
      assert.equal(res.status, status, who);
      if (status === 403) assert.equal(res.body.error, "not_a_member", who);
    }
    // Writing follows the same rule.
    assert.equal((await send(chloe.token, dm, "let me in")).status, 403);
  });
});

describe("needs-you inbox", () => {
  const rank = { critical: 0, high: 1, normal: 2 };
  // Items of one priority come oldest first, and seeded ones may share a millisecond: compare as sets,
  // after checking that no item is ever listed above a more urgent one.
  const summary = (res) => {
    const ranks = res.body.items.map((i) => rank[i.priority]);
    assert.deepEqual(ranks, [...ranks].sort());
    return res.body.items.map((i) => `${i.kind}/${i.priority}`).sort();
  };

  test("gathers approvals for everyone and cards for the people behind them, most urgent first", async () => {
    const [forAda, forBen, forChloe] = await Promise.all(
      [ada, ben, chloe].map((p) =>
        api(server, "GET", "/needs-you", { token: p.token }),
      ),
    );
    // Ada made the review card for the bot; Ben owns the card the verification gate held back. The two
    // seeded requests and the parked goal wait on everyone.
    const everyone = ["approval/high", "approval/high", "stalled_goal/normal"];
    assert.deepEqual(summary(forAda), [...everyone, "task_review/normal"]);
    assert.deepEqual(summary(forBen), [
      ...everyone,
      "verification_failed/high",
    ]);
    assert.deepEqual(summary(forChloe), everyone);

    // The oldest request can be decided from the inbox; the credential request is only opened there.
    const [approval, credential] = forChloe.body.items.filter(
      (i) => i.kind === "approval",
    );
    assert.match(approval.targetId, /^ap_[a-z0-9]{12,28}$/);
    assert.equal(approval.id, `approval:${approval.targetId}`);
    assert.deepEqual(
      [approval.link, approval.actions],
      [`/approvals?focus=${approval.targetId}`, ["open", "approve", "deny"]],
    );
    assert.deepEqual(
      [credential.title, credential.link, credential.actions],
      ["Rotate the production API key", "/approvals", ["open"]],
    );
    assert.ok(
      approval.detail.includes(approval.targetId) && approval.title.length > 0,
    );
    assert.ok(!Number.isNaN(Date.parse(approval.createdAt)));

    const gated = forBen.body.items.find(
      (i) => i.kind === "verification_failed",
    );
    const tasks = (await api(server, "GET", "/tasks", { token: ben.token }))
      .body.tasks;
    const card = tasks.find((t) => t.title === gated.title);
    assert.equal(gated.link, `/board?task=${card.id}`);
    assert.equal(card.verification.verdict, "fail");
    assert.ok(gated.detail.includes(card.verification.rationale));
    assert.equal(gated.targetId, undefined);
  });

  test("a spectator sees the whole team; a new team has nothing; no session is a 401", async () => {
    const watched = await api(server, "GET", "/needs-you", {
      cookie: await spectatorCookie(),
    });
    assert.deepEqual(summary(watched), [
      "approval/high",
      "approval/high",
      "stalled_goal/normal",
      "task_review/normal",
      "verification_failed/high",
    ]);
    const fresh = await signUp(server);
    assert.deepEqual(
      (await api(server, "GET", "/needs-you", { token: fresh.token })).body,
      { items: [] },
    );
    assert.equal((await api(server, "GET", "/needs-you")).status, 401);
  });
});
