// The timeline between two members: paging, live arrivals, grouping, the new-messages divider and button,
// reactions, edits, deletes, thread replies and translation, with the keyboard and the accessibility check.
import assert from "node:assert/strict";
import {
  apiAs,
  axeCheck,
  conversationsOf,
  postAs,
  shot,
  step,
  twoUsers,
  BASE,
} from "./harness.mjs";

// The conversation's own timeline (the thread panel has one too).
const MAIN = ".conv-body__timeline .timeline";
const row = (page, id) =>
  page.locator(`${MAIN} .message[data-message-id="${id}"]`);
const rowByText = (page, text) =>
  page.locator(`${MAIN} .message`, { hasText: text });
// Regions of the frame around the conversation are checked by their own suites.
const AXE_OUTSIDE = [".sidebar", ".search-box", ".conv-header"];

async function scrollTimeline(page, where) {
  await page.locator(`${MAIN} .timeline-scroll`).evaluate((el, where) => {
    if (where === "top") el.scrollTop = 0;
    else if (where === "bottom") el.scrollTop = el.scrollHeight;
    else el.scrollTop = Math.max(0, el.scrollTop - el.clientHeight * 0.8);
    el.dispatchEvent(new Event("scroll"));
  }, where);
}

async function drawnIds(page) {
  return page
    .locator(`${MAIN} .message[data-message-id]`)
    .evaluateAll((els) => els.map((e) => e.getAttribute("data-message-id")));
}

async function distanceFromBottom(page) {
  return page
    .locator(`${MAIN} .timeline-scroll`)
    .evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight);
}

/**
 * Scrolls back a screen at a time until the message shows (older pages load on the way), checking that
 * no message is ever drawn twice; returns every id seen.
 */
async function scrollBackTo(page, text) {
  const seen = new Set();
  for (let i = 0; i < 200; i += 1) {
    const ids = await drawnIds(page);
    assert.equal(new Set(ids).size, ids.length, "no message is drawn twice");
    for (const id of ids) seen.add(id);
    if ((await rowByText(page, text).count()) > 0) return seen;
    await scrollTimeline(page, "up");
    await page.waitForTimeout(60);
  }
  throw new Error(`"${text}" never showed while scrolling back`);
}

async function hoverAction(page, rowLocator, label) {
  await rowLocator.hover();
  await rowLocator.getByRole("button", { name: label, exact: true }).click();
}

export default async function timelineFlow({ browser }) {
  const { a, b } = await twoUsers(browser);
  const general = (await conversationsOf(a.page)).find(
    (c) => c.kind === "channel",
  );
  assert.ok(general, "the new team has a channel");
  const channelUrl = `${BASE}/c/${general.id}`;
  const elsewhere = `${BASE}/d/${a.memberId}`;

  await a.page.goto(elsewhere);
  const seeded = [];
  for (let i = 1; i <= 120; i += 1) {
    seeded.push(
      await postAs(b.page, general.id, `seed ${String(i).padStart(3, "0")}`),
    );
  }

  await step(
    "120 messages page in without duplicates while a new one arrives live",
    async () => {
      await a.page.goto(channelUrl);
      await rowByText(a.page, "seed 120").waitFor();
      assert.ok(
        (await distanceFromBottom(a.page)) < 100,
        "opens at the newest message",
      );
      await scrollTimeline(a.page, "up");
      await postAs(b.page, general.id, "live while paging");
      const seen = await scrollBackTo(a.page, "seed 001");
      assert.equal(
        seeded.filter((m) => seen.has(m.id)).length,
        120,
        "every seeded message was drawn",
      );
      await scrollTimeline(a.page, "bottom");
      await rowByText(a.page, "live while paging").waitFor();
    },
  );

  await step("two quick messages of one author are grouped", async () => {
    await scrollTimeline(a.page, "bottom");
    await postAs(b.page, general.id, "quick one");
    const second = await postAs(b.page, general.id, "quick two");
    await row(a.page, second.id).waitFor();
    assert.ok(
      await row(a.page, second.id).evaluate((el) =>
        el.classList.contains("message-grouped"),
      ),
    );
  });

  await step(
    'three unseen messages open with the divider; scrolled up, "3 new messages" goes to the bottom',
    async () => {
      await a.page.goto(elsewhere);
      await a.page.locator(".sidebar").waitFor();
      await a.page.waitForTimeout(300);
      for (const n of [1, 2, 3])
        await postAs(b.page, general.id, `unseen ${n}`);
      await a.page.goto(channelUrl);
      await a.page
        .locator(".new-divider", { hasText: "New messages" })
        .waitFor();
      await rowByText(a.page, "unseen 3").waitFor();
      await shot(a.page, "timeline-new-divider");
      await scrollTimeline(a.page, "top");
      const button = a.page.getByRole("button", {
        name: "Jump to 3 new messages",
      });
      await button.waitFor();
      assert.equal((await button.textContent()).trim(), "3 new messages");
      await button.click();
      await a.page.waitForFunction(() => {
        const el = document.querySelector(".timeline-scroll");
        return el && el.scrollHeight - el.scrollTop - el.clientHeight < 100;
      });
      await rowByText(a.page, "unseen 3").waitFor();
    },
  );

  await scrollTimeline(a.page, "bottom");
  const target = await postAs(b.page, general.id, "react to me");
  await row(a.page, target.id).waitFor();
  await row(b.page, target.id)
    .waitFor({ timeout: 15000 })
    .catch(async () => {
      await b.page.goto(channelUrl);
      await row(b.page, target.id).waitFor();
    });

  await step(
    '👍 reads "you reacted with 👍", shows live for the other member, and a second press removes it',
    async () => {
      await hoverAction(a.page, row(a.page, target.id), "React 👍");
      const mine = row(a.page, target.id).locator(".reaction");
      await mine.waitFor();
      assert.equal(await mine.getAttribute("title"), "you reacted with 👍");
      assert.equal(
        await mine.getAttribute("aria-label"),
        "👍 1, reacted by you",
      );
      const theirs = row(b.page, target.id).locator(".reaction");
      await theirs.waitFor();
      assert.equal(
        await theirs.getAttribute("title"),
        `${a.name} reacted with 👍`,
      );
      await mine.click();
      await row(a.page, target.id)
        .locator(".reaction")
        .waitFor({ state: "detached" });
      await row(b.page, target.id)
        .locator(".reaction")
        .waitFor({ state: "detached" });
    },
  );

  const own = await postAs(a.page, general.id, "my words");
  await row(a.page, own.id).waitFor();
  await row(b.page, own.id).waitFor();

  await step('an edit shows "(edited)" in both views', async () => {
    await hoverAction(a.page, row(a.page, own.id), "Edit");
    const box = row(a.page, own.id).locator("textarea");
    await box.fill("my better words");
    await row(a.page, own.id).getByRole("button", { name: "Save" }).click();
    for (const page of [a.page, b.page]) {
      await row(page, own.id).getByText("(edited)").waitFor();
      await row(page, own.id).getByText("my better words").waitFor();
    }
  });

  await step(
    'a thread reply shows "1 reply" on the root, and the thread panel opens with it',
    async () => {
      await postAs(b.page, general.id, "a reply", { parentId: own.id });
      const replies = row(a.page, own.id).getByRole("button", {
        name: "1 reply",
      });
      await replies.waitFor();
      await replies.click();
      const panel = a.page.locator(".thread-panel");
      await panel.getByText("a reply").waitFor();
      await panel.locator(".thread-header").getByText("1 reply").waitFor();
      await axeCheck(a.page, { exclude: AXE_OUTSIDE });
      await panel.getByRole("button", { name: "Close thread" }).click();
    },
  );

  await step("translate shows its bar", async () => {
    await hoverAction(a.page, row(a.page, target.id), "Translate");
    // The suite's server runs with --dev, whose stand-in provider marks its output with the locale.
    await row(a.page, target.id).locator('.translation-bar').waitFor();
  });

  await step("a delete, once confirmed, disappears in both views", async () => {
    a.page.once("dialog", (dialog) => dialog.accept());
    await hoverAction(a.page, row(a.page, own.id), "Delete");
    await row(a.page, own.id).waitFor({ state: "detached" });
    await row(b.page, own.id).waitFor({ state: "detached" });
  });

  await step(
    "the timeline and its toolbar work with the keyboard alone",
    async () => {
      const target2 = await postAs(b.page, general.id, "keyboard target");
      await row(a.page, target2.id).waitFor();
      await scrollTimeline(a.page, "bottom");
      await row(a.page, target2.id).focus();
      await a.page.keyboard.press("Tab");
      const focused = await a.page.evaluate(() =>
        document.activeElement?.getAttribute("aria-label"),
      );
      assert.equal(focused, "React 👍");
      await a.page.keyboard.press("Enter");
      await row(a.page, target2.id).locator(".reaction").waitFor();
    },
  );

  await step(
    "a conversation with messages passes the accessibility check",
    async () => {
      await axeCheck(a.page, { exclude: AXE_OUTSIDE });
    },
  );

  const answer = await apiAs(
    a.page,
    "GET",
    `/conversations/${general.id}/messages?limit=5`,
  );
  assert.equal(answer.status, 200);
  await a.context.close();
  await b.context.close();
}
