// Approval requests: a bot asked to deploy files one and answers in the thread after a person decides;
// deciding checks the caller, the decision and the request's state; credential-like requests are only
// ever denied; spectators never see what a bot would act on; the needs-you inbox gathers every kind.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { demoTeam, openStream } from "./helpers.mjs";
import { decodeFrame } from "./wire.mjs";

let team;
let call;
before(async () => {
  team = await demoTeam([
    "--dev",
    "--bot-start-ms",
    "0",
    "--bot-reply-ms",
    "50",
  ]);
  call = team.call;
});
after(() => team.server.stop());

const expectError = (res, status, code, label) => {
  assert.equal(res.status, status, `${label}: ${JSON.stringify(res.body)}`);
  if (code) assert.equal(res.body.error, code, label);
};
const file = async (body) => {
  const res = await call(team.ada, "POST", "/dev/approvals", body);
  assert.equal(res.status, 201, JSON.stringify(res.body));
  return res.body.approval;
};
const pending = async (who) =>
  (await call(who, "GET", "/approvals")).body.approvals;
const inbox = async (who) => (await call(who, "GET", "/needs-you")).body.items;
const botReply = (stream, prefix) =>
  stream.until((events) =>
    events.find(
      (e) => e.type === "message.new" && e.message.bodyMd.startsWith(prefix),
    ),
  );

describe("approvals", () => {
  test("a bot asked to deploy waits for a person, then answers the decision in the thread", async () => {
    const { ada, general } = team;
    const stream = await openStream(
      team.server,
      ada.token,
      decodeFrame,
      "&format=json",
    );
    const asked = (
      await call(ada, "POST", `/conversations/${general}/messages`, {
        bodyMd: "@helper deploy the site",
      })
    ).body.message;
    const waiting = await botReply(stream, "I need a person's OK first");
    assert.equal(waiting.message.parentId, asked.id);
    // The event tells the whole audience (spectators too) that a request waits; where it was asked and
    // what it carries are read by members from the list.
    const filed = (await stream.next("approval.new")).approval;
    assert.deepEqual(
      [filed.scope, filed.action, filed.conversationId, filed.payloadJson],
      ["deploy", "deploy the site", null, {}],
    );
    const listed = (await pending(ada)).find((a) => a.id === filed.id);
    assert.deepEqual(
      [listed.sensitive, listed.messageId, listed.conversationId],
      [false, asked.id, general],
    );
    const item = (await inbox(ada)).find((i) => i.targetId === filed.id);
    assert.deepEqual(
      [item.link, item.actions],
      [`/approvals?focus=${filed.id}`, ["open", "approve", "deny"]],
    );

    const decided = await call(ada, "POST", `/approvals/${filed.id}`, {
      decision: "approve",
      note: "  ship it  ",
    });
    assert.equal(decided.status, 200, JSON.stringify(decided.body));
    assert.equal(decided.body.approval.note, "ship it");
    const event = await stream.next("approval.decided");
    assert.deepEqual([event.approvalId, event.status], [filed.id, "approved"]);
    const answer = await botReply(stream, "Approved by @ada");
    assert.equal(
      answer.message.bodyMd,
      "Approved by @ada — done: deploy the site",
    );
    assert.equal(answer.message.parentId, asked.id);
    assert.ok(!(await pending(ada)).some((a) => a.id === filed.id));

    // A denial answers with the person's reason.
    await call(ada, "POST", `/conversations/${general}/messages`, {
      bodyMd: "@helper publish the draft",
    });
    const second = (
      await stream.until((events) =>
        events.find(
          (e) => e.type === "approval.new" && e.approval.id !== filed.id,
        ),
      )
    ).approval;
    await call(team.ben, "POST", `/approvals/${second.id}`, {
      decision: "deny",
      note: "Not before Monday",
    });
    assert.equal(
      (await botReply(stream, "Denied by")).message.bodyMd,
      "Denied by @ben: Not before Monday",
    );
    stream.close?.();
  });

  test("deciding checks the caller, the decision and the state of the request", async () => {
    const { ada, ben, chloe, outsider, spectator } = team;
    const open = await file({
      scope: "release",
      action: "Publish the changelog",
    });
    const decided = await file({ scope: "release", action: "Tag the release" });
    assert.equal(
      (
        await call(ada, "POST", `/approvals/${decided.id}`, {
          decision: "deny",
        })
      ).status,
      200,
    );
    const expired = await file({
      scope: "release",
      action: "Send the newsletter",
      expiresInSec: -1,
    });
    assert.ok(
      !(await pending(ada)).some((a) => a.id === expired.id),
      "an expired request is not listed",
    );

    assert.equal(
      (
        await call(ada, "POST", `/dev/members/${chloe.me.memberId}/role`, {
          role: "guest",
        })
      ).status,
      204,
    );
    try {
      const cases = [
        [ben, open.id, { decision: "maybe" }, 400, "validation"],
        [ben, open.id, {}, 400, "validation"],
        [
          ben,
          open.id,
          { decision: "approve", note: "x".repeat(2001) },
          400,
          "validation",
        ],
        [ben, "ap_nosuchrequest00", { decision: "approve" }, 404, "not_found"],
        [outsider, open.id, { decision: "approve" }, 404, "not_found"],
        [ben, decided.id, { decision: "approve" }, 409, "approval_decided"],
        [ben, expired.id, { decision: "deny" }, 409, "approval_expired"],
        [chloe, open.id, { decision: "approve" }, 403, "guest_read_only"],
        [spectator, open.id, { decision: "approve" }, 403, null],
      ];
      for (const [who, id, body, status, code] of cases)
        expectError(
          await call(who, "POST", `/approvals/${id}`, body),
          status,
          code,
          `${id} ${JSON.stringify(body).slice(0, 60)}`,
        );
    } finally {
      await call(ada, "POST", `/dev/members/${chloe.me.memberId}/role`, {
        role: "member",
      });
    }
    // Nothing above changed the open request.
    assert.equal(
      (await pending(ben)).find((a) => a.id === open.id).status,
      "pending",
    );
  });

  test("credential-like requests can be denied but never approved, through any way in", async () => {
    const { ada } = team;
    const actions = [
      "Rotate the production API key",
      "Share the api_key",
      "Reset the apikey",
      "Copy the ACCESS-KEY",
      "Issue a token",
    ];
    for (const action of actions) {
      const a = await file({ scope: "ops", action });
      assert.equal(a.sensitive, true, action);
      expectError(
        await call(ada, "POST", `/approvals/${a.id}`, { decision: "approve" }),
        403,
        "approval_sensitive",
        action,
      );
      const item = (await inbox(ada)).find((i) => i.targetId === a.id);
      assert.deepEqual(
        [item.link, item.actions],
        ["/approvals", ["open"]],
        action,
      );
      assert.equal(
        (await call(ada, "POST", `/approvals/${a.id}`, { decision: "deny" }))
          .status,
        200,
        action,
      );
    }
    assert.equal(
      (await file({ scope: "ops", action: "Update the keyboard layout" }))
        .sensitive,
      false,
    );
  });

  test("spectators see requests without their payload; the inbox gathers parked goals and budgets", async () => {
    const { ada, ben, spectator } = team;
    const a = await file({
      scope: "billing",
      action: "Pay the invoice",
      payload: { amount: 120 },
    });
    assert.deepEqual(
      (await pending(ada)).find((x) => x.id === a.id).payloadJson,
      { amount: 120 },
    );
    assert.deepEqual(
      (await pending(spectator)).find((x) => x.id === a.id).payloadJson,
      {},
    );

    // Cards wait on the people behind them: the failed verdict is Ben's, the review Ada's.
    const kinds = new Set(
      [...(await inbox(ada)), ...(await inbox(ben))].map((i) => i.kind),
    );
    for (const kind of [
      "approval",
      "task_review",
      "verification_failed",
      "stalled_goal",
    ])
      assert.ok(kinds.has(kind), kind);
    const stalled = (await inbox(ada)).find((i) => i.kind === "stalled_goal");
    assert.deepEqual([stalled.priority, stalled.link], ["normal", "/goals"]);

    // Helper is Ada's bot with a $10 cap: $8.50 spent warns her, $10 is critical; Ben hears nothing.
    const helper = (await call(ada, "GET", "/agents")).body.agents.find(
      (x) => x.handle === "helper",
    );
    const budgetItem = async (who) =>
      (await inbox(who)).find(
        (i) => i.kind === "budget" && i.link === `/bots?bot=${helper.id}`,
      );
    assert.equal(
      (await call(ada, "POST", `/dev/agents/${helper.id}/spend`, { usd: 8.5 }))
        .status < 300,
      true,
    );
    assert.equal((await budgetItem(ada))?.priority, "high");
    assert.equal(await budgetItem(ben), undefined);
    assert.equal(await budgetItem(spectator), undefined);
    await call(ada, "POST", `/dev/agents/${helper.id}/spend`, { usd: 2 });
    assert.equal((await budgetItem(ada))?.priority, "critical");
  });
});
