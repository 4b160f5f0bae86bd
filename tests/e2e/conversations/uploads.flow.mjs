// Files the way people expect: a pasted screenshot, several files dropped at once with their progress, an
// upload cancelled halfway, a failed one retried, a file over the server's limit refused before any of it is
// sent, and emoji shortcodes shown and completed. The composer with chips in every state is checked with
// axe light and English, and dark, Arabic and 800 px wide.
import assert from 'node:assert/strict';
import { apiAs, axeCheck, BASE, conversationsOf, postAs, step, twoUsers } from './harness.mjs';

// Regions of the frame around the conversation are checked by their own suites.
const AXE_OUTSIDE = ['.sidebar', '.search-box', '.conv-header'];
const UPLOADS = '**/api/uploads';

const composer = (page) => page.locator('.conv-composer');
const box = (page) => composer(page).locator('.composer-input');
const chip = (page, name) => composer(page).locator('.attachment-chip', { hasText: name });

/** Holds every upload request until released, so a chip stays "uploading" for as long as a step needs. */
async function holdUploads(page) {
  const held = [];
  let release = null;
  const handler = (route) => {
    if (release) return release(route);
    held.push(route);
  };
  await page.route(UPLOADS, handler);
  return {
    held,
    /** Lets the held requests (and every later one) go on, or answers them with `respond`. */
    async release(respond = (route) => route.continue()) {
      release = (route) => respond(route).catch(() => {});
      for (const route of held.splice(0)) await release(route);
    },
    stop: () => page.unroute(UPLOADS, handler),
  };
}

/** Fires a file drag over `selector` with files made in the page: enter only, or enter, over and drop. */
function dragFiles(page, selector, files, { drop = true } = {}) {
  return page.evaluate(
    ({ selector, files, drop }) => {
      const dt = new DataTransfer();
      for (const f of files) {
        const body = f.size === undefined ? [f.text] : [new Uint8Array(f.size)];
        dt.items.add(new File(body, f.name, { type: f.type ?? 'text/plain' }));
      }
      const target = document.querySelector(selector);
      const types = drop ? ['dragenter', 'dragover', 'drop'] : ['dragenter', 'dragover'];
      for (const type of types) {
        target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
      }
    },
    { selector, files, drop },
  );
}

/** Counts upload requests the page sends from now on. */
function countUploads(page) {
  const seen = { count: 0 };
  page.on('request', (r) => {
    if (r.url().endsWith('/api/uploads')) seen.count += 1;
  });
  return seen;
}

/** Puts a chip in each state into the composer: done, failed (with Retry) and uploading (held). */
async function chipsInEveryState(page) {
  await page.setInputFiles('.conv-composer input[type=file]', {
    name: 'done.txt',
    mimeType: 'text/plain',
    buffer: Buffer.from('done'),
  });
  await chip(page, 'done.txt').and(page.locator('[data-status=done]')).waitFor();
  const failing = async (route) => route.fulfill({ status: 500, body: '{"error":"internal"}' });
  await page.route(UPLOADS, failing);
  await page.setInputFiles('.conv-composer input[type=file]', {
    name: 'failed.txt',
    mimeType: 'text/plain',
    buffer: Buffer.from('failed'),
  });
  await chip(page, 'failed.txt').and(page.locator('[data-status=failed]')).waitFor();
  await page.unroute(UPLOADS, failing);
  const hold = await holdUploads(page);
  await page.setInputFiles('.conv-composer input[type=file]', {
    name: 'uploading.txt',
    mimeType: 'text/plain',
    buffer: Buffer.from('uploading'),
  });
  await composer(page).getByRole('progressbar', { name: /uploading\.txt/ }).waitFor();
  return hold;
}

export default async function uploadsFlow({ browser }) {
  const { a } = await twoUsers(browser);
  const general = (await conversationsOf(a.page)).find((c) => c.kind === 'channel');
  const channelUrl = `${BASE}/c/${general.id}`;
  const page = a.page;
  await page.goto(channelUrl);
  await box(page).waitFor();

  await step('a pasted image is attached under a pasted-image name and shows in the timeline once sent', async () => {
    await box(page).evaluate(async (el) => {
      const canvas = document.createElement('canvas');
      canvas.width = 24;
      canvas.height = 16;
      const g = canvas.getContext('2d');
      g.fillStyle = '#c0392b';
      g.fillRect(0, 0, 24, 16);
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
      const dt = new DataTransfer();
      dt.items.add(new File([blob], 'image.png', { type: 'image/png' }));
      el.focus();
      el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
    });
    const pasted = composer(page).locator('.attachment-chip[data-status=done]');
    await pasted.waitFor();
    assert.match(await pasted.innerText(), /^Pasted image \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.png$/);
    assert.equal(await box(page).inputValue(), '', 'a file paste leaves the text alone');
    await box(page).fill('here is the screenshot');
    await box(page).press('Enter');
    const message = page.locator('.timeline .message', { hasText: 'here is the screenshot' });
    await message.locator('img.attachment-thumb, .attachment-thumb img').first().waitFor();
    assert.equal(await composer(page).locator('.attachment-chip').count(), 0);
  });

  await step('two files dropped on the conversation show a drop target, then upload with progress that ends', async () => {
    const hold = await holdUploads(page);
    await dragFiles(page, '.conv-body__timeline', [{ name: 'one.txt', text: 'one' }], { drop: false });
    await page.locator('.conv-body .file-drop-overlay').waitFor();
    await dragFiles(page, '.conv-body__timeline', [
      { name: 'alpha.txt', text: 'alpha' },
      { name: 'beta.txt', text: 'beta' },
    ]);
    await page.locator('.file-drop-overlay').waitFor({ state: 'detached' });
    for (const name of ['alpha.txt', 'beta.txt']) {
      const bar = composer(page).getByRole('progressbar', { name: new RegExp(name.replace('.', '\\.')) });
      await bar.waitFor();
      assert.ok((await bar.getAttribute('value')) !== null);
    }
    // Sending waits while they upload, and says so.
    await box(page).fill('two files');
    assert.equal(await composer(page).locator('.composer-send').isDisabled(), true);
    await composer(page).getByRole('status').getByText(/finish uploading/).waitFor();
    await hold.release();
    await hold.stop();
    for (const name of ['alpha.txt', 'beta.txt']) await chip(page, name).and(page.locator('[data-status=done]')).waitFor();
    assert.equal(await composer(page).getByRole('progressbar').count(), 0);
    await box(page).press('Enter');
    const message = page.locator('.timeline .message', { hasText: 'two files' });
    await message.locator('.attachment-name', { hasText: 'alpha.txt' }).waitFor();
    await message.locator('.attachment-name', { hasText: 'beta.txt' }).waitFor();
  });

  await step('a file dropped on the thread is attached to the reply', async () => {
    const root = await postAs(page, general.id, 'thread for a file');
    await page.locator(`.message[data-message-id="${root.id}"]`).hover();
    await page.locator(`.message[data-message-id="${root.id}"]`).getByRole('button', { name: /reply in thread/i }).click();
    await page.locator('.thread-panel .composer-input').waitFor();
    await dragFiles(page, '.thread-panel', [{ name: 'reply.txt', text: 'reply' }]);
    await page.locator('.thread-panel .attachment-chip[data-status=done]', { hasText: 'reply.txt' }).waitFor();
    assert.equal(await chip(page, 'reply.txt').count(), 0, 'not attached to the channel composer');
    await page.locator('.thread-panel').getByRole('button', { name: /close thread/i }).click();
  });

  await step('cancelling an upload halfway aborts its request and removes the chip', async () => {
    const hold = await holdUploads(page);
    const aborted = page.waitForEvent('requestfailed', (r) => r.url().endsWith('/api/uploads'));
    await page.setInputFiles('.conv-composer input[type=file]', {
      name: 'slow.bin',
      mimeType: 'application/octet-stream',
      buffer: Buffer.alloc(256 * 1024, 7),
    });
    await composer(page).getByRole('progressbar', { name: /slow\.bin/ }).waitFor();
    assert.equal(hold.held.length, 1);
    await composer(page).getByRole('button', { name: /cancel uploading slow\.bin/i }).click();
    await chip(page, 'slow.bin').waitFor({ state: 'detached' });
    assert.match((await aborted).failure()?.errorText ?? '', /ABORTED/i);
    // The aborted request can no longer be let through: nothing of it reaches the server.
    await hold.release();
    await hold.stop();
    const files = (await apiAs(page, 'GET', '/files')).body.files ?? [];
    assert.equal(files.some((f) => f.name === 'slow.bin'), false);
  });

  await step('a failed upload stays with Retry, and Retry finishes it', async () => {
    const failing = async (route) => route.fulfill({ status: 500, body: '{"error":"internal"}' });
    await page.route(UPLOADS, failing);
    await page.setInputFiles('.conv-composer input[type=file]', {
      name: 'flaky.txt',
      mimeType: 'text/plain',
      buffer: Buffer.from('flaky'),
    });
    await chip(page, 'flaky.txt').and(page.locator('[data-status=failed]')).waitFor();
    await box(page).fill('with flaky');
    assert.equal(await composer(page).locator('.composer-send').isDisabled(), true);
    await composer(page).getByRole('status').getByText(/failed to upload/).waitFor();
    await page.unroute(UPLOADS, failing);
    await composer(page).getByRole('button', { name: /retry uploading flaky\.txt/i }).click();
    await chip(page, 'flaky.txt').and(page.locator('[data-status=done]')).waitFor();
    assert.equal(await composer(page).locator('.composer-send').isDisabled(), false);
    await composer(page).getByRole('button', { name: /remove attachment flaky\.txt/i }).click();
    await box(page).fill('');
  });

  await step('a file over the upload limit is refused at once, naming the limit, and nothing is sent', async () => {
    const config = (await apiAs(page, 'GET', '/auth/config')).body;
    assert.ok(config.uploadLimitBytes > 0);
    const uploads = countUploads(page);
    await dragFiles(page, '.conv-body__timeline', [{ name: 'huge.bin', size: config.uploadLimitBytes + 1 }]);
    const alert = composer(page).getByRole('alert');
    await alert.waitFor();
    const limitText = `${Math.round(config.uploadLimitBytes / 1024 / 1024)} MB`;
    assert.match(await alert.innerText(), new RegExp(`huge\\.bin.*${limitText}`));
    assert.equal(await chip(page, 'huge.bin').count(), 0);
    assert.equal(uploads.count, 0);
  });

  await step(':rocket: in a message shows as the emoji while the stored text keeps the shortcode', async () => {
    await postAs(page, general.id, 'launch :rocket: and `:rocket:`');
    const message = page.locator('.timeline .message', { hasText: 'launch 🚀' });
    await message.waitFor();
    assert.equal(await message.locator('code').innerText(), ':rocket:');
  });

  await step('typing ":ta" offers emoji; Tab completes, arrows move, Escape closes', async () => {
    await box(page).fill('');
    await box(page).pressSequentially('yay :ta');
    const menu = page.getByRole('listbox', { name: 'Emoji suggestions' });
    await menu.waitFor();
    const names = (await menu.getByRole('option').allInnerTexts()).map((t) => t.match(/:([a-z0-9_+-]+):/)[1]);
    assert.ok(names.length > 1 && names.every((n) => n.startsWith('ta')), names.join(','));
    await page.keyboard.press('Tab');
    assert.equal(await box(page).inputValue(), `yay :${names[0]}: `);
    await box(page).pressSequentially(':ta');
    await menu.waitFor();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    assert.equal(await box(page).inputValue(), `yay :${names[0]}: :${names[1]}: `);
    await box(page).pressSequentially(':ta');
    await menu.waitFor();
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    assert.equal(await box(page).inputValue(), `yay :${names[0]}: :${names[1]}: :ta`);
    await box(page).fill('');
  });

  await step('the composer with chips uploading, failed and done passes axe (light, English, wide)', async () => {
    const hold = await chipsInEveryState(page);
    await axeCheck(page, { exclude: AXE_OUTSIDE });
    await hold.release((route) => route.abort());
    await hold.stop();
  });

  await step('the same in dark, Arabic and 800 px wide', async () => {
    const context = await browser.newContext({ viewport: { width: 800, height: 700 } });
    await context.addCookies(await a.context.cookies());
    await context.addInitScript(() => {
      localStorage.setItem('bw:theme', 'dark');
      localStorage.setItem('bw:language', 'ar');
      localStorage.setItem('bw:language:dirty', '1');
    });
    const narrow = await context.newPage();
    try {
      await narrow.goto(channelUrl);
      await box(narrow).waitFor();
      assert.equal(await narrow.evaluate(() => document.documentElement.dir), 'rtl');
      const hold = await chipsInEveryState(narrow);
      await axeCheck(narrow, { exclude: AXE_OUTSIDE });
      await hold.release((route) => route.abort());
      await hold.stop();
    } finally {
      await context.close();
    }
  });
}
