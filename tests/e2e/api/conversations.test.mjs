// Creating and managing conversations: channels, direct messages, the note to self, mute, archive,
// members, and who may do what (checked by the server, whatever the client shows).
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { api, demoTeam, openStream } from "./helpers.mjs";
import { decodeFrame } from "./wire.mjs";

let server;
let call;
let ada; // workspace admin
let ben;
let chloe;
let outsider; // another team
let spectator;
before(async () => {
  ({ server, call, ada, ben, chloe, outsider, spectator } = await demoTeam([
    "--member-policy",
    "moderated",
  ]));
});
after(() => server.stop());

const actors = () => ({ ben, ada, chloe, outsider, spectator });
const connect = (who) => openStream(server, who.token, decodeFrame);

// A public channel that Ben created (so he is its channel admin) with Chloe as a plain participant.
async function bensChannel(name = "Team Updates!", extra = {}) {
  const created = await call(ben, "POST", "/conversations", {
    kind: "channel",
    name,
    ...extra,
  });
  assert.equal(created.status, 201, JSON.stringify(created.body));
  const added = await call(
    ben,
    "POST",
    `/conversations/${created.body.id}/members`,
    { memberIds: [chloe.me.memberId] },
  );
  assert.equal(added.status, 200);
  return created.body.id;
}

describe("rights on a channel", () => {
  // Ben: channel admin. Ada: workspace admin outside the channel. Chloe: participant. Outsider: another
  // team, for whom the channel does not exist. Spectator: read-only public view.
  const matrix = [
    [
      "rename",
      (id) => [
        "PATCH",
        `/conversations/${id}`,
        { name: "renamed", topic: "x" },
      ],
      { ben: 200, ada: 200, chloe: 403, spectator: 403, outsider: 404 },
    ],
    [
      "archive",
      (id) => ["POST", `/conversations/${id}/archive`],
      { ben: 204, ada: 204, chloe: 403, spectator: 403, outsider: 404 },
    ],
    [
      "unarchive",
      (id) => ["POST", `/conversations/${id}/unarchive`],
      { ben: 204, ada: 204, chloe: 403, spectator: 403, outsider: 404 },
    ],
    [
      "delete",
      (id) => ["DELETE", `/conversations/${id}`],
      { ben: 204, ada: 204, chloe: 403, spectator: 403, outsider: 404 },
    ],
    [
      "remove another member",
      (id) => ["DELETE", `/conversations/${id}/members/${chloe.me.memberId}`],
      { ben: 204, ada: 204, spectator: 403, outsider: 404 },
    ],
    [
      "add a member",
      (id) => [
        "POST",
        `/conversations/${id}/members`,
        { memberIds: [ada.me.memberId] },
      ],
      { ben: 200, chloe: 200, ada: 200, spectator: 403, outsider: 404 },
    ],
    [
      "mute",
      (id) => ["POST", `/conversations/${id}/mute`, { muted: true }],
      { ben: 204, chloe: 204, ada: 403, spectator: 403, outsider: 404 },
    ],
    [
      "read the detail",
      (id) => ["GET", `/conversations/${id}`],
      { ben: 200, ada: 200, chloe: 200, spectator: 200, outsider: 404 },
    ],
    [
      "read the pins",
      (id) => ["GET", `/conversations/${id}/pins`],
      { chloe: 200, spectator: 200, outsider: 404 },
    ],
  ];
  for (const [action, request, expected] of matrix) {
    test(`${action}: ${Object.entries(expected)
      .map(([w, s]) => `${w} ${s}`)
      .join(", ")}`, async () => {
      for (const [who, status] of Object.entries(expected)) {
        const id = await bensChannel();
        const [method, path, body] = request(id);
        const res = await call(actors()[who], method, path, body);
        assert.equal(
          res.status,
          status,
          `${who} ${action}: ${JSON.stringify(res.body)}`,
        );
      }
    });
  }

  test("a private channel is refused to teammates outside it and to spectators", async () => {
    const id = await bensChannel("secret plans", { private: true });
    assert.equal(
      (await call(ada, "GET", `/conversations/${id}`)).body.error,
      "not_a_member",
    );
    assert.equal(
      (await call(chloe, "GET", `/conversations/${id}`)).status,
      200,
    );
    assert.equal(
      (await call(actors().spectator, "GET", `/conversations/${id}`)).status,
      403,
    );
  });

  test("anyone may leave; a plain member cannot remove someone else", async () => {
    const id = await bensChannel();
    assert.equal(
      (
        await call(
          chloe,
          "DELETE",
          `/conversations/${id}/members/${ben.me.memberId}`,
        )
      ).status,
      403,
    );
    assert.equal(
      (
        await call(
          chloe,
          "DELETE",
          `/conversations/${id}/members/${chloe.me.memberId}`,
        )
      ).status,
      204,
    );
    assert.equal(
      (
        await call(
          ben,
          "DELETE",
          `/conversations/${id}/members/${chloe.me.memberId}`,
        )
      ).status,
      404,
    );
  });
});

describe("channels", () => {
  test("names are normalised the same way on create and on rename", async () => {
    const cases = [
      ["Team Updates!", "team-updates-"],
      ["ops_room-2", "ops_room-2"],
      ["Ünïcode Café", "-n-code-caf-"],
      ["  spaced  ", "spaced"],
    ];
    for (const [typed, stored] of cases) {
      const created = await call(ben, "POST", "/conversations", {
        kind: "channel",
        name: typed,
      });
      assert.equal(created.body.name, stored, typed);
      const renamed = await call(
        ben,
        "PATCH",
        `/conversations/${created.body.id}`,
        { name: typed.toUpperCase(), topic: "Weekly" },
      );
      assert.equal(
        renamed.body.conversation.name,
        stored.toLowerCase(),
        `rename ${typed}`,
      );
      assert.equal(renamed.body.conversation.topic, "Weekly");
    }
    for (const name of ["", "   ", "x".repeat(81)])
      assert.equal(
        (await call(ben, "POST", "/conversations", { kind: "channel", name }))
          .body.error,
        "validation",
        JSON.stringify(name),
      );
    assert.equal(
      (await call(ben, "POST", "/conversations", { kind: "group", name: "x" }))
        .body.error,
      "validation",
    );
  });

  test("the creator is channel admin; the detail lists members with roles and the caller's read state", async () => {
    const id = await bensChannel();
    const detail = await call(chloe, "GET", `/conversations/${id}`);
    assert.deepEqual(detail.body.members, [
      { memberId: ben.me.memberId, role: "admin" },
      { memberId: chloe.me.memberId, role: "member" },
    ]);
    assert.equal(detail.body.conversation.id, id);
    assert.equal(detail.body.conversation.archived, false);
    assert.ok(detail.body.conversation.lastReadAt);
  });

  test("archive makes the channel read-only until unarchived; mute shows in the caller's list only", async () => {
    const id = await bensChannel();
    const post = () =>
      call(chloe, "POST", `/conversations/${id}/messages`, { bodyMd: "hello" });
    await call(ben, "POST", `/conversations/${id}/archive`);
    assert.equal((await post()).body.error, "archived");
    const listed = (who) =>
      call(who, "GET", "/conversations").then((r) =>
        r.body.conversations.find((c) => c.id === id),
      );
    assert.equal((await listed(chloe)).archived, true);
    await call(ben, "POST", `/conversations/${id}/unarchive`);
    assert.equal((await post()).status, 201);

    assert.equal(
      (await call(chloe, "POST", `/conversations/${id}/mute`, { muted: "yes" }))
        .body.error,
      "validation",
    );
    await call(chloe, "POST", `/conversations/${id}/mute`, { muted: true });
    assert.deepEqual(
      [(await listed(chloe)).muted, (await listed(ben)).muted],
      [true, false],
    );
    await call(chloe, "POST", `/conversations/${id}/mute`, { muted: false });
    assert.equal((await listed(chloe)).muted, false);
  });

  test("deleting tells every former member; removing a member tells only them", async () => {
    const id = await bensChannel();
    const [chloeEvents, adaEvents] = await Promise.all([
      connect(chloe),
      connect(ada),
    ]);
    assert.equal(
      (
        await call(
          ben,
          "DELETE",
          `/conversations/${id}/members/${chloe.me.memberId}`,
        )
      ).status,
      204,
    );
    const removed = await chloeEvents.next("membership.revoked");
    assert.deepEqual(
      [removed.scope, removed.conversationId],
      ["conversation", id],
    );

    const other = await bensChannel("to be deleted");
    assert.equal(
      (await call(ben, "DELETE", `/conversations/${other}`)).status,
      204,
    );
    await chloeEvents.until((evs) =>
      evs.find(
        (e) => e.type === "membership.revoked" && e.conversationId === other,
      ),
    );
    assert.equal(
      (await call(ben, "GET", `/conversations/${other}`)).status,
      404,
    );
    assert.ok(
      !(await call(chloe, "GET", "/conversations")).body.conversations.some(
        (c) => c.id === other,
      ),
    );
    assert.ok(
      !adaEvents.events.some((e) => e.type === "membership.revoked"),
      "Ada was in neither",
    );
    chloeEvents.close();
    adaEvents.close();
  });

  test("the auth configuration names the member policy", async () => {
    assert.equal(
      (await api(server, "GET", "/auth/config")).body.memberPolicy,
      "moderated",
    );
  });
});

describe("direct messages", () => {
  test("one conversation per pair, found again by either side, also under concurrent creation", async () => {
    const seeded = (
      await call(ada, "GET", "/conversations")
    ).body.conversations.find(
      (c) => c.kind === "dm" && c.memberIds.includes(ben.me.memberId),
    );
    const again = await call(ada, "POST", "/conversations", {
      kind: "dm",
      memberIds: [ben.me.memberId],
    });
    assert.deepEqual([again.status, again.body.id], [200, seeded.id]);
    const reverse = await call(ben, "POST", "/conversations", {
      kind: "dm",
      memberIds: [ada.me.memberId],
    });
    assert.equal(reverse.body.id, seeded.id);

    const both = await Promise.all(
      [0, 1, 2].map(() =>
        call(ben, "POST", "/conversations", {
          kind: "dm",
          memberIds: [chloe.me.memberId],
        }),
      ),
    );
    assert.equal(new Set(both.map((r) => r.body.id)).size, 1);
    assert.deepEqual(both.map((r) => r.status).sort(), [200, 200, 201]);
    const fromChloe = await call(chloe, "POST", "/conversations", {
      kind: "dm",
      memberIds: [ben.me.memberId],
    });
    assert.equal(fromChloe.body.id, both[0].body.id);
    assert.deepEqual(
      new Set(fromChloe.body.memberIds),
      new Set([ben.me.memberId, chloe.me.memberId]),
    );
  });

  test("the note to self has exactly the caller as member, with [] or [own id]", async () => {
    const a = await call(chloe, "POST", "/conversations", {
      kind: "dm",
      memberIds: [],
    });
    const b = await call(chloe, "POST", "/conversations", {
      kind: "dm",
      memberIds: [chloe.me.memberId],
    });
    assert.equal(a.body.id, b.body.id);
    assert.deepEqual(a.body.memberIds, [chloe.me.memberId]);
  });

  test("members of another team, malformed lists and spectators are refused", async () => {
    const refusals = [
      [
        ada,
        { kind: "dm", memberIds: [outsider.me.memberId] },
        400,
        "member_not_found",
      ],
      [ada, { kind: "dm", memberIds: ["m_nobody"] }, 400, "member_not_found"],
      [
        ada,
        { kind: "dm", memberIds: [ben.me.memberId, chloe.me.memberId] },
        400,
        "validation",
      ],
      [ada, { kind: "dm", memberIds: "x" }, 400, "validation"],
      [
        actors().spectator,
        { kind: "dm", memberIds: [ben.me.memberId] },
        403,
        "unauthorized",
      ],
    ];
    for (const [who, body, status, error] of refusals) {
      const res = await call(who, "POST", "/conversations", body);
      assert.deepEqual(
        [res.status, res.body?.error],
        [status, error],
        JSON.stringify(body),
      );
    }
    assert.equal(
      (
        await call(
          ada,
          "PATCH",
          `/conversations/${(await call(ada, "POST", "/conversations", { kind: "dm", memberIds: [] })).body.id}`,
          { name: "x" },
        )
      ).status,
      400,
    );
  });
});
