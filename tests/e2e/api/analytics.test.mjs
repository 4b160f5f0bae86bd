// Analytics of the team's bots: only 7, 30 or 90 days; one entry per UTC day ending today; completions
// by bot add up to the totals; spend and budgets for members, never for spectators.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { demoTeam } from "./helpers.mjs";

let team;
let call;
before(async () => {
  team = await demoTeam(["--dev", "--bot-start-ms", "0"]);
  call = team.call;
});
after(() => team.server.stop());

const DAY = 24 * 60 * 60 * 1000;
const utcDate = (ms) => new Date(ms).toISOString().slice(0, 10);

describe("analytics", () => {
  test("other ranges are refused", async () => {
    for (const days of ["0", "14", "31", "abc", "7.5", "-7"])
      assert.equal(
        (await call(team.ada, "GET", `/analytics?days=${days}`)).status,
        400,
        days,
      );
  });

  test("each range has one UTC day per entry ending today, and counts the seeded work", async () => {
    const helper = (await call(team.ada, "GET", "/agents")).body.agents.find(
      (a) => a.handle === "helper",
    );
    const seen = {};
    for (const days of [7, 30, 90]) {
      const res = await call(team.ada, "GET", `/analytics?days=${days}`);
      assert.equal(res.status, 200, JSON.stringify(res.body));
      const a = res.body;
      assert.equal(a.timeZone, "UTC");
      assert.equal(a.series.length, days);
      assert.equal(a.series.at(-1).date, utcDate(Date.now()));
      assert.equal(a.series[0].date, utcDate(Date.now() - (days - 1) * DAY));
      const byBots = a.series.reduce((n, d) => n + d.total, 0);
      assert.equal(
        byBots + a.tasksCompletedByHumans,
        a.tasksCompleted,
        `${days}: days add up`,
      );
      const row = a.agents.find((r) => r.memberId === helper.memberId);
      assert.equal(
        a.series.reduce((n, d) => n + (d.byAgent[helper.memberId] ?? 0), 0),
        row.tasksCompleted,
      );
      assert.ok(
        a.runs > 0 && a.failedRuns > 0 && a.failedRuns < a.runs,
        `${days}: runs ${a.runs}/${a.failedRuns}`,
      );
      assert.equal(row.budgetUsdMonth, 10);
      assert.ok(typeof a.costUsdRange === "number" && row.costUsdRange > 0);
      seen[days] = a;
    }
    // The seeded history: helper finished cards 2, 4, 6, 11, 19 and 26 days ago; Chloe one 9 days ago.
    const helperDone = (days) =>
      seen[days].agents.find((r) => r.handle === "helper").tasksCompleted;
    assert.deepEqual(
      [helperDone(7), helperDone(30), helperDone(90)],
      [3, 6, 6],
    );
    assert.deepEqual(
      [seen[7].tasksCompletedByHumans, seen[30].tasksCompletedByHumans],
      [0, 1],
    );
    assert.ok(seen[7].runs < seen[30].runs);
    assert.ok(seen[30].recentCompletions.length >= 6);
    const times = seen[30].recentCompletions.map((c) => c.completedAt);
    assert.deepEqual([...times].sort().reverse(), times, "newest first");
  });

  test("spectators see the work without any cost or budget", async () => {
    const res = await call(team.spectator, "GET", "/analytics?days=30");
    assert.equal(res.status, 200);
    const text = JSON.stringify(res.body);
    for (const field of ["costUsd", "budgetUsd", "pauseReason"])
      assert.ok(!text.includes(field), field);
    assert.ok(res.body.agents.length > 0);
  });
});
