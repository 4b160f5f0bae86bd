// Sign-in, sign-up, the frame and a conversation in Arabic, Japanese, Hindi and Thai: each screen is
// saved as a picture to look at, and what a picture would show as wrong is checked where it is cheap: the
// document's language and direction, text that sticks out of its box because a translation runs longer
// than the English it replaced, and in a right-to-left page the sidebar's side and handle, names and
// English lines that keep their own direction, and a panel that opens toward the page, not off it.
import assert from "node:assert/strict";
import {
  apiAs,
  BASE,
  conversationsOf,
  postAs,
  shot,
  step,
} from "./harness.mjs";

const LANGUAGES = [
  {
    code: "ar",
    dir: "rtl",
    person: "سارة المنصوري",
    team: "فريق النجمة",
    messages: [
      "مرحبًا بالجميع! سننشر الإصدار الجديد يوم الخميس.",
      "هل راجعت **التقرير** في Brindlow؟ الرابط: https://example.test/report",
      "قائمة المهام:\n- مراجعة التصميم\n- تحديث `config.json`\n- إرسال الملاحظات",
      "Release notes are ready!",
    ],
  },
  {
    code: "ja",
    dir: "ltr",
    person: "山田 花子",
    team: "星チーム",
    messages: [
      "チームの皆さん、こんにちは。木曜日に新しいバージョンを公開します。",
      "**レポート**は確認しましたか？リンク：https://example.test/report",
      "やること：\n- デザインの確認\n- `config.json` の更新\n- フィードバックの送信",
    ],
  },
  {
    code: "hi",
    dir: "ltr",
    person: "प्रिया शर्मा",
    team: "तारा टीम",
    messages: [
      "नमस्ते टीम! हम गुरुवार को नया संस्करण जारी करेंगे।",
      "क्या आपने **रिपोर्ट** देखी? लिंक: https://example.test/report",
      "काम की सूची:\n- डिज़ाइन की समीक्षा\n- `config.json` अपडेट करना\n- प्रतिक्रिया भेजना",
    ],
  },
  {
    code: "th",
    dir: "ltr",
    person: "สมหญิง ใจดี",
    team: "ทีมดวงดาว",
    messages: [
      "สวัสดีทุกคน เราจะเผยแพร่เวอร์ชันใหม่ในวันพฤหัสบดี",
      "ตรวจดู **รายงาน** แล้วหรือยัง ลิงก์: https://example.test/report",
      "สิ่งที่ต้องทำ:\n- ตรวจทานการออกแบบ\n- อัปเดต `config.json`\n- ส่งความคิดเห็น",
    ],
  },
];

/**
 * Visible text nodes whose words reach past the box that holds them. Boxes that cut their text on
 * purpose (an ellipsis) are left out; the rest should wrap or grow, never push words outside or under
 * their neighbours.
 */
async function overflowingTexts(page) {
  return page.evaluate(() => {
    const faults = [];
    const walker = document.createTreeWalker(
      document.body,
      NodeFilter.SHOW_TEXT,
    );
    const range = document.createRange();
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      if (!text) continue;
      let box = node.parentElement;
      while (
        box &&
        ["inline", "contents"].includes(getComputedStyle(box).display)
      )
        box = box.parentElement;
      if (
        !box ||
        !box.checkVisibility({
          visibilityProperty: true,
          opacityProperty: true,
        })
      )
        continue;
      if (getComputedStyle(box).textOverflow === "ellipsis") continue;
      range.selectNodeContents(node);
      const words = range.getBoundingClientRect();
      const edges = box.getBoundingClientRect();
      // A screen-reader-only label is a one-pixel box on purpose.
      if (words.width === 0 || edges.width <= 1 || edges.height <= 1) continue;
      if (words.left < edges.left - 1 || words.right > edges.right + 1)
        faults.push(
          `"${text.slice(0, 40)}" in <${box.tagName.toLowerCase()} class="${box.className}">`,
        );
    }
    return faults;
  });
}

/** Whether the first character of the element's text is drawn left of its last one. */
async function readsLeftToRight(locator) {
  return locator.evaluate((element) => {
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    const nodes = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode())
      if (node.textContent) nodes.push(node);
    const range = document.createRange();
    const left = (node, i) => {
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      return range.getBoundingClientRect().left;
    };
    const last = nodes[nodes.length - 1];
    return left(nodes[0], 0) < left(last, last.textContent.length - 1);
  });
}

async function expectDocument(page, { code, dir }) {
  const doc = await page.evaluate(() => ({
    lang: document.documentElement.lang,
    dir: document.documentElement.dir,
  }));
  assert.deepEqual(doc, { lang: code, dir });
}

async function expectNoOverflow(page) {
  assert.deepEqual(await overflowingTexts(page), []);
}

export default async function languagesFlow({ browser }) {
  for (const language of LANGUAGES) {
    const { code } = language;
    // The browser's own language picks the locale, as it does for someone who never opened the picker.
    const context = await browser.newContext({
      locale: code,
      viewport: { width: 1280, height: 800 },
    });
    const page = await context.newPage();
    page.setDefaultTimeout(10_000);
    try {
      await step(
        `${code}: sign-in and sign-up carry the language and direction and keep their texts in their boxes`,
        async () => {
          const check = async (name) => {
            await page.evaluate(() => document.fonts.ready);
            await expectDocument(page, language);
            await shot(page, `lang-${code}-${name}`);
            await expectNoOverflow(page);
          };
          await page.goto(`${BASE}/login`);
          await page.locator('input[type="password"]').waitFor();
          await check("sign-in");
          // Sign-up names the team first, then asks for the account.
          await page.goto(`${BASE}/signup`);
          await page.locator("form input").first().fill(language.team);
          await check("sign-up-team");
          await page.locator('form button[type="submit"]').click();
          await page.locator('input[type="password"]').waitFor();
          await check("sign-up-account");
        },
      );

      const tag = `${Date.now().toString(36)}${code.replace("-", "")}`;
      await step(
        `${code}: the frame keeps its texts in their boxes, the sidebar on the reading side`,
        async () => {
          const signup = await apiAs(page, "POST", "/auth/signup", {
            name: language.person,
            handle: `lang${tag}`,
            email: `lang-${tag}@example.test`,
            password: "correct horse 1",
            workspaceName: language.team,
          });
          assert.ok(
            signup.status < 300,
            `sign-up: ${signup.status} ${JSON.stringify(signup.body)}`,
          );
          await page.goto(`${BASE}/`);
          await page.locator(".sidebar__title").waitFor();
          await page.evaluate(() => document.fonts.ready);
          await expectDocument(page, language);
          await shot(page, `lang-${code}-frame`);

          const sidebar = await page.locator(".sidebar-pane").boundingBox();
          const main = await page.locator(".main").boundingBox();
          if (language.dir === "rtl")
            assert.ok(
              sidebar.x > main.x,
              "the sidebar sits right of the main area",
            );
          else
            assert.ok(
              sidebar.x < main.x,
              "the sidebar sits left of the main area",
            );
          await expectNoOverflow(page);
        },
      );

      if (language.dir === "rtl") {
        await step(
          `${code}: the sidebar's handle is on its inner edge and dragging it toward the middle widens it`,
          async () => {
            const pane = page.locator(".sidebar-pane");
            const handle = page.locator(".sidebar-handle");
            const before = await pane.boundingBox();
            const grip = await handle.boundingBox();
            assert.ok(
              Math.abs(grip.x + grip.width / 2 - before.x) <= 4,
              "the handle sits on the left edge",
            );
            const y = grip.y + grip.height / 2;
            await page.mouse.move(grip.x + grip.width / 2, y);
            await page.mouse.down();
            await page.mouse.move(grip.x + grip.width / 2 - 40, y, {
              steps: 4,
            });
            await page.mouse.up();
            const after = await pane.boundingBox();
            assert.ok(
              after.width > before.width + 20,
              `width ${before.width} → ${after.width}`,
            );
            await page.locator(".sidebar-handle").dblclick();
          },
        );
      }

      await step(
        `${code}: a conversation in the language keeps its messages in their boxes`,
        async () => {
          const channel = (await conversationsOf(page)).find(
            (c) => c.kind === "channel",
          );
          assert.ok(channel, "the new team has a channel");
          for (const body of language.messages)
            await postAs(page, channel.id, body);
          await page.goto(`${BASE}/c/${encodeURIComponent(channel.id)}`);
          await page.getByText(language.messages[0]).waitFor();
          await page.evaluate(() => document.fonts.ready);
          await expectDocument(page, language);
          await shot(page, `lang-${code}-conversation`);
          await expectNoOverflow(page);
        },
      );

      if (language.dir === "rtl") {
        await step(
          `${code}: names and English lines keep their own direction, the bell's panel stays on screen`,
          async () => {
            assert.ok(
              await readsLeftToRight(page.locator("#conv-title")),
              '"#general" starts with its "#"',
            );
            const english = page.locator(".message-text p", {
              hasText: "Release notes are ready!",
            });
            assert.ok(
              await readsLeftToRight(english),
              'the English line ends with its "!"',
            );
            const handle = page
              .locator(".message-header span", { hasText: `@lang${tag}` })
              .first();
            assert.ok(
              await readsLeftToRight(handle),
              'the author\'s "@handle" starts with its "@"',
            );
            await page.locator(".bell__button").click();
            const panel = await page.locator(".bell__panel").boundingBox();
            assert.ok(
              panel.x >= 0 && panel.x + panel.width <= 1280,
              `panel at ${panel.x}..${panel.x + panel.width}`,
            );
            await shot(page, `lang-${code}-notifications`);
          },
        );
      }
    } finally {
      await context.close();
    }
  }
}
