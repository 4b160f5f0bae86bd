// The composer: formatting keys, mention suggestions, drafts across reloads, and a failed send kept as
// "not sent" that a retry stores once.
import assert from 'node:assert/strict';
import { apiAs, axeCheck, conversationsOf, step, twoUsers, BASE } from './harness.mjs';

// Regions of the frame around the conversation are checked by their own suites.
const AXE_OUTSIDE = ['.sidebar', '.search-box', '.conv-header'];

const box = (page) => page.locator('.conv-composer .composer-input, .composer .composer-input').first();

async function messagesWith(page, conversationId, body) {
  const answer = await apiAs(page, 'GET', `/conversations/${conversationId}/messages?limit=100`);
  return answer.body.messages.filter((m) => m.bodyMd === body);
}

export default async function composerFlow({ browser }) {
  const { a, b } = await twoUsers(browser);
  const general = (await conversationsOf(a.page)).find((c) => c.kind === 'channel');
  const channelUrl = `${BASE}/c/${general.id}`;
  await a.page.goto(channelUrl);
  await box(a.page).waitFor();

  await step('Ctrl+B with nothing selected gives **text** with "text" selected', async () => {
    await box(a.page).click();
    await a.page.keyboard.press('Control+B');
    assert.equal(await box(a.page).inputValue(), '**text**');
    const selected = await box(a.page).evaluate((el) => el.value.slice(el.selectionStart, el.selectionEnd));
    assert.equal(selected, 'text');
  });

  await step('Ctrl+K inside the composer inserts a link and keeps the focus there', async () => {
    await box(a.page).fill('');
    await a.page.keyboard.press('Control+K');
    assert.equal(await box(a.page).inputValue(), '[text](url)');
    assert.ok(await box(a.page).evaluate((el) => document.activeElement === el));
  });

  await step('an "@" and three letters of a handle, then Tab, give the handle and a space', async () => {
    await box(a.page).fill('');
    await box(a.page).pressSequentially(`hi @${b.handle.slice(0, 3)}`);
    await a.page.getByRole('listbox', { name: 'Mention suggestions' }).waitFor();
    await a.page.keyboard.press('Tab');
    assert.equal(await box(a.page).inputValue(), `hi @${b.handle} `);
  });

  await step('a draft survives a reload and is cleared by sending', async () => {
    await box(a.page).fill('');
    await box(a.page).pressSequentially('draft to keep');
    await a.page.reload();
    await box(a.page).waitFor();
    assert.equal(await box(a.page).inputValue(), 'draft to keep');
    await box(a.page).press('Enter');
    await a.page.locator('.timeline .message', { hasText: 'draft to keep' }).first().waitFor();
    assert.equal(await box(a.page).inputValue(), '');
    await a.page.reload();
    await box(a.page).waitFor();
    assert.equal(await box(a.page).inputValue(), '');
  });

  await step(
    'a send answered by a 500 stays as "not sent" without holding the composer, and its retry leaves exactly one message',
    async () => {
      const text = `retry ${Date.now()}`;
      let failed = false;
      await a.page.route('**/api/conversations/*/messages', async (route) => {
        if (route.request().method() !== 'POST' || failed) return route.continue();
        failed = true;
        // Refused before it reaches the server: had the server stored it, its realtime copy would take
        // the row's place and the message would rightly show as sent.
        await route.fulfill({
          status: 500,
          contentType: 'application/json',
          body: '{"error":"internal"}',
        });
      });
      await box(a.page).fill(text);
      await box(a.page).press('Enter');
      const row = a.page.locator('.timeline .message', { hasText: text });
      await row.getByText('Not sent').waitFor();
      assert.equal(await box(a.page).inputValue(), '', 'the text moved into the timeline');
      // The composer is free: another message goes out while the failed one waits.
      const after = `after ${Date.now()}`;
      await box(a.page).fill(after);
      await box(a.page).press('Enter');
      await a.page.locator('.timeline .message', { hasText: after }).first().waitFor();
      await row.getByRole('button', { name: 'Retry' }).click();
      // Stored: the row now carries the server's id instead of the placeholder's.
      await a.page
        .locator('.timeline .message:not([data-message-id^="tmp_"])', { hasText: text })
        .waitFor();
      await a.page.unroute('**/api/conversations/*/messages');
      assert.equal((await messagesWith(a.page, general.id, text)).length, 1);
      await a.page.reload();
      await a.page.locator('.timeline .message', { hasText: text }).waitFor();
      assert.equal(await a.page.locator('.timeline .message', { hasText: text }).count(), 1);
    },
  );

  await step('a message that could not be sent is discarded on request', async () => {
    const text = `discard ${Date.now()}`;
    await a.page.route('**/api/conversations/*/messages', (route) =>
      route.request().method() === 'POST'
        ? route.fulfill({ status: 500, contentType: 'application/json', body: '{"error":"internal"}' })
        : route.continue(),
    );
    await box(a.page).fill(text);
    await box(a.page).press('Enter');
    const row = a.page.locator('.timeline .message', { hasText: text });
    await row.getByRole('button', { name: 'Discard' }).click();
    await row.waitFor({ state: 'detached' });
    await a.page.unroute('**/api/conversations/*/messages');
    assert.equal((await messagesWith(a.page, general.id, text)).length, 0);
  });

  await step('the composer passes the accessibility check and sends with the keyboard alone', async () => {
    await axeCheck(a.page, { exclude: AXE_OUTSIDE });
    await box(a.page).focus();
    await a.page.keyboard.type('typed only');
    await a.page.keyboard.press('Enter');
    await a.page.locator('.timeline .message', { hasText: 'typed only' }).first().waitFor();
  });

  await a.context.close();
  await b.context.close();
}
