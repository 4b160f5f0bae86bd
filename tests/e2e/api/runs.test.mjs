// Agent runs of the built-in bot: started and finished events, the snapshot of runs in progress sent on
// connect, the development switch that makes the next run fail, and a reply that outlives its server.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { api, openStream, signInDemo, startServer } from "./helpers.mjs";
import { decodeFrame } from "./wire.mjs";

const serverArgs = ["--demo", "--dev", "--bot-reply-ms", "1500"];
let server;
let ada;
let general;
let helperDm;
before(async () => {
  // A slow bot, so that a connection opened during a run sees it in the snapshot.
  server = await startServer(serverArgs);
  ada = await signInDemo(server, "ada");
  const list = (
    await api(server, "GET", "/conversations", { token: ada.token })
  ).body.conversations;
  general = list.find((c) => c.name === "general").id;
  const helper = (
    await api(server, "GET", "/agents", { token: ada.token })
  ).body.agents.find((a) => a.handle === "helper");
  helperDm = (
    await api(server, "POST", "/conversations", {
      token: ada.token,
      body: { kind: "dm", memberIds: [helper.memberId] },
    })
  ).body.id;
});
after(() => server.stop());

const connect = (extra = "") => openStream(server, ada.token, (b) => decodeFrame(b), extra);
const post = async (conversationId, bodyMd) =>
  (
    await api(server, "POST", `/conversations/${conversationId}/messages`, {
      token: ada.token,
      body: { bodyMd },
    })
  ).body.message;

describe("agent runs", () => {
  test("a mention starts a run that the snapshot lists until the threaded reply finishes it", async () => {
    const watcher = await connect();
    const idle = await watcher.next("agent.runs.snapshot");
    assert.deepEqual(idle.runs, []);
    const asked = await post(general, "@helper what is new?");
    const started = await watcher.next("agent.run.started");
    assert.deepEqual(
      [
        started.trigger,
        started.agentName,
        started.agentHandle,
        started.conversationId,
      ],
      ["mention", "Helper", "helper", general],
    );

    for (const format of ["", "&format=json"]) {
      const late = await connect(format);
      const snapshot = await late.next("agent.runs.snapshot");
      assert.equal(snapshot.runs.length, 1, format);
      const [run] = snapshot.runs;
      assert.deepEqual(
        [run.runId, run.agentId, run.agentName, run.agentHandle, run.trigger],
        [started.runId, started.agentId, "Helper", "helper", "mention"],
      );
      assert.ok(Date.parse(run.startedAt) <= Date.now());
      late.close();
    }

    const finished = await watcher.until(
      (evs) =>
        evs.find(
          (e) => e.type === "agent.run.finished" && e.runId === started.runId,
        ),
      10000,
    );
    assert.equal(finished.status, "ok");
    assert.equal(finished.errors, undefined);
    const reply = watcher.events.find(
      (e) => e.type === "message.new" && e.message.parentId === asked.id,
    );
    assert.ok(reply, "the reply landed in the thread before the run finished");
    const after = await connect();
    assert.deepEqual((await after.next("agent.runs.snapshot")).runs, []);
    watcher.close();
    after.close();
  });

  test("the development switch makes the next run fail with its error, sent whole as JSON", async () => {
    const watcher = await connect();
    const armed = await api(server, "POST", "/dev/agent-runs/fail-next", {
      token: ada.token,
      body: { error: "reply rejected: empty_body" },
    });
    assert.equal(armed.status, 204);
    await post(helperDm, "please fail");
    const started = await watcher.next("agent.run.started");
    assert.equal(started.trigger, "dm");
    const finished = await watcher.until(
      (evs) =>
        evs.find(
          (e) => e.type === "agent.run.finished" && e.runId === started.runId,
        ),
      10000,
    );
    assert.deepEqual(
      [
        finished.status,
        finished.errors,
        finished.conversationId,
        finished.agentName,
        finished.agentHandle,
      ],
      ["failed", ["reply rejected: empty_body"], helperDm, "Helper", "helper"],
    );
    assert.ok(
      !watcher.events.some(
        (e) =>
          e.type === "message.new" &&
          e.conversationId === helperDm &&
          e.message.memberId !== ada.me.memberId,
      ),
    );

    // The switch is spent: the next run answers.
    await post(helperDm, "now answer");
    const next = await watcher.until(
      (evs) => evs.filter((e) => e.type === "agent.run.finished")[1],
      10000,
    );
    assert.equal(next.status, "ok");
    watcher.close();
  });

  // Last in the file: it replaces the server.
  test("a reply owed when the server was killed is posted once by the next server", async () => {
    const watcher = await connect();
    const asked = await post(general, "@helper are you still there?");
    const started = await watcher.next("agent.run.started");
    watcher.close();
    await server.crash();
    server = await startServer(serverArgs, { reuse: server });

    const resumed = await connect();
    const snapshot = await resumed.next("agent.runs.snapshot");
    assert.deepEqual(
      snapshot.runs.map((r) => r.runId),
      [started.runId],
      "the run is still in progress, not closed by the start",
    );
    const finished = await resumed.until(
      (evs) =>
        evs.find(
          (e) => e.type === "agent.run.finished" && e.runId === started.runId,
        ),
      20000,
    );
    assert.equal(finished.status, "ok");
    await new Promise((r) => setTimeout(r, 1500)); // a second answer would be swept by now
    const replies = resumed.events.filter(
      (e) => e.type === "message.new" && e.message.parentId === asked.id,
    );
    assert.equal(replies.length, 1);
    assert.match(replies[0].message.bodyMd, /are you still there/);
    resumed.close();
  });
});
