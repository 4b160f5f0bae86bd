// Keyboard alone through the conversation screens: every panel and menu opens with Enter, closes with
// Escape and gives focus back to what opened it, with a visible focus ring on the way.
import assert from "node:assert/strict";
import { BASE, conversationsOf, postAs, step, twoUsers } from "./harness.mjs";

const active = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return {
      label: el?.getAttribute("aria-label") ?? el?.getAttribute("title") ?? "",
      tag: el?.tagName ?? "",
      ring: el ? getComputedStyle(el).outlineStyle !== "none" : false,
    };
  });

/** Presses Tab until the focused element's name is `label`; fails after `max` presses. */
async function tabTo(page, label, max = 60) {
  for (let i = 0; i < max; i += 1) {
    if ((await active(page)).label === label) return;
    await page.keyboard.press("Tab");
  }
  throw new Error(`Tab never reached "${label}"`);
}

export default async function keyboardFlow({ browser }) {
  const { a, b } = await twoUsers(browser);
  const general = (await conversationsOf(a.page)).find(
    (c) => c.kind === "channel",
  );
  const page = a.page;
  const word = `quokka${Date.now().toString(36)}`;
  const target = await postAs(b.page, general.id, `keyboard ${word}`);
  await page.goto(`${BASE}/c/${general.id}`);
  const row = page.locator(`.message[data-message-id="${target.id}"]`);
  await row.waitFor();

  await step(
    "a thread opens from the toolbar with Enter and Escape closes it back onto the button",
    async () => {
      await row.focus();
      await page.keyboard.press("Tab");
      await tabTo(page, "Reply in thread", 8);
      await page.keyboard.press("Enter");
      const panel = page.locator(".thread-panel");
      await panel.waitFor();
      await panel.locator("textarea").focus();
      await page.keyboard.press("Escape");
      await panel.waitFor({ state: "detached" });
      const back = await active(page);
      // The toolbar button, or its message when the toolbar went away with the hover.
      assert.equal(
        await row.evaluate((el) => el.contains(document.activeElement)),
        true,
      );
      assert.equal(back.ring, true);
    },
  );

  await step(
    "the messages are one tab stop and the arrow keys, Home and End move between them",
    async () => {
      const next = await postAs(b.page, general.id, `keyboard next ${word}`);
      const nextRow = page.locator(`.message[data-message-id="${next.id}"]`);
      await nextRow.waitFor();
      const focusedId = () =>
        page.evaluate(
          () => document.activeElement?.getAttribute("data-message-id") ?? null,
        );
      await row.focus();
      assert.equal(
        await page.locator('.timeline-rows .message[tabindex="0"]').count(),
        1,
        "one message takes Tab",
      );
      await page.keyboard.press("ArrowDown");
      assert.equal(await focusedId(), next.id);
      await page.keyboard.press("ArrowUp");
      assert.equal(await focusedId(), target.id);
      await page.keyboard.press("End");
      assert.equal(await focusedId(), next.id);
      await page.keyboard.press("Home");
      const first = await page
        .locator(".timeline-rows .message")
        .first()
        .getAttribute("data-message-id");
      assert.equal(await focusedId(), first);
      assert.equal((await active(page)).ring, true);
    },
  );

  await step(
    "the channel menu: Enter opens on its first item, arrows move, Escape returns to the button",
    async () => {
      const trigger = page.getByRole("button", { name: "Channel actions" });
      await trigger.focus();
      await page.keyboard.press("Enter");
      const items = page.getByRole("menuitem");
      await items.first().waitFor();
      assert.equal(
        await items.first().evaluate((el) => el === document.activeElement),
        true,
      );
      if ((await items.count()) > 1) {
        await page.keyboard.press("ArrowDown");
        assert.equal(
          await items.nth(1).evaluate((el) => el === document.activeElement),
          true,
        );
      }
      await page.keyboard.press("Escape");
      await page.getByRole("menu").waitFor({ state: "detached" });
      const back = await active(page);
      assert.equal(back.label, "Channel actions");
      assert.equal(back.ring, true);
    },
  );

  await step(
    "search: Ctrl+K, Escape goes back where focus was; Enter opens a result",
    async () => {
      const trigger = page.getByRole("button", { name: "Channel actions" });
      await trigger.focus();
      await page.keyboard.press("Control+k");
      await page.keyboard.type(word);
      await page.getByRole("option").first().waitFor();
      await page.keyboard.press("Escape");
      assert.equal((await active(page)).label, "Channel actions");
      await page.keyboard.press("Control+k");
      await page.keyboard.type(word); // Escape emptied the box
      await page.getByRole("option").first().waitFor();
      await page.keyboard.press("Enter");
      await row.and(page.locator(".message-highlight")).waitFor();
    },
  );

  await step("the bell opens with Enter into its panel, and Escape returns to it", async () => {
    const bell = page.locator(".bell__button");
    await bell.focus();
    await page.keyboard.press("Enter");
    await page.locator(".bell__panel").waitFor();
    assert.equal(
      await page.locator(".bell__panel").evaluate((el) => el.contains(document.activeElement)),
      true,
      "the keyboard is in the panel",
    );
    await page.keyboard.press("Escape");
    await page.locator(".bell__panel").waitFor({ state: "detached" });
    assert.equal(
      await bell.evaluate((el) => el === document.activeElement),
      true,
    );
  });

  await step(
    "a direct message's composer is reached with Tab and sends with Enter",
    async () => {
      await page.goto(`${BASE}/d/${b.memberId}`);
      await page.locator(".sidebar__title").waitFor();
      const composer = page.locator(".composer textarea");
      await composer.waitFor();
      let reached = false;
      for (let i = 0; i < 80 && !reached; i += 1) {
        await page.keyboard.press("Tab");
        reached = await composer.evaluate(
          (el) => el === document.activeElement,
        );
      }
      assert.ok(reached, "Tab reaches the composer");
      await page.keyboard.type("sent by keyboard");
      await page.keyboard.press("Enter");
      await page.locator(".message", { hasText: "sent by keyboard" }).waitFor();
    },
  );

  await step(
    "files: Preview opens with Enter and Escape returns to it",
    async () => {
      const uploaded = await page.evaluate(async () => {
        const form = new FormData();
        form.append(
          "file",
          new File(["keyboard file"], "keys.txt", { type: "text/plain" }),
        );
        const r = await fetch("/api/uploads", {
          method: "POST",
          body: form,
          credentials: "include",
        });
        return r.json();
      });
      await postAs(page, general.id, "a file", {
        attachments: [{ key: uploaded.key }],
      });
      await page.goto(`${BASE}/files`);
      const preview = page
        .locator(`.files-row[data-file-key="${uploaded.key}"]`)
        .getByRole("button", { name: "Preview" });
      await preview.focus();
      await page.keyboard.press("Enter");
      await page.locator(".file-viewer").waitFor();
      await page.keyboard.press("Escape");
      await page.locator(".file-viewer").waitFor({ state: "detached" });
      assert.equal(
        await preview.evaluate((el) => el === document.activeElement),
        true,
      );
    },
  );

  await a.context.close();
  await b.context.close();
}
