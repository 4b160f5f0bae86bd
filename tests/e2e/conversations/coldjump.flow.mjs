// Opening a message from search and from the bell in a conversation this page has not loaded yet: the
// conversation's first page and the window around the message are asked for together. The first page is
// held back here so that it always answers last, the order in which it used to replace the window and
// lose the message. The jump must still land on the message, and the newest messages follow behind it.
import assert from "node:assert/strict";
import { BASE, conversationsOf, postAs, step, twoUsers } from "./harness.mjs";

/** Holds back every newest-page request of the member's message lists by `ms`. */
async function slowFirstPages(page, ms) {
  await page.route(
    (url) =>
      /\/api\/conversations\/[^/]+\/messages$/.test(url.pathname) &&
      url.searchParams.has("limit") &&
      !url.searchParams.has("beforeSeq") &&
      !url.searchParams.has("before"),
    async (route) => {
      if (route.request().method() !== "GET") return route.continue();
      await new Promise((r) => setTimeout(r, ms));
      await route.continue().catch(() => {});
    },
  );
}

export default async function coldJumpFlow({ browser }) {
  const { a, b } = await twoUsers(browser);
  const general = (await conversationsOf(a.page)).find(
    (c) => c.kind === "channel",
  );
  const word = `quasar${Date.now().toString(36)}`;
  const target = await postAs(
    b.page,
    general.id,
    `@${a.handle} the ${word} question`,
  );
  // Far enough back that the newest page does not hold it.
  for (let i = 0; i < 60; i += 1)
    await postAs(b.page, general.id, `filler ${i}`);
  const page = a.page;
  await slowFirstPages(page, 800);
  const elsewhere = `${BASE}/d/${a.memberId}`;
  const row = page.locator(`.message[data-message-id="${target.id}"]`);

  const landsOnTarget = async () => {
    await row.and(page.locator(".message-highlight")).waitFor();
    await page.waitForURL(
      (u) => u.pathname === `/c/${general.id}` && !u.search.includes("m="),
    );
    // Once the slow first page has landed too, the target is still there and still in view.
    await page.waitForTimeout(1200);
    assert.equal(await row.count(), 1);
    assert.equal(await row.isVisible(), true);
    const box = await row.boundingBox();
    const scroller = await page
      .locator(".timeline-scroll")
      .first()
      .boundingBox();
    if (box && scroller) {
      assert.ok(
        box.y + box.height > scroller.y && box.y < scroller.y + scroller.height,
        "the target row is inside the timeline's view",
      );
    }
  };

  await step(
    "a bell item opens a cold conversation at its message",
    async () => {
      await page.goto(elsewhere);
      await page.locator(".sidebar__title").waitFor();
      await page.locator(".bell__button").click();
      await page.locator(".bell__panel .bell__row").first().click();
      await landsOnTarget();
    },
  );

  await step(
    "a search result opens a cold conversation at its message",
    async () => {
      await page.goto(elsewhere);
      await page.locator(".sidebar__title").waitFor();
      await page.keyboard.press("Control+k");
      await page.getByRole("combobox", { name: /search/i }).fill(word);
      const option = page
        .locator('[data-testid="search-results"]')
        .getByRole("option");
      await option.first().waitFor();
      await page.keyboard.press("Enter");
      await landsOnTarget();
    },
  );

  await step(
    '"Jump to latest" brings the newest messages into view and follows them',
    async () => {
      await page.getByRole("button", { name: "Jump to latest" }).click();
      const newest = page.locator(".message", { hasText: "filler 59" });
      await newest.waitFor();
      await page
        .getByRole("button", { name: "Jump to latest" })
        .waitFor({ state: "detached" });
      await page.waitForFunction(() => {
        const el = document.querySelector(".timeline-scroll");
        return el && el.scrollHeight - el.scrollTop - el.clientHeight < 100;
      });
      const live = await postAs(b.page, general.id, `live **${word}**`);
      await page
        .locator(`.message[data-message-id="${live.id}"]`)
        .waitFor({ state: "visible" });
      // A screen reader hears it through the polite live region, as author and plain text.
      const spoken = `${b.name}: live ${word}`;
      await page.waitForFunction(
        (text) =>
          document.querySelector(
            '[aria-live="polite"][data-testid="arrival-announcer"]',
          )?.textContent === text,
        spoken,
      );
      await page.waitForFunction(() => {
        const el = document.querySelector(".timeline-scroll");
        return el && el.scrollHeight - el.scrollTop - el.clientHeight < 100;
      });
    },
  );

  await a.context.close();
  await b.context.close();
}
