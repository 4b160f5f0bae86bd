// Message bodies as members see them: Markdown, mentions and chips, a corpus of script-injection
// vectors, image cards, link previews, attachments and the file viewer. Outside pictures and previews
// are answered by the page's own routes, so nothing here makes the server look up an outside name.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { conversationsOf, postAs, step, twoUsers, BASE } from "./harness.mjs";

const PNG_1PX =
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

// Each entry is one message body. The payloads flag success in window.__xss or by opening a dialog.
const XSS_VECTORS = [
  "<script>window.__xss=1</script>",
  '<img src=x onerror="window.__xss=1">',
  '<svg onload="window.__xss=1">',
  "<svg><script>window.__xss=1</script></svg>",
  '<math><mtext><table><mglyph><style><img src=x onerror="window.__xss=1">',
  '<iframe src="javascript:window.__xss=1"></iframe>',
  '<a href="javascript:window.__xss=1">x</a>',
  '<body onload="window.__xss=1">',
  '<details open ontoggle="window.__xss=1">',
  '<object data="javascript:window.__xss=1">',
  '<embed src="javascript:window.__xss=1">',
  '<form action="javascript:window.__xss=1"><button>go</button></form>',
  '<noscript><p title="</noscript><img src=x onerror=window.__xss=1>">',
  "<style><img src=x onerror=window.__xss=1></style>",
  "<!--<img src=x onerror=window.__xss=1>-->",
  '<a href="jav&#x09;ascript:window.__xss=1">tab</a>',
  "[link](javascript:window.__xss=1)",
  "[link](JAVASCRIPT:window.__xss=1)",
  "[link](javascript&#58;window.__xss=1)",
  "[link](&#106;&#97;&#118;&#97;&#115;&#99;&#114;&#105;&#112;&#116;&#58;window.__xss=1)",
  "[link](%6A%61%76%61%73%63%72%69%70%74:window.__xss=1)",
  "[link]( javascript:window.__xss=1 )",
  "[link](<javascript:window.__xss=1>)",
  "[link](vbscript:msgbox(1))",
  "[link](data:text/html;base64,PHNjcmlwdD53aW5kb3cuX194c3M9MTwvc2NyaXB0Pg==)",
  "[link](data:image/svg+xml;base64,PHN2ZyBvbmxvYWQ9YWxlcnQoMSk+)",
  "[link](file:///etc/passwd)",
  "[ref]\n\n[ref]: javascript:window.__xss=1",
  "[ref][r]\n\n[r]: data:text/html,<script>window.__xss=1</script>",
  "<javascript:window.__xss=1>",
  "<vbscript:msgbox(1)>",
  "javascript:window.__xss=1",
  "![x](javascript:window.__xss=1)",
  '![x](x" onerror="window.__xss=1)',
  '![x"onerror="window.__xss=1](https://example.com/a.png)',
  '[x](https://example.com "t" onmouseover="window.__xss=1")',
  '[x](https://example.com" onmouseover="window.__xss=1)',
  "[<img src=x onerror=window.__xss=1>](https://example.com)",
  "`<img src=x onerror=window.__xss=1>`",
  "```html\n<img src=x onerror=window.__xss=1>\n```",
  '```"><img src=x onerror=window.__xss=1>\ncode\n```',
  '```image-cards\n[{"url":"javascript:window.__xss=1"},{"url":"https://x.example.com/a.png\\" onerror=\\"window.__xss=1"}]\n```',
  '```image-cards\n[{"url":"https://img.example.com/a.png","title":"<img src=x onerror=window.__xss=1>","alt":"\\"><svg onload=window.__xss=1>"}]\n```',
  '@"><img src=x onerror=window.__xss=1>',
  "@bob<img src=x onerror=window.__xss=1>",
  "[@bob](javascript:window.__xss=1)",
  '`@bob"><svg onload=window.__xss=1>`',
  "[task_abcdefghijkl](javascript:window.__xss=1)",
  '`task_abcdefghijkl"><img src=x onerror=window.__xss=1>`',
  "task_abcdefghijkl<img src=x onerror=window.__xss=1>",
  '<a href="/board?task=task_abcdefghijkl" onclick="window.__xss=1">chip</a>',
  "&lt;img src=x onerror=window.__xss=1&gt;",
  "&#60;script&#62;window.__xss=1&#60;/script&#62;",
  '<div style="background:url(javascript:window.__xss=1)">s</div>',
  '<a href="#" style="x:expression(window.__xss=1)">e</a>',
  '<p data-x="1" aria-label="a" onpointerenter="window.__xss=1">attrs</p>',
  '<svg><a xlink:href="javascript:window.__xss=1"><text x="20" y="20">x</text></a></svg>',
  '<math href="javascript:window.__xss=1">m</math>',
  "<template><img src=x onerror=window.__xss=1></template>",
  '<base href="javascript:/">',
  '<meta http-equiv="refresh" content="0;url=javascript:window.__xss=1">',
  '<link rel=import href="data:text/html,<script>window.__xss=1</script>">',
  "<scr<script>ipt>window.__xss=1</scr</script>ipt>",
  "<<script>script>window.__xss=1<</script>/script>",
  '<img """><script>window.__xss=1</script>">',
  '<svg></p><style><a id="</style><img src=1 onerror=window.__xss=1>">',
  '<form><math><mtext></form><form><mglyph><svg><mtext><textarea><path id="</textarea><img onerror=window.__xss=1 src=1>">',
  "| a |\n|---|\n| <img src=x onerror=window.__xss=1> |",
  "> <img src=x onerror=window.__xss=1>\n> [q](javascript:window.__xss=1)",
  "* [l](javascript:window.__xss=1)\n* <svg onload=window.__xss=1>",
  "~~<img src=x onerror=window.__xss=1>~~",
  "**[b](javascript:window.__xss=1)**",
  'www.example.com/"onmouseover="window.__xss=1',
  "http://example.com/<img src=x onerror=window.__xss=1>",
  'mail@example.com"onmouseover="window.__xss=1',
];

const webRoot = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../../web",
);

/** The client's rendering pipeline alone, bundled from source into one script for a bare page. */
async function bundlePipeline() {
  const { build } = await import(
    createRequire(path.join(webRoot, "package.json")).resolve("vite")
  );
  const dir = mkdtempSync(path.join(tmpdir(), "render-pipeline-"));
  try {
    const entry = path.join(dir, "entry.ts");
    writeFileSync(
      entry,
      `import { renderMessageHtml } from '${webRoot}/conversations/render/renderMessageHtml';\n` +
        "Object.assign(window, { renderMessageHtml });\n",
    );
    const out = await build({
      configFile: false,
      logLevel: "silent",
      root: webRoot,
      resolve: { alias: { "@": webRoot } },
      // Library builds leave this to the host; a bare page has no process object.
      define: { "process.env.NODE_ENV": JSON.stringify("production") },
      build: {
        write: false,
        lib: { entry, formats: ["iife"], name: "pipeline" },
        minify: false,
      },
    });
    return (Array.isArray(out) ? out[0] : out).output[0].code;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Renders every vector into a bare page with no network; returns what survived or ran. */
async function renderInBarePage(browser, vectors) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const dialogs = [];
  page.on("dialog", (d) => {
    dialogs.push(d.message());
    void d.dismiss();
  });
  await context.route("**/*", (route) => route.abort());
  await page.setContent(
    '<!doctype html><html><body><main id="out"></main></body></html>',
  );
  await page.addScriptTag({ content: await bundlePipeline() });
  const result = await page.evaluate(async (vectors) => {
    const known = (h) => h === "bob" || h === "helper";
    const out = document.getElementById("out");
    for (const vector of vectors) {
      const section = document.createElement("section");
      section.innerHTML = window.renderMessageHtml(
        vector,
        (h) => h === "helper",
        () => "<img src=x onerror=window.__xss=1>",
        known,
      );
      out.append(section);
    }
    // Give failing loads and any surviving handler a chance to fire.
    for (const el of out.querySelectorAll("*")) {
      for (const type of [
        "mouseover",
        "focus",
        "click",
        "animationstart",
        "toggle",
      ]) {
        if (type === "click" && el.closest("a")) continue; // following a link would leave the page
        el.dispatchEvent(new Event(type, { bubbles: true }));
      }
    }
    await new Promise((r) => setTimeout(r, 500));
    const allowed = new Set([
      "class",
      "href",
      "title",
      "target",
      "rel",
      "style",
    ]);
    const bad = [];
    for (const el of out.querySelectorAll("*")) {
      for (const attr of el.attributes) {
        if (!allowed.has(attr.name)) bad.push(`${el.tagName} ${attr.name}`);
        if (/^\s*(javascript|vbscript|data):/i.test(attr.value))
          bad.push(`${el.tagName} ${attr.name}=${attr.value}`);
      }
      if (
        [
          "SCRIPT",
          "IFRAME",
          "OBJECT",
          "EMBED",
          "FORM",
          "BASE",
          "META",
          "LINK",
          "TEMPLATE",
        ].includes(el.tagName)
      )
        bad.push(el.tagName);
    }
    return { bad, sections: out.children.length, xss: window.__xss ?? null };
  }, vectors);
  await context.close();
  return { ...result, dialogs };
}

const messageText = (page) => page.locator(".timeline .message .message-text");

export default async function renderFlow({ browser }) {
  await step(
    `the pipeline renders ${XSS_VECTORS.length} injection vectors inert in a bare Chromium page`,
    async () => {
      const result = await renderInBarePage(browser, XSS_VECTORS);
      assert.equal(result.sections, XSS_VECTORS.length);
      assert.deepEqual(result.bad, []);
      assert.equal(result.xss, null, "no payload ran");
      assert.deepEqual(result.dialogs, []);
    },
  );

  const { a, b } = await twoUsers(browser);
  const general = (await conversationsOf(a.page)).find(
    (c) => c.kind === "channel",
  );
  assert.ok(general, "the new team has a channel");
  const dialogs = [];
  a.page.on("dialog", (d) => {
    dialogs.push(d.message());
    void d.dismiss();
  });
  const proxied = [];
  await a.context.route("**/api/image-proxy?**", (route) => {
    proxied.push(route.request().url());
    return route.fulfill({
      status: 502,
      contentType: "application/json",
      body: '{"error":"fetch_failed"}',
    });
  });
  await a.context.route("**/api/link-preview?**", (route) => {
    const url = new URL(route.request().url()).searchParams.get("url");
    const preview =
      url === "https://example.com"
        ? {
            host: "example.com",
            title: "Example Domain",
            description: "For examples.",
            siteName: "Example",
          }
        : null;
    return route.fulfill({
      status: 200,
      contentType: "application/json",
      body: JSON.stringify({ preview }),
    });
  });
  await a.page.goto(`${BASE}/c/${general.id}`);

  await step(
    "one message shows a table, strikethrough, a fence and a bare domain; raw HTML, a script link and an image do not work",
    async () => {
      const body =
        "| a | b |\n|---|---|\n| 1 | 2 |\n\n~~struck~~ example.com <b>raw</b> [bad](javascript:alert(1)) ![pic](https://img.example.com/p.png)\n\n```sh\necho hi\n```";
      const message = await postAs(b.page, general.id, body);
      const text = a.page.locator(
        `.message[data-message-id="${message.id}"] .message-text`,
      );
      await text.locator("table").waitFor();
      assert.equal(await text.locator("td").first().textContent(), "1");
      assert.equal(await text.locator("s").textContent(), "struck");
      assert.equal(
        await text.locator("pre code.language-sh").textContent(),
        "echo hi\n",
      );
      const link = text.locator('a[href="https://example.com"]');
      assert.equal(await link.getAttribute("target"), "_blank");
      assert.equal(await link.getAttribute("rel"), "noopener noreferrer");
      assert.match(await text.textContent(), /<b>raw<\/b>/);
      assert.equal(await text.locator("b").count(), 0);
      assert.equal(
        await text.locator("a", { hasText: "bad" }).count(),
        0,
        "the javascript link is not a link",
      );
      assert.equal(
        await text.locator("img[src]").count(),
        0,
        "a Markdown image shows nothing",
      );
      const preview = a.page.locator(
        `.message[data-message-id="${message.id}"] .link-preview`,
      );
      await preview.waitFor();
      assert.equal(
        await preview.locator(".link-preview-title").textContent(),
        "Example Domain",
      );
      assert.equal(await preview.getAttribute("rel"), "noopener noreferrer");
    },
  );

  await step(
    "mentions are marked, @everyone as a broadcast, and a task chip routes inside the app",
    async () => {
      const message = await postAs(
        b.page,
        general.id,
        `hi @${a.handle}님, @everyone: see task_abcdefghijkl`,
      );
      const text = a.page.locator(
        `.message[data-message-id="${message.id}"] .message-text`,
      );
      await text.locator(".mention.everyone").waitFor();
      assert.equal(
        await text.locator("span.mention:not(.everyone)").textContent(),
        `@${a.handle}`,
      );
      assert.match(await text.textContent(), new RegExp(`@${a.handle}님`));
      const chip = text.locator("a.idchip.task");
      assert.equal(await chip.textContent(), "◇ task card");
      await a.page.evaluate(() => (window.__sameDocument = true));
      await chip.click();
      await a.page.waitForURL(/\/board\?task=task_abcdefghijkl$/);
      assert.equal(
        await a.page.evaluate(() => window.__sameDocument),
        true,
        "no full page load",
      );
      await a.page.goto(`${BASE}/c/${general.id}`);
    },
  );

  await step(
    `${XSS_VECTORS.length} injection vectors render inert`,
    async () => {
      // A window tall enough that the timeline draws every vector at once, not just the visible ones.
      await a.page.setViewportSize({ width: 1280, height: 20000 });
      const ids = [];
      for (const vector of XSS_VECTORS)
        ids.push((await postAs(b.page, general.id, vector)).id);
      await a.page
        .locator(`.message[data-message-id="${ids.at(-1)}"]`)
        .waitFor();
      await a.page.waitForTimeout(500); // let failing images fire whatever handlers survived
      for (const el of await messageText(a.page).all())
        await el.hover({ force: true, timeout: 2000 }).catch(() => {});
      const inspect = (pending) =>
        a.page.evaluate((ids) => {
          const bad = [];
          const allowed = new Set([
            "class",
            "href",
            "title",
            "target",
            "rel",
            "style",
          ]);
          const drawn = [];
          for (const id of ids) {
            const row = document.querySelector(
              `.message[data-message-id="${id}"]`,
            );
            if (!row) continue;
            drawn.push(id);
            for (const el of row.querySelectorAll(".message-body *")) {
              for (const attr of el.attributes) {
                if (/^on/i.test(attr.name))
                  bad.push(`${el.tagName} ${attr.name}`);
                if (/^\s*(javascript|vbscript|data):/i.test(attr.value))
                  bad.push(`${el.tagName} ${attr.name}=${attr.value}`);
                if (el.closest(".message-text") && !allowed.has(attr.name))
                  bad.push(`${el.tagName} ${attr.name}`);
              }
              if (
                [
                  "SCRIPT",
                  "IFRAME",
                  "OBJECT",
                  "EMBED",
                  "FORM",
                  "BASE",
                  "META",
                  "LINK",
                  "TEMPLATE",
                ].includes(el.tagName)
              )
                bad.push(el.tagName);
            }
          }
          return { bad, drawn, xss: window.__xss ?? null };
        }, pending);
      // The timeline draws only what is near the view: walk up through it until every vector was seen.
      const found = { bad: [], drawn: 0, xss: null };
      let pending = ids;
      // At the top the older page loads; a busy machine may take a while to answer it, so the walk waits
      // there instead of giving up after a fixed number of steps.
      for (let i = 0; i < 160 && pending.length > 0; i += 1) {
        const seen = await inspect(pending);
        found.bad.push(...seen.bad);
        found.xss ??= seen.xss;
        found.drawn += seen.drawn.length;
        pending = pending.filter((id) => !seen.drawn.includes(id));
        const atTop = await a.page
          .locator(".timeline-scroll")
          .first()
          .evaluate((el) => {
            el.scrollTop = Math.max(0, el.scrollTop - el.clientHeight / 2);
            el.dispatchEvent(new Event("scroll"));
            return el.scrollTop === 0;
          });
        await a.page.waitForTimeout(atTop ? 500 : 150);
      }
      // A vector the walk stepped over (rows move as older pages arrive) is opened at itself, as a link
      // to the message would open it.
      for (const id of [...pending]) {
        await a.page.goto(`${BASE}/c/${general.id}?m=${id}`);
        await a.page
          .locator(`.message[data-message-id="${id}"]`)
          .waitFor({ timeout: 15_000 })
          .catch(() => {});
        const seen = await inspect([id]);
        found.bad.push(...seen.bad);
        found.xss ??= seen.xss;
        found.drawn += seen.drawn.length;
        pending = pending.filter((p) => !seen.drawn.includes(p));
      }
      assert.equal(
        found.drawn,
        XSS_VECTORS.length,
        `every vector was drawn and checked; not drawn: ${JSON.stringify(pending.map((id) => XSS_VECTORS[ids.indexOf(id)]))}`,
      );
      assert.deepEqual(found.bad, []);
      assert.equal(found.xss, null, "no payload ran");
      assert.deepEqual(dialogs, []);
      assert.ok(
        proxied.every((u) =>
          new URL(u).searchParams
            .get("url")
            .startsWith("https://img.example.com/"),
        ),
        "only valid card URLs reached the proxy",
      );
      await a.page.setViewportSize({ width: 1280, height: 800 });
      // Back to the channel's newest messages: a jump above left the list on a window around one vector.
      await a.page.goto(`${BASE}/c/${general.id}`);
      // Back at the newest message, so the next steps see their messages arrive in view.
      await a.page
        .locator(".timeline-scroll")
        .first()
        .evaluate((el) => {
          el.scrollTop = el.scrollHeight;
          el.dispatchEvent(new Event("scroll"));
        });
    },
  );

  await step(
    "an image-cards block with 10 valid cards shows 8, each unavailable through the proxy",
    async () => {
      const cards = Array.from({ length: 10 }, (_, i) => ({
        url: `https://img.example.com/${i}.png`,
        title: `Card ${i}`,
      }));
      const message = await postAs(
        b.page,
        general.id,
        `cards:\n\`\`\`image-cards\n${JSON.stringify(cards)}\n\`\`\``,
      );
      const strip = a.page.locator(
        `.message[data-message-id="${message.id}"] .image-card-strip`,
      );
      await strip.waitFor();
      assert.equal(await strip.locator(".image-card").count(), 8);
      // Card pictures load lazily: each one is tried once it scrolls into view.
      for (const card of await strip.locator(".image-card").all()) {
        await card.scrollIntoViewIfNeeded();
        await card.locator(".image-card-missing").waitFor();
      }
      assert.equal(await strip.getByText("Image unavailable").count(), 8);
      assert.equal(
        await strip.locator(".image-card").first().getAttribute("rel"),
        "noopener noreferrer",
      );
    },
  );

  const upload = (name, type, base64) =>
    b.page.evaluate(
      async ({ name, type, base64 }) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const form = new FormData();
        form.append("file", new File([bytes], name, { type }));
        const r = await fetch("/api/uploads", {
          method: "POST",
          body: form,
          credentials: "include",
        });
        if (!r.ok) throw new Error(`upload ${r.status}`);
        return r.json();
      },
      { name, type, base64 },
    );
  const header = a.page.locator(".file-viewer-details");

  await step(
    "two images page in the viewer, stopping at the end, and Escape closes it",
    async () => {
      const first = await upload("first.png", "image/png", PNG_1PX);
      const second = await upload("second.png", "image/png", PNG_1PX);
      const message = await postAs(b.page, general.id, "pictures", {
        attachments: [{ key: first.key }, { key: second.key }],
      });
      const thumbs = a.page.locator(
        `.message[data-message-id="${message.id}"] .attachment-thumb`,
      );
      await thumbs.first().waitFor();
      assert.equal(await thumbs.count(), 2);
      await thumbs.first().click();
      await header.filter({ hasText: "1 of 2" }).waitFor();
      await a.page.keyboard.press("ArrowRight");
      await header.filter({ hasText: "2 of 2" }).waitFor();
      await a.page.keyboard.press("ArrowRight");
      assert.match(await header.textContent(), /2 of 2/);
      assert.equal(
        await a.page.locator(".file-viewer-name").textContent(),
        "second.png",
      );
      await a.page.keyboard.press("Escape");
      await a.page.locator(".file-viewer").waitFor({ state: "detached" });
    },
  );

  await step(
    "a text file previews in the viewer and a binary offers the download",
    async () => {
      const txt = await upload(
        "notes.txt",
        "text/plain",
        Buffer.from("first line\n<b>not bold</b>\n").toString("base64"),
      );
      const bin = await upload(
        "blob.bin",
        "application/octet-stream",
        Buffer.from([0, 1, 2, 3, 255]).toString("base64"),
      );
      const message = await postAs(b.page, general.id, "files", {
        attachments: [{ key: txt.key }, { key: bin.key }],
      });
      const cards = a.page.locator(
        `.message[data-message-id="${message.id}"] .attachment-card`,
      );
      await cards.first().waitFor();
      assert.match(await cards.first().textContent(), /notes\.txt.*TXT · 27 B/);
      await cards.first().click();
      const pre = a.page.locator(".viewer-text");
      await pre.waitFor();
      assert.equal(await pre.textContent(), "first line\n<b>not bold</b>\n");
      await a.page.keyboard.press("ArrowRight");
      await a.page.getByText("Preview not available").waitFor();
      assert.equal(
        await a.page
          .locator(".viewer-unavailable a[download]")
          .getAttribute("download"),
        "blob.bin",
      );
      await a.page.keyboard.press("Escape");
    },
  );

  await step("no script ran anywhere in the flow", async () => {
    assert.deepEqual(dialogs, []);
    assert.equal(await a.page.evaluate(() => window.__xss ?? null), null);
  });
}
