// Channel and direct-message screens between two members of one team: creating, renaming, archiving and
// deleting a channel, finding or creating a DM once, the members panel, pins and the typing line.
import assert from 'node:assert/strict';
import { apiAs, axeCheck, BASE, conversationsOf, postAs, shot, step, twoUsers } from './harness.mjs';

/** Answers the next browser dialogs in order: true/false for confirm, a string for prompt; alerts are recorded. */
function answerDialogs(page, answers, alerts) {
  // A step that fails before it stops its answerer leaves it listening: when a later answerer has already
  // handled the dialog, this one must not throw out of the event handler and end the whole run.
  const handler = async (dialog) => {
    try {
      if (dialog.type() === 'alert') {
        alerts.push(dialog.message());
        await dialog.accept();
        return;
      }
      const answer = answers.shift();
      if (answer === false || answer === undefined) await dialog.dismiss();
      else await dialog.accept(typeof answer === 'string' ? answer : undefined);
    } catch {
      // already answered
    }
  };
  page.on('dialog', handler);
  return () => page.off('dialog', handler);
}

async function menu(page, item) {
  await page.getByRole('button', { name: 'Channel actions' }).click();
  await page.getByRole('menuitem', { name: item }).click();
}

const dmsBetween = (list, x, y) =>
  list.filter((c) => c.kind === 'dm' && c.memberIds.length === 2 && c.memberIds.includes(x) && c.memberIds.includes(y));

export default async function screensFlow({ browser }) {
  const { a, b } = await twoUsers(browser);
  const page = a.page;
  // A missing element should fail its step quickly, not hold the suite for half a minute.
  for (const p of [a.page, b.page]) p.setDefaultTimeout(10_000);
  let channelId = '';

  await step('creating "Team Updates!" opens #team-updates- with the creator as its admin', async () => {
    // The page may already show a channel: wait for the new one's address, not any channel's.
    const before = page.url();
    await page.getByRole('button', { name: 'Create channel' }).first().click();
    await page.getByPlaceholder('channel-name').fill('Team Updates!');
    await page.keyboard.press('Enter');
    await page.waitForURL((url) => /\/c\/[^/?]+$/.test(url.pathname) && url.href !== before);
    channelId = decodeURIComponent(new URL(page.url()).pathname.split('/').pop());
    await page.getByRole('heading', { name: '#team-updates-' }).waitFor();
    await page.getByRole('button', { name: '1 member' }).waitFor();
    const detail = await apiAs(page, 'GET', `/conversations/${channelId}`);
    assert.deepEqual(
      detail.body.members.map(({ memberId, role }) => ({ memberId, role })),
      [{ memberId: a.memberId, role: 'admin' }],
    );
  });

  await step('the channel screen passes the accessibility check', async () => {
    await axeCheck(page);
    await shot(page, 'channel-screen');
  });

  await step('rename shows the new name in the header', async () => {
    await menu(page, 'Rename channel');
    const dialog = page.getByRole('dialog', { name: 'Rename channel' });
    await dialog.getByLabel('Name').fill('team-news');
    await dialog.getByLabel('Topic').fill('What shipped this week');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('heading', { name: '#team-news' }).waitFor();
    await page.getByText('What shipped this week').waitFor();
  });

  await step('archiving replaces the composer with the archived notice; unarchiving brings it back', async () => {
    const stop = answerDialogs(page, [true], []);
    await menu(page, 'Archive channel');
    await page.waitForURL(/\/members$/);
    stop();
    await page.goto(`${BASE}/c/${channelId}`);
    await page.getByText("This channel is archived", { exact: false }).waitFor();
    assert.equal(await page.getByPlaceholder('Message #team-news').count(), 0);
    await menu(page, 'Unarchive channel');
    await page.getByPlaceholder('Message #team-news').waitFor();
  });

  await step('delete refuses a mistyped name and removes the channel on the exact one', async () => {
    const alerts = [];
    let stop = answerDialogs(page, [true, '#team-news'], alerts);
    await menu(page, 'Delete channel…');
    await page.getByRole('heading', { name: '#team-news' }).waitFor();
    await expectSoon(() => alerts.length === 1);
    assert.equal(alerts[0], "Name didn't match — not deleted.");
    assert.ok((await conversationsOf(page)).some((c) => c.id === channelId));
    stop();
    stop = answerDialogs(page, [true, 'team-news'], alerts);
    await menu(page, 'Delete channel…');
    await page.waitForURL(/\/members$/);
    stop();
    assert.ok(!(await conversationsOf(page)).some((c) => c.id === channelId));
    assert.equal(await page.locator('.sidebar').getByText('team-news').count(), 0);
  });

  await step('/d/<member> without a DM says "Opening conversation…", then shows one DM, never two', async () => {
    assert.equal(dmsBetween(await conversationsOf(page), a.memberId, b.memberId).length, 0);
    // Hold the creation back so the waiting text can be seen, and count how many creations are sent.
    let creations = 0;
    await page.route('**/api/conversations', async (route) => {
      if (route.request().method() !== 'POST') return route.continue();
      creations += 1;
      await new Promise((r) => setTimeout(r, 800));
      await route.continue();
    });
    await page.goto(`${BASE}/d/${b.memberId}`);
    await page.getByText('Opening conversation…').waitFor();
    const box = page.getByPlaceholder(`Message ${b.name}`);
    await box.waitFor();
    await page.reload();
    await box.waitFor();
    await page.unroute('**/api/conversations');
    assert.equal(creations, 1);
    assert.equal(dmsBetween(await conversationsOf(page), a.memberId, b.memberId).length, 1);
    await axeCheck(page);
    await shot(page, 'dm-screen');
  });

  await step('a DM sent by A arrives for B, in the same conversation', async () => {
    await page.getByPlaceholder(`Message ${b.name}`).fill('hello from the DM screen');
    await page.keyboard.press('Enter');
    await b.page.goto(`${BASE}/d/${a.memberId}`);
    await b.page.getByText('hello from the DM screen').waitFor();
    assert.equal(dmsBetween(await conversationsOf(b.page), a.memberId, b.memberId).length, 1);
  });

  let crewId = '';
  await step('the members panel adds a member and removes one after the confirm', async () => {
    crewId = (await apiAs(page, 'POST', '/conversations', { kind: 'channel', name: 'crew' })).body?.id;
    assert.ok(crewId, 'channel created');
    await page.goto(`${BASE}/c/${crewId}`);
    await page.getByRole('button', { name: '1 member' }).click();
    const panel = page.getByRole('dialog', { name: 'Channel members' });
    await panel.getByRole('listitem').filter({ hasText: b.name }).getByRole('button', { name: 'Add' }).click();
    await page.getByRole('button', { name: '2 members' }).waitFor();
    const stop = answerDialogs(page, [true], []);
    await panel.getByRole('listitem').filter({ hasText: `@${b.handle}` }).getByRole('button', { name: 'Remove' }).click();
    await page.getByRole('button', { name: '1 member' }).waitFor();
    stop();
    await panel.getByRole('button', { name: 'Close' }).click();
  });

  await step('a pin shows its count in the header and its entry in the pins dialog', async () => {
    const message = await postAs(page, crewId, '**Decision:** ship on Friday');
    const pinned = await apiAs(page, 'POST', `/messages/${message.id}/pin`, {});
    assert.ok(pinned.status < 300, `pin answered ${pinned.status}`);
    await page.getByRole('button', { name: 'Pinned messages (1)' }).click();
    const dialog = page.getByRole('dialog', { name: 'Pinned messages' });
    await dialog.getByText('Decision: ship on Friday').waitFor();
    await dialog.getByText('pinned by', { exact: false }).waitFor();
    await dialog.getByRole('button', { name: 'Close pinned messages' }).click();
  });

  await step('"… is typing" shows for the other member only and is gone within about 7 s', async () => {
    const general = (await conversationsOf(page)).find((c) => c.kind === 'channel' && c.name === 'general');
    assert.ok(general);
    await page.goto(`${BASE}/c/${general.id}`);
    await b.page.goto(`${BASE}/c/${general.id}`);
    await b.page.getByPlaceholder('Message #general').waitFor();
    await apiAs(b.page, 'POST', `/conversations/${general.id}/typing`);
    const line = page.getByText(`${b.name} is typing…`);
    await line.waitFor();
    const seen = Date.now();
    await line.waitFor({ state: 'detached', timeout: 9000 });
    assert.ok(Date.now() - seen < 8000);
    assert.equal(await b.page.getByText('is typing…').count(), 0);
  });

  await a.context.close();
  await b.context.close();
}

async function expectSoon(check, timeout = 5000) {
  const end = Date.now() + timeout;
  while (!check()) {
    if (Date.now() > end) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, 50));
  }
}
