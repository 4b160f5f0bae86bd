// The bell and its grouped inbox: counts by conversation, opening a group at its message, reading by
// opening the conversation itself, and "Mark all read".
import assert from "node:assert/strict";
import {
  apiAs,
  axeCheck,
  BASE,
  conversationsOf,
  postAs,
  step,
  twoUsers,
} from "./harness.mjs";

export default async function inboxFlow({ browser }) {
  const { a, b } = await twoUsers(browser);
  const general = (await conversationsOf(a.page)).find(
    (c) => c.kind === "channel",
  );
  const page = a.page;
  const bell = page.locator(".bell__button");
  const badge = page.locator('[data-testid="bell-badge"]');
  const panel = page.locator(".bell__panel");
  const elsewhere = `${BASE}/d/${a.memberId}`;
  const unreadOnServer = async () =>
    (await apiAs(page, "GET", "/notifications")).body.notifications.filter(
      (n) => !n.readAt,
    ).length;

  await page.goto(elsewhere);
  await page.locator(".sidebar__title").waitFor();

  let second;
  await step(
    "two mentions make one group of two behind a count of 1",
    async () => {
      await postAs(b.page, general.id, `@${a.handle} first question`);
      second = await postAs(b.page, general.id, `@${a.handle} second question`);
      await badge.filter({ hasText: /^1$/ }).waitFor();
      await bell.click();
      const rows = panel.locator(".bell__row");
      await rows.first().waitFor();
      assert.equal(await rows.count(), 1);
      assert.match(await rows.first().textContent(), /\(2\)/);
      await axeCheck(page);
    },
  );

  await step(
    "a group opens its conversation at the newest message and clears the bell",
    async () => {
      await panel.locator(".bell__row").first().click();
      await panel.waitFor({ state: "detached" });
      await page
        .locator(`.message[data-message-id="${second.id}"].message-highlight`)
        .waitFor();
      await badge.waitFor({ state: "detached" });
      assert.equal(await unreadOnServer(), 0);
    },
  );

  await step(
    "opening the conversation from the sidebar reads its notifications too",
    async () => {
      await page.goto(elsewhere);
      await page.locator(".sidebar__title").waitFor();
      await postAs(b.page, general.id, `@${a.handle} are you there`);
      await badge.filter({ hasText: /^1$/ }).waitFor();
      await page
        .locator(`.sidebar a[data-conversation-id="${general.id}"]`)
        .click();
      await badge.waitFor({ state: "detached" });
      assert.equal(await unreadOnServer(), 0);
    },
  );

  await step(
    "Mark all read clears a new notification; Escape gives focus back to the bell",
    async () => {
      await page.goto(elsewhere);
      await page.locator(".sidebar__title").waitFor();
      await postAs(b.page, general.id, `@${a.handle} one more`);
      await badge.filter({ hasText: /^1$/ }).waitFor();
      await bell.click();
      await panel.getByRole("button", { name: "Mark all read" }).click();
      await badge.waitFor({ state: "detached" });
      assert.equal(await unreadOnServer(), 0);
      await page.keyboard.press("Escape");
      await panel.waitFor({ state: "detached" });
      assert.equal(
        await bell.evaluate((el) => el === document.activeElement),
        true,
      );
    },
  );

  await a.context.close();
  await b.context.close();
}
