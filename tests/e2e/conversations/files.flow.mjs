// The files page: what was attached shows up, the filter narrows, Preview opens the viewer, the author
// deletes and another member is refused by the server.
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

const upload = (page, name, type, text) =>
  page.evaluate(
    async ({ name, type, text }) => {
      const form = new FormData();
      form.append("file", new File([text], name, { type }));
      const r = await fetch("/api/uploads", {
        method: "POST",
        body: form,
        credentials: "include",
      });
      if (!r.ok) throw new Error(`upload ${r.status}`);
      return r.json();
    },
    { name, type, text },
  );

export default async function filesFlow({ browser }) {
  const { a, b } = await twoUsers(browser);
  const general = (await conversationsOf(a.page)).find(
    (c) => c.kind === "channel",
  );
  // A created the team and is its admin; B is a plain member, so A uploads and B is the one refused.
  const notes = await upload(
    a.page,
    "meeting-notes.txt",
    "text/plain",
    "agenda and minutes",
  );
  const plan = await upload(
    a.page,
    "launch-plan.txt",
    "text/plain",
    "steps to launch",
  );
  await postAs(a.page, general.id, "two files", {
    attachments: [{ key: notes.key }, { key: plan.key }],
  });
  const row = (page, key) => page.locator(`.files-row[data-file-key="${key}"]`);

  await step(
    "both files are listed and the filter narrows to one",
    async () => {
      await b.page.goto(`${BASE}/files`);
      await row(b.page, notes.key).waitFor();
      await row(b.page, plan.key).waitFor();
      await axeCheck(b.page);
      await b.page.getByRole("searchbox", { name: /filter/i }).fill("launch");
      await row(b.page, notes.key).waitFor({ state: "detached" });
      assert.equal(await row(b.page, plan.key).count(), 1);
    },
  );

  await step(
    "Preview shows the text in the viewer; Escape closes it and focus goes back",
    async () => {
      const button = row(b.page, plan.key).getByRole("button", {
        name: "Preview",
      });
      await button.click();
      await b.page
        .locator(".file-viewer")
        .getByText("steps to launch")
        .waitFor();
      // The viewer is modal: Tab walks its own controls and never the page behind it (past the last
      // control focus leaves the page for the browser, as with any modal dialog, and comes back into it).
      for (let i = 0; i < 8; i += 1) {
        await b.page.keyboard.press("Tab");
        assert.equal(
          await b.page.evaluate(
            () =>
              document.activeElement === document.body ||
              document.activeElement?.closest(".file-viewer") !== null,
          ),
          true,
          `focus left the viewer after ${i + 1} Tab presses`,
        );
      }
      await b.page.keyboard.press("Escape");
      await b.page.locator(".file-viewer").waitFor({ state: "detached" });
      assert.equal(
        await button.evaluate((el) => el === document.activeElement),
        true,
      );
    },
  );

  await step(
    "another member gets no Delete, and the server refuses theirs",
    async () => {
      const buttons = await row(b.page, plan.key)
        .getByRole("button")
        .allTextContents();
      assert.deepEqual(
        buttons.filter((t) => /delete/i.test(t)),
        [],
      );
      const entry = (await apiAs(b.page, "GET", "/files")).body.files.find(
        (f) => f.key === plan.key,
      );
      const refused = await apiAs(b.page, "POST", "/files/delete", {
        key: plan.key,
        source: "message",
        id: entry.messageId,
      });
      assert.equal(refused.status, 403);
    },
  );

  await step("the author deletes a file and it leaves the list", async () => {
    await a.page.goto(`${BASE}/files`);
    a.page.once("dialog", (d) => d.accept());
    await row(a.page, notes.key)
      .getByRole("button", { name: "Delete" })
      .click();
    await row(a.page, notes.key).waitFor({ state: "detached" });
    await row(a.page, plan.key).waitFor();
    const left = (await apiAs(a.page, "GET", "/files")).body.files.map(
      (f) => f.key,
    );
    assert.equal(left.includes(notes.key), false);
  });

  await a.context.close();
  await b.context.close();
}
