// Learn, the practice and the hand-off, and the org chart's round trips: Ada links a new bot from the org chart
// and comes back to the same manager's dialog; she changes Ben's manager from his profile, never offered anyone
// below him; the Bot tasks page places a request in her bot's DM unsent, once, after a blank line when she had a
// draft; Board's lesson walks its three steps and its practice moves only a sample card. Every new screen and the
// dialog stay clean in English and Arabic, light and dark, wide and at 800 px, and Learn works by keyboard alone.
import assert from "node:assert/strict";
import {
  apiAs,
  axeCheck,
  BASE,
  shot,
  step,
} from "../conversations/harness.mjs";
import { signIn } from "./demo.mjs";

const NOTES =
  "Turn this note into three short to-dos: review the draft, confirm dates with Mina, and share the update on Friday.";

/** Tabs until `locator` has the focus; fails after `max` presses. */
async function tabTo(page, locator, max = 80) {
  for (let i = 0; i < max; i += 1) {
    if (await locator.evaluate((el) => el === document.activeElement)) return;
    await page.keyboard.press("Tab");
  }
  throw new Error("never reached by Tab");
}

export default async function learnFlow({ browser }) {
  const { context, page } = await signIn(browser, "ada");
  const composer = page.locator(".conv-composer textarea");
  // Every write the page makes, to show that practices send nothing.
  const writes = [];
  page.on("request", (r) => {
    if (r.method() !== "GET" && r.url().includes("/api/"))
      writes.push(`${r.method()} ${new URL(r.url()).pathname}`);
  });
  const sentMessages = () =>
    writes.filter((w) => w.startsWith("POST") && w.endsWith("/messages"));
  let drafterDm;

  await step(
    "link a new bot from the org chart and come back to the same manager's dialog",
    async () => {
      await page.goto(`${BASE}/org`);
      await page
        .getByRole("button", { name: "Add report for Ada Lovelace" })
        .click();
      await page
        .getByRole("dialog")
        .getByRole("link", {
          name: "Link a new bot, then return to this manager",
        })
        .click();
      const picker = page.getByRole("dialog", { name: "Invite my bot" });
      await picker.getByRole("button", { name: /Drafter/ }).click();
      await picker.getByRole("button", { name: "Link", exact: true }).click();
      const back = page.getByRole("dialog", {
        name: "Add report for Ada Lovelace",
      });
      await back.waitFor();
      assert.equal(new URL(page.url()).pathname, "/org");
      assert.equal(
        new URL(page.url()).search,
        "",
        "the parameter left the address",
      );
      const offered = await back.locator("option").allInnerTexts();
      assert.ok(
        offered.some((o) => o.startsWith("Drafter")),
        offered.join(),
      );
      await back.getByRole("button", { name: "Cancel" }).click();
    },
  );

  await step(
    "change Ben's manager from his profile, opened on the chart: nobody below him is offered",
    async () => {
      const { nodes } = (await apiAs(page, "GET", "/org")).body;
      const ben = nodes.find((n) => n.handle === "ben");
      const below = new Set([ben.memberId]);
      for (let grew = true; grew;) {
        grew = false;
        for (const n of nodes)
          if (n.reportsTo && below.has(n.reportsTo) && !below.has(n.memberId)) {
            below.add(n.memberId);
            grew = true;
          }
      }
      await page.goto(`${BASE}/org`);
      // A card of the chart opens the member's profile.
      await page.locator(".org-node", { hasText: "@ben" }).click();
      await page.getByRole("button", { name: "Change manager" }).click();
      const dialog = page.getByRole("dialog", {
        name: "Manager for Ben Okafor",
      });
      await dialog
        .getByRole("searchbox", { name: "Filter members…" })
        .waitFor();
      const rows = await dialog.locator(".work-picker__row").allInnerTexts();
      for (const n of nodes.filter((n) => below.has(n.memberId)))
        assert.ok(
          !rows.some((r) => r.includes(`@${n.handle}`)),
          `@${n.handle} offered`,
        );
      await dialog.getByRole("searchbox").fill("nobody-by-this-name");
      await dialog
        .getByText(
          "No one matches. Self and descendants are hidden to prevent cycles.",
        )
        .waitFor();
      await axeCheck(page);
      await dialog.getByRole("searchbox").fill("chloe");
      await dialog.getByRole("button", { name: /Chloe Martin/ }).click();
      await dialog.waitFor({ state: "detached" });
      const after = (await apiAs(page, "GET", "/org")).body.nodes;
      const chloe = after.find((n) => n.handle === "chloe");
      assert.equal(
        after.find((n) => n.handle === "ben").reportsTo,
        chloe.memberId,
      );
    },
  );

  await step(
    "Bot tasks places the request in the bot's DM unsent, and a second time adds nothing",
    async () => {
      await page.goto(`${BASE}/automation`);
      const card = page.locator(".automation-card", {
        hasText: "Notes to to-dos",
      });
      await card
        .getByLabel("My bot")
        .selectOption({ label: "Drafter (@drafter)" });
      await axeCheck(page);
      await shot(page, "work-automation");
      await card.getByRole("button", { name: "Try with my bot" }).click();
      await page.waitForURL(/\/d\//);
      drafterDm = new URL(page.url()).pathname;
      await composer.waitFor();
      assert.equal(await composer.inputValue(), NOTES);
      assert.ok(
        await composer.evaluate((el) => el === document.activeElement),
        "composer focused",
      );
      assert.deepEqual(sentMessages(), [], "nothing was sent");
      // Back and forward to the same history entry: the state was cleared, the text stays single.
      await page.goBack();
      await page.goForward();
      await composer.waitFor();
      assert.equal(await composer.inputValue(), NOTES);
      await page.goto(`${BASE}/automation`);
      const again = page.locator(".automation-card", {
        hasText: "Notes to to-dos",
      });
      await again
        .getByLabel("My bot")
        .selectOption({ label: "Drafter (@drafter)" });
      await again.getByRole("button", { name: "Try with my bot" }).click();
      await page.waitForURL(`${BASE}${drafterDm}`);
      await composer.waitFor();
      assert.equal(await composer.inputValue(), NOTES, "one copy only");
    },
  );

  await step(
    "the DM's own lesson appends after a blank line and closes back to the conversation",
    async () => {
      await composer.fill("hi");
      await page.getByRole("button", { name: "Learn" }).click();
      const dialog = page.getByRole("dialog", {
        name: "Ask a bot for a small result",
      });
      await dialog.getByText("LEARN · 1 / 3").waitFor();
      await dialog.getByRole("button", { name: "Next" }).click();
      await dialog.getByRole("button", { name: "Next" }).click();
      await dialog
        .getByLabel("My bot")
        .selectOption({ label: "Drafter (@drafter)" });
      await dialog.getByRole("button", { name: "Try with my bot" }).click();
      await dialog.waitFor({ state: "detached" });
      await page.waitForFunction(
        (expected) =>
          document.querySelector(".conv-composer textarea")?.value === expected,
        `hi\n\n${NOTES}`,
      );
      assert.ok(
        await composer.evaluate((el) => el === document.activeElement),
        "composer focused",
      );
      assert.deepEqual(sentMessages(), [], "nothing was sent");
      await composer.fill("");
    },
  );

  await step(
    "Board's lesson walks three steps; its practice moves only the sample card",
    async () => {
      await page.goto(`${BASE}/board`);
      const before = writes.length;
      const learn = page.getByRole("button", { name: "Learn" });
      await learn.click();
      const dialog = page.getByRole("dialog", {
        name: "Track a small piece of work",
      });
      await dialog.getByText("LEARN · 1 / 3").waitFor();
      assert.ok(
        await dialog.getByRole("button", { name: "Back" }).isDisabled(),
      );
      await dialog.getByRole("button", { name: "Next" }).click();
      await dialog.getByText("LEARN · 2 / 3").waitFor();
      await dialog.getByRole("button", { name: "Next" }).click();
      await dialog.getByText("LEARN · 3 / 3").waitFor();
      await dialog.getByRole("button", { name: "In progress" }).click();
      await dialog
        .getByText(
          "Current status: In progress. On the real Board, drag a card to another column.",
        )
        .waitFor();
      await dialog.getByRole("button", { name: "Done" }).click();
      assert.equal(
        await dialog
          .getByRole("button", { name: "Done" })
          .getAttribute("aria-pressed"),
        "true",
      );
      await axeCheck(page);
      await dialog.getByRole("button", { name: "Got it" }).click();
      await dialog.waitFor({ state: "detached" });
      assert.ok(
        await learn.evaluate((el) => el === document.activeElement),
        "focus back on Learn",
      );
      assert.deepEqual(
        writes.slice(before).filter((w) => w.includes("/tasks")),
        [],
        "the team's board is unchanged",
      );
    },
  );
  await context.close();

  for (const [label, options] of [
    [
      "Arabic, dark, 800 px",
      {
        viewport: { width: 800, height: 700 },
        locale: "ar",
        colorScheme: "dark",
      },
    ],
    [
      "Korean, light, wide",
      {
        viewport: { width: 1280, height: 800 },
        locale: "ko",
        colorScheme: "light",
      },
    ],
  ]) {
    const { context: c, page: p } = await signIn(browser, "ada", options);
    await step(
      `${label}: Bot tasks and its lesson by keyboard alone, axe clean`,
      async () => {
        await p.goto(`${BASE}/automation`);
        await p.locator(".automation-card").first().waitFor();
        const fits = await p.evaluate(
          () =>
            document.querySelector(".work-page").scrollWidth <=
            document.querySelector(".work-page").clientWidth,
        );
        assert.ok(fits, "nothing sticks out sideways");
        await axeCheck(p);
        const learn = p.getByRole("button", { name: "Learn" });
        await tabTo(p, learn);
        await p.keyboard.press("Enter");
        const dialog = p.getByRole("dialog");
        await dialog.getByText("LEARN · 1 / 3").waitFor();
        await axeCheck(p);
        await shot(p, `work-learn-${options.locale}-${options.colorScheme}`);
        await p.keyboard.press("Escape");
        await dialog.waitFor({ state: "detached" });
        assert.ok(
          await learn.evaluate((el) => el === document.activeElement),
          "focus back on Learn",
        );
      },
    );
    await c.close();
  }
}
