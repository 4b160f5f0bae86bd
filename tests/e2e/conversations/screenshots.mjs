// Pictures of the conversation screens for a person to look at: channel, DM, thread, search, files and
// the inbox, in light and dark, English and Arabic, at 800 and 1400 px wide, written to ARTIFACTS/screens.
// Not a test; started by ./screenshots.
import { mkdirSync } from "node:fs";
import { chromium } from "playwright-core";
import {
  ARTIFACTS,
  BASE,
  conversationsOf,
  postAs,
  twoUsers,
} from "./harness.mjs";

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run"],
});
const out = `${ARTIFACTS}/screens`;
mkdirSync(out, { recursive: true });
try {
  const { a, b } = await twoUsers(browser);
  const general = (await conversationsOf(a.page)).find(
    (c) => c.kind === "channel",
  );
  const root = await postAs(
    b.page,
    general.id,
    `@${a.handle} a long first line that should wrap nicely rather than overflow the column, with **bold** and a link https://example.test/path`,
  );
  await postAs(b.page, general.id, "a reply in the thread", {
    parentId: root.id,
  });
  await postAs(b.page, general.id, "مرحبا بالجميع، هذه رسالة باللغة العربية");
  await postAs(b.page, general.id, "searchable walrus phrase");
  const form = await b.page.evaluate(async () => {
    const f = new FormData();
    f.append(
      "file",
      new File(["notes"], "a-rather-long-file-name-for-the-list.txt", {
        type: "text/plain",
      }),
    );
    return (
      await fetch("/api/uploads", {
        method: "POST",
        body: f,
        credentials: "include",
      })
    ).json();
  });
  await postAs(b.page, general.id, "file", {
    attachments: [{ key: form.key }],
  });
  const cookies = await a.context.cookies();

  for (const theme of ["light", "dark"])
    for (const lang of ["en", "ar"])
      for (const width of [800, 1400]) {
        const context = await browser.newContext({
          viewport: { width, height: 800 },
        });
        await context.addCookies(cookies);
        await context.addInitScript(
          ([theme, lang]) => {
            localStorage.setItem("bw:theme", theme);
            localStorage.setItem("bw:language", lang);
            localStorage.setItem("bw:language:dirty", "1");
          },
          [theme, lang],
        );
        const page = await context.newPage();
        const name = (screen) =>
          `${out}/${screen}-${theme}-${lang}-${width}.png`;
        const settle = () => page.waitForTimeout(600);
        await page.goto(`${BASE}/c/${general.id}`);
        await page.locator(".message").first().waitFor();
        await settle();
        await page.screenshot({ path: name("channel") });
        await page
          .locator(`.message[data-message-id="${root.id}"] .reply-count`)
          .click()
          .catch(() => {});
        await page
          .locator(".thread-panel")
          .waitFor({ timeout: 5000 })
          .catch(() => {});
        await settle();
        await page.screenshot({ path: name("thread") });
        await page.goto(`${BASE}/d/${b.memberId}`);
        await settle();
        await page.screenshot({ path: name("dm") });
        await page.keyboard.press("Control+k");
        await page.keyboard.type("walrus");
        await page
          .getByRole("option")
          .first()
          .waitFor({ timeout: 5000 })
          .catch(() => {});
        await settle();
        await page.screenshot({ path: name("search") });
        await page.keyboard.press("Escape");
        await page.goto(`${BASE}/files`);
        await settle();
        await page.screenshot({ path: name("files") });
        await page.locator(".bell__button").click();
        await settle();
        await page.screenshot({ path: name("inbox") });
        await context.close();
      }
} finally {
  await browser.close();
}
