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
  const notes = await upload(
    b.page,
    "meeting-notes.txt",
    "text/plain",
    "agenda and minutes",
  );
  const plan = await upload(
    b.page,
    "launch-plan.txt",
    "text/plain",
    "steps to launch",
  );
  await postAs(b.page, general.id, "two files", {
    attachments: [{ key: notes.key }, { key: plan.key }],
  });
  const row = (page, key) => page.locator(`.files-row[data-file-key="${key}"]`);

  await step(
    "both files are listed and the filter narrows to one",
    async () => {
      await a.page.goto(`${BASE}/files`);
      await row(a.page, notes.key).waitFor();
      await row(a.page, plan.key).waitFor();
      await axeCheck(a.page);
      await a.page.getByRole("searchbox", { name: /filter/i }).fill("launch");
      await row(a.page, notes.key).waitFor({ state: "detached" });
      assert.equal(await row(a.page, plan.key).count(), 1);
    },
  );

  await step(
    "Preview shows the text in the viewer; Escape closes it",
    async () => {
      await row(a.page, plan.key)
        .getByRole("button", { name: "Preview" })
        .click();
      await a.page
        .locator(".file-viewer")
        .getByText("steps to launch")
        .waitFor();
      await a.page.keyboard.press("Escape");
      await a.page.locator(".file-viewer").waitFor({ state: "detached" });
    },
  );

  await step(
    "another member gets no Delete, and the server refuses theirs",
    async () => {
      assert.equal(
        await row(a.page, plan.key)
          .getByRole("button", { name: "Delete" })
          .count(),
        0,
      );
      const refused = await apiAs(a.page, "POST", "/files/delete", {
        key: plan.key,
        source: "message",
        id: (await apiAs(a.page, "GET", "/files")).body.files.find(
          (f) => f.key === plan.key,
        ).messageId,
      });
      assert.equal(refused.status, 403);
    },
  );

  await step("the author deletes a file and it leaves the list", async () => {
    await b.page.goto(`${BASE}/files`);
    b.page.once("dialog", (d) => d.accept());
    await row(b.page, notes.key)
      .getByRole("button", { name: "Delete" })
      .click();
    await row(b.page, notes.key).waitFor({ state: "detached" });
    await row(b.page, plan.key).waitFor();
    const left = (await apiAs(b.page, "GET", "/files")).body.files.map(
      (f) => f.key,
    );
    assert.deepEqual(left.includes(notes.key), false);
  });

  await a.context.close();
  await b.context.close();
}
