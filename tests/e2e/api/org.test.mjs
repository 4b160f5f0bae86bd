// Reporting lines: the chart lists people and linked bots with their manager; only admins move people,
// within their own team, and never into a loop or under themselves.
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

const chart = async (who) =>
  Object.fromEntries(
    (await call(who, "GET", "/org")).body.nodes.map((n) => [n.handle, n]),
  );
const assign = (who, memberId, reportsTo) =>
  call(who, "POST", "/org/assign", { memberId, reportsTo });

describe("org chart", () => {
  test("the seeded lines: people and bots in one tree", async () => {
    const nodes = await chart(team.spectator);
    assert.deepEqual(
      ["ada", "ben", "chloe", "helper"].map((h) => [
        nodes[h].kind,
        nodes[h].reportsTo,
      ]),
      [
        ["user", null],
        ["user", nodes.ada.memberId],
        ["user", nodes.ada.memberId],
        ["agent", nodes.ben.memberId],
      ],
    );
    assert.equal(nodes.helper.title, "Demo assistant");
  });

  test("an admin moves a member; self, cycles, strangers and members are refused and change nothing", async () => {
    const { ada, ben, outsider } = team;
    const before = await chart(ada);
    const [A, B, C, H] = ["ada", "ben", "chloe", "helper"].map(
      (h) => before[h].memberId,
    );
    const cases = [
      [ada, B, B, 400, "org_self"],
      [ada, A, B, 400, "org_cycle"], // Ben reports to Ada
      [ada, A, H, 400, "org_cycle"], // helper → Ben → Ada
      [ada, B, outsider.me.memberId, 404, "member_not_found"],
      [ada, outsider.me.memberId, A, 404, "member_not_found"],
      [ada, B, "m_nosuchmember00", 404, "member_not_found"],
      [ben, C, B, 403, "admin_only"],
      [outsider, B, C, 404, "member_not_found"], // another team's members are unknown to its admin
    ];
    for (const [who, member, manager, status, code] of cases) {
      const res = await assign(who, member, manager);
      assert.equal(
        res.status,
        status,
        `${member} → ${manager}: ${JSON.stringify(res.body)}`,
      );
      if (code) assert.equal(res.body.error, code);
    }
    assert.equal(
      (await call(ada, "POST", "/org/assign", { memberId: B })).status,
      400,
      "reportsTo is required",
    );
    assert.deepEqual(await chart(ada), before);

    // Ben under Chloe, then back to the top: the chart follows.
    assert.equal((await assign(ada, B, C)).status, 200);
    assert.equal((await chart(ben)).ben.reportsTo, C);
    assert.equal(
      (await assign(ada, C, H)).status,
      400,
      "Chloe under her own report’s bot would loop",
    );
    assert.equal((await assign(ada, B, null)).status, 200);
    assert.equal((await chart(ben)).ben.reportsTo, null);
  });
});
