// Moderation in the demo team: Ben reports Chloe's message and Ada removes it from the report queue, live on
// both of their screens; Ben, not an admin, sees only that the queue is for admins; Ben blocks Chloe from her
// profile (her messages collapse, her mention of him rings no bell) and unblocking in settings restores it.
import assert from 'node:assert/strict';
import { apiAs, axeCheck, BASE, conversationsOf, postAs, shot, step } from '../conversations/harness.mjs';
import { signIn } from '../work/demo.mjs';

const row = (page, id) => page.locator(`.message[data-message-id="${id}"]`);
const mentionsOf = async (page, messageId) =>
  (await apiAs(page, 'GET', '/notifications?limit=100')).body.notifications.filter((n) => n.messageId === messageId);

export default async function moderationFlow({ browser }) {
  const ada = await signIn(browser, 'ada');
  const ben = await signIn(browser, 'ben');
  const chloe = await signIn(browser, 'chloe');
  const random = (await conversationsOf(ben.page)).find((c) => c.name === 'random');
  assert.ok(random, 'the demo team has #random');
  const bad = await postAs(chloe.page, random.id, 'Buy cheap watches at my site');

  await step('Ben reports Chloe’s message from its actions; a note over 500 characters cannot be sent', async () => {
    await ben.page.goto(`${BASE}/c/${random.id}`);
    const message = row(ben.page, bad.id);
    await message.waitFor();
    await message.hover();
    await message.getByRole('button', { name: 'Report this message' }).click();
    const dialog = ben.page.getByRole('dialog');
    await dialog.getByRole('heading', { name: /^Report / }).waitFor();
    const send = dialog.getByRole('button', { name: 'Send report' });
    assert.equal(await send.isDisabled(), true, 'no reason picked yet');
    await dialog.getByRole('radio', { name: 'Spam or a scam' }).check();
    await dialog.getByLabel(/More detail/).fill('😀'.repeat(501));
    await dialog.getByText('501/500').waitFor();
    assert.equal(await send.isDisabled(), true, '501 code points are too many');
    await axeCheck(ben.page);
    await dialog.getByLabel(/More detail/).fill('Advertising again');
    await send.click();
    await dialog.getByRole('heading', { name: 'Report sent' }).waitFor();
    await dialog.getByText("The person you reported isn't told.", { exact: false }).waitFor();
    await dialog.getByRole('button', { name: 'Close' }).click();
    await dialog.waitFor({ state: 'detached' });
    const self = await apiAs(ben.page, 'POST', `/members/${(await apiAs(ben.page, 'GET', '/me')).body.memberId}/report`, {
      reason: 'other',
      note: '',
    });
    assert.deepEqual([self.status, self.body.error], [400, 'cannot_report_self']);
  });

  await step('Ben on the report queue sees only that it is for admins, and cannot resolve', async () => {
    await ben.page.goto(`${BASE}/reports`);
    await ben.page.getByText('Only team admins can review reports.').waitFor();
    assert.equal(await ben.page.getByRole('tab').count(), 0);
    const open = await apiAs(ada.page, 'GET', '/reports?status=open&limit=50');
    const resolve = await apiAs(ben.page, 'POST', `/reports/${open.body.reports[0].id}/resolve`, { action: 'dismiss' });
    assert.equal(resolve.status, 403);
  });

  await step('Ada removes the message from the queue: gone live for Ben and Chloe, the card moves to Handled', async () => {
    await ben.page.goto(`${BASE}/c/${random.id}`);
    await chloe.page.goto(`${BASE}/c/${random.id}`);
    await row(ben.page, bad.id).waitFor();
    await row(chloe.page, bad.id).waitFor();
    await ada.page.goto(`${BASE}/reports`);
    const card = ada.page.locator('.moderation-card', { hasText: 'Buy cheap watches' });
    await card.getByText('Ben Okafor reported a message by Chloe Martin in #random').waitFor();
    await card.getByText('“Advertising again”').waitFor();
    await axeCheck(ada.page);
    await shot(ada.page, 'reports-open');
    await card.getByRole('button', { name: 'Remove message' }).click();
    await card.waitFor({ state: 'detached' });
    await row(ben.page, bad.id).waitFor({ state: 'detached' });
    await row(chloe.page, bad.id).waitFor({ state: 'detached' });
    await ada.page.getByRole('tab', { name: 'Handled' }).click();
    await ada.page.locator('.moderation-card', { hasText: 'Buy cheap watches' }).getByText(/^Message removed/).waitFor();
    await axeCheck(ada.page);
  });

  let silenced;
  await step('Ben blocks Chloe from her profile: her messages collapse and her mention rings no bell', async () => {
    const greeting = await postAs(chloe.page, random.id, 'Hello everyone');
    const message = row(ben.page, greeting.id);
    await message.waitFor();
    await ben.page.locator('.message .message-author', { hasText: 'Chloe Martin' }).last().click();
    const panel = ben.page.getByRole('complementary', { name: 'Profile' });
    await panel.getByRole('button', { name: 'Block' }).click();
    await panel.getByRole('button', { name: 'Unblock' }).waitFor();
    await axeCheck(ben.page);
    await panel.getByRole('button', { name: 'Close' }).click();
    await message.getByText('Message from a blocked person').waitFor();
    silenced = await postAs(chloe.page, random.id, 'are you there @ben');
    await row(ben.page, silenced.id).getByText('Message from a blocked person').waitFor();
    assert.deepEqual(await mentionsOf(ben.page, silenced.id), []);
  });

  await step('Blocked people in settings lists Chloe; unblocking restores her messages and mentions', async () => {
    await ben.page.goto(`${BASE}/settings`);
    const section = ben.page.locator('section', { has: ben.page.getByRole('heading', { name: 'Blocked people' }) });
    await section.getByText('Chloe Martin').waitFor();
    await axeCheck(ben.page);
    await section.getByRole('button', { name: 'Unblock' }).click();
    await section.getByText("You haven't blocked anyone in this team.", { exact: false }).waitFor();
    await ben.page.goto(`${BASE}/c/${random.id}`);
    await row(ben.page, silenced.id).getByText('are you there').waitFor();
    const heard = await postAs(chloe.page, random.id, 'now @ben hears me');
    await ben.page.waitForFunction(
      async (id) => (await (await fetch(`/api/notifications?limit=100`)).json()).notifications.some((n) => n.messageId === id),
      heard.id,
    );
  });

  await step('Arabic at 800 px in the dark theme: the report queue is right to left and passes axe', async () => {
    const narrow = await signIn(browser, 'ada', { viewport: { width: 800, height: 700 }, colorScheme: 'dark' });
    await apiAs(narrow.page, 'POST', '/me/language', { language: 'ar' });
    await narrow.page.evaluate(() => localStorage.setItem('bw:language', 'ar'));
    await narrow.page.goto(`${BASE}/reports`);
    await narrow.page.waitForFunction(() => document.documentElement.dir === 'rtl');
    // Nothing is open any more: the handled tab has the cards.
    await narrow.page.getByRole('tab').nth(1).click();
    await narrow.page.locator('.moderation-card').first().waitFor();
    await axeCheck(narrow.page);
    await shot(narrow.page, 'reports-ar-800-dark');
    await apiAs(narrow.page, 'POST', '/me/language', { language: 'system' });
    await narrow.context.close();
  });

  for (const s of [ada, ben, chloe]) await s.context.close();
}
