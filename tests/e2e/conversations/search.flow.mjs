// Message search from the top bar: the shortcut, the minimum length, highlighted excerpts, moving through
// results with the keyboard, opening a result at its message, and answers kept for a repeated query.
import assert from "node:assert/strict";
import {
  axeCheck,
  BASE,
  conversationsOf,
  postAs,
  step,
  twoUsers,
} from "./harness.mjs";

export default async function searchFlow({ browser }) {
  const { a, b } = await twoUsers(browser);
  const general = (await conversationsOf(a.page)).find(
    (c) => c.kind === "channel",
  );
  const word = `zephyr${Date.now().toString(36)}`;
  const older = await postAs(b.page, general.id, `first ${word} note`);
  const newer = await postAs(
    b.page,
    general.id,
    `second ${word} note, <b>not bold</b>`,
  );
  // A long history so the older match sits outside the first page of the channel.
  for (let i = 0; i < 60; i += 1)
    await postAs(b.page, general.id, `filler ${i}`);

  const page = a.page;
  const box = page.getByRole("combobox", { name: /search/i });
  const results = page.locator('[data-testid="search-results"]');
  const searches = [];
  page.on("request", (r) => {
    if (r.url().includes("/api/search")) searches.push(r.url());
  });

  await step(
    "Ctrl+K focuses search; a two-letter query only explains the minimum",
    async () => {
      await page.goto(`${BASE}/d/${a.memberId}`);
      await page.locator(".sidebar__title").waitFor();
      await page.keyboard.press("Control+k");
      assert.equal(
        await box.evaluate((el) => el === document.activeElement),
        true,
      );
      await page.keyboard.type("he");
      await results.getByText(/at least 3 characters/).waitFor();
      await page.waitForTimeout(500);
      assert.deepEqual(searches, []);
    },
  );

  await step(
    "matches show as text with one highlight each; arrows move, Enter opens the message",
    async () => {
      await box.fill(word);
      const options = results.getByRole("option");
      await options.nth(1).waitFor();
      assert.equal(await options.count(), 2);
      for (const i of [0, 1]) {
        const marks = options.nth(i).locator("mark");
        assert.equal(await marks.count(), 1);
        assert.equal((await marks.textContent()).toLowerCase(), word);
      }
      // Markup in a message is shown as written, never drawn.
      assert.equal(await results.locator("b").count(), 0);
      assert.match(await results.textContent(), /<b>not bold<\/b>/);
      await axeCheck(page);

      const selectedText = () =>
        results.locator('[role="option"][aria-selected="true"]').textContent();
      const first = await selectedText();
      await page.keyboard.press("ArrowDown");
      assert.notEqual(await selectedText(), first);
      await page.keyboard.press("ArrowDown");
      assert.equal(await selectedText(), first); // wraps around
      const target = first.includes("first") ? older : newer;
      await page.keyboard.press("Enter");
      const row = page.locator(`.message[data-message-id="${target.id}"]`);
      await row.and(page.locator(".message-highlight")).waitFor();
      await page.waitForURL(
        (u) => u.pathname === `/c/${general.id}` && !u.search.includes("m="),
      );
    },
  );

  await step(
    "the same query again is answered without asking the server",
    async () => {
      const before = searches.length;
      await page.keyboard.press("Control+k");
      await box.fill(word);
      await results.getByRole("option").nth(1).waitFor();
      await page.waitForTimeout(500);
      assert.equal(searches.length, before);
      await page.keyboard.press("Escape");
      await results.waitFor({ state: "detached" });
    },
  );

  await a.context.close();
  await b.context.close();
}
