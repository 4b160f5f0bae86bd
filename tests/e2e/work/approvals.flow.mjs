// Bots that ask first, the team's inbox, reporting lines and analytics: Ada asks @helper to deploy, the
// request shows in Approvals and the inbox, she approves with a note and the bot's answer lands in the
// thread; the credential request offers Deny only and the API refuses to approve it; Ada moves Ben under
// Chloe and the tree follows, with no loop offered; analytics show the seeded work for every range. Every
// new screen stays clean in English and Arabic, light and dark, at 800 px.
import assert from "node:assert/strict";
import {
  apiAs,
  axeCheck,
  BASE,
  conversationsOf,
  postAs,
  shot,
  step,
} from "../conversations/harness.mjs";
import { signIn } from "./demo.mjs";

/** Waits (without retrying anything) until the thread of `rootId` holds a reply starting with `prefix`. */
async function threadReply(page, conversationId, rootId, prefix) {
  for (let waited = 0; waited < 15_000; waited += 250) {
    const answer = await apiAs(
      page,
      "GET",
      `/conversations/${conversationId}/messages?parent_id=${rootId}`,
    );
    const found = (answer.body.messages ?? []).find((m) =>
      m.bodyMd.startsWith(prefix),
    );
    if (found) return found.bodyMd;
    await page.waitForTimeout(250);
  }
  throw new Error(`no reply starting with "${prefix}" in the thread`);
}

export default async function approvalsFlow({ browser }) {
  const { context, page } = await signIn(browser, "ada");
  const general = (await conversationsOf(page)).find(
    (c) => c.name === "general",
  ).id;
  let asked;

  await step(
    "asking @helper to deploy files a request, shown in Approvals and the inbox",
    async () => {
      asked = await postAs(page, general, "@helper deploy the site");
      assert.match(
        await threadReply(page, general, asked.id, "I need"),
        /it's waiting in Approvals/,
      );
      await page.goto(`${BASE}/needs-you`);
      const item = page.locator(".needs-you__item", {
        hasText: "deploy the site",
      });
      await item.getByRole("button", { name: "Approve" }).waitFor();
      await page.goto(`${BASE}/approvals`);
      await page.getByRole("heading", { name: "deploy the site" }).waitFor();
      await axeCheck(page);
      await shot(page, "work-approvals");
    },
  );

  await step(
    "Ada approves with a note and the bot answers in the thread",
    async () => {
      const row = page.locator(".approval", { hasText: "deploy the site" });
      await row.getByLabel("Decision note").fill("Go ahead");
      await row.getByRole("button", { name: "Approve" }).click();
      await row.waitFor({ state: "detached" });
      assert.equal(
        await threadReply(page, general, asked.id, "Approved"),
        "Approved by @ada — done: deploy the site",
      );
    },
  );

  await step(
    "the credential request offers Deny only, and the API refuses to approve it",
    async () => {
      const row = page.locator(".approval", {
        hasText: "Rotate the production API key",
      });
      await row.getByRole("button", { name: "Deny" }).waitFor();
      assert.equal(
        await row.getByRole("button", { name: "Approve" }).count(),
        0,
      );
      const id = (await apiAs(page, "GET", "/approvals")).body.approvals.find(
        (a) => a.action.includes("API key"),
      ).id;
      assert.equal(
        (await apiAs(page, "POST", `/approvals/${id}`, { decision: "approve" }))
          .status,
        403,
      );
      await page.goto(`${BASE}/needs-you`);
      const item = page.locator(".needs-you__item", {
        hasText: "Rotate the production API key",
      });
      await item.getByRole("link", { name: "Open" }).waitFor();
      assert.equal(await item.getByRole("button").count(), 0);
      await axeCheck(page);
    },
  );

  await step(
    "Ada moves Ben under Chloe; the tree follows and no loop is offered",
    async () => {
      await page.goto(`${BASE}/org`);
      await page
        .getByRole("button", { name: "Add report for Chloe Martin" })
        .click();
      const dialog = page.getByRole("dialog");
      const options = await dialog.locator("option").allInnerTexts();
      assert.ok(
        !options.some((o) => o.includes("Ada")),
        "her manager is never offered",
      );
      await dialog
        .getByLabel("Team member")
        .selectOption({ label: "Ben Okafor (@ben)" });
      await dialog.getByRole("button", { name: "Assign" }).click();
      await dialog.waitFor({ state: "detached" });
      const chloe = page
        .locator(".org-tree__item", {
          has: page.locator(".org-node__name", { hasText: "Chloe Martin" }),
        })
        .first();
      await chloe
        .locator(".org-node__name", { hasText: "Ben Okafor" })
        .waitFor();
      // helper → Ben → Chloe → Ada: none of them may become helper's report.
      await page.getByRole("button", { name: "Add report for Helper" }).click();
      const offered = await page
        .getByRole("dialog")
        .locator("option")
        .allInnerTexts();
      for (const name of ["Ada", "Ben", "Chloe"])
        assert.ok(!offered.some((o) => o.includes(name)), name);
      await page
        .getByRole("dialog")
        .getByRole("button", { name: "Cancel" })
        .click();
      await axeCheck(page);
      await shot(page, "work-org");
    },
  );

  await step(
    "analytics show the seeded completions and spend for 7, 30 and 90 days",
    async () => {
      await page.goto(`${BASE}/analytics`);
      // Seeded: helper finished cards 2, 4 and 6 days ago and three more within the month; Scout and Chloe one each.
      const seeded = { 7: 3, 30: 8, 90: 8 };
      for (const days of [7, 30, 90]) {
        await page.getByRole("radio", { name: `${days} days` }).click();
        const data = (await apiAs(page, "GET", `/analytics?days=${days}`)).body;
        assert.ok(
          data.tasksCompleted >= seeded[days],
          `${days} days: ${data.tasksCompleted}`,
        );
        const card = page
          .locator(".analytics-cards li", { hasText: "Tasks completed" })
          .locator("strong");
        await card
          .filter({ hasText: new RegExp(`^${data.tasksCompleted}$`) })
          .waitFor();
        // The chart's table holds one row per UTC day.
        await page
          .locator(".analytics-chart tbody tr")
          .nth(days - 1)
          .waitFor({ state: "attached" });
        assert.equal(
          await page.locator(".analytics-chart tbody tr").count(),
          days,
        );
        await page
          .getByRole("row", { name: /@helper/ })
          .getByText(/\$\d+\.\d\d( \/ \$\d+\.\d\d)?/)
          .waitFor();
      }
      await axeCheck(page);
      await shot(page, "work-analytics");
    },
  );
  await context.close();

  const narrow = await signIn(browser, "ada", {
    viewport: { width: 800, height: 700 },
    locale: "ar",
    colorScheme: "dark",
  });
  await step(
    "the new screens in Arabic, dark, at 800 px: right to left, nothing sideways, axe clean",
    async () => {
      const p = narrow.page;
      for (const [path, ready] of [
        ["/approvals", ".approval"],
        ["/needs-you", ".needs-you__item"],
        ["/org", ".org-node"],
        ["/analytics", ".analytics-cards"],
      ]) {
        await p.goto(`${BASE}${path}`);
        await p.locator(ready).first().waitFor();
        assert.equal(
          await p.evaluate(() => document.documentElement.dir),
          "rtl",
        );
        const fits = await p.evaluate(
          () =>
            document.querySelector(".work-page").scrollWidth <=
            document.querySelector(".work-page").clientWidth,
        );
        assert.ok(fits, `${path}: nothing sticks out sideways`);
        await axeCheck(p);
      }
    },
  );
  await narrow.context.close();

  const spectatorLike = await signIn(browser, "ben", {
    viewport: { width: 1280, height: 800 },
    colorScheme: "dark",
  });
  await step("a member sees the chart without add cards, in dark", async () => {
    const p = spectatorLike.page;
    await p.goto(`${BASE}/org`);
    await p.locator(".org-node").first().waitFor();
    assert.equal(await p.locator(".org-add").count(), 0);
    await axeCheck(p);
  });
  await spectatorLike.context.close();
}
