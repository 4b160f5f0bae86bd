// A person's bot from start to finish: create a bot workspace (slots follow memory, the quote hides when
// a field changes, "Starting" turns "Running"), add a bot twice (the second refused by name), rename it
// inline, grow it one memory step, link it into the team and mention it in #general (its run pill and its
// reply appear), then delete the workspace: the Bots card turns stale, Remove works, the messages stay.
import assert from 'node:assert/strict';
import { apiAs, axeCheck, BASE, conversationsOf, postAs, shot, step } from '../conversations/harness.mjs';
import { signIn } from './demo.mjs';

const pressed = (dialog, group) => dialog.locator('fieldset', { hasText: group }).locator('[aria-pressed="true"]');

export default async function botsFlow({ browser }) {
  const { context, page } = await signIn(browser, 'ben');
  page.on('dialog', (d) => void (d.type() === 'prompt' ? d.accept('unused') : d.accept()));
  const card = page.locator('.work-card', { hasText: 'Ben Lab' });

  await step('create: slots follow memory, the quote hides on a change, Starting turns Running', async () => {
    await page.goto(`${BASE}/workspaces`);
    await page.getByText('No workspaces yet.').waitFor();
    await page.getByRole('button', { name: 'Create your first workspace' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Name').fill('Ben Lab');
    await dialog.getByRole('button', { name: '8 GB' }).click();
    await dialog.getByRole('button', { name: '20', exact: true }).click();
    await dialog.getByRole('button', { name: '2 GB' }).click();
    assert.equal(await pressed(dialog, 'Bot slots').innerText(), '5');
    await dialog.getByRole('button', { name: 'View pricing' }).click();
    const quote = dialog.getByTestId('quote');
    await quote.waitFor();
    assert.match(await quote.innerText(), /^\$[\d.]+\/hour · \$[\d.]+\/month$/);
    await dialog.getByRole('button', { name: '20 GB' }).click();
    await quote.waitFor({ state: 'detached' });
    await dialog.getByRole('button', { name: '10 GB' }).click();
    await quote.waitFor();
    await dialog.getByRole('button', { name: 'Create', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await card.getByTestId('run-state').filter({ hasText: 'Starting' }).waitFor();
    // The list is polled every 10 s; the workspace is up 1.5 s after it was made.
    await card.getByTestId('run-state').filter({ hasText: 'Running' }).waitFor({ timeout: 20_000 });
  });

  await step('add a bot twice: the second is refused with the name error; rename it inline', async () => {
    for (const attempt of [1, 2]) {
      await card.getByRole('button', { name: 'Add bot' }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByLabel('Name').fill('Coding bot');
      await dialog.getByRole('button', { name: 'Add', exact: true }).click();
      if (attempt === 1) {
        await dialog.waitFor({ state: 'detached' });
      } else {
        await dialog.getByRole('alert').filter({ hasText: 'A workspace already uses that name.' }).waitFor();
        await dialog.getByRole('button', { name: 'Cancel' }).click();
      }
    }
    const row = card.locator('.work-bot', { hasText: 'Coding bot' });
    await row.getByRole('button', { name: 'Name' }).click();
    await card.getByLabel('Name').fill('Coder');
    await card.getByRole('button', { name: 'Save' }).click();
    await card.locator('.work-bot', { hasText: 'Coder' }).getByRole('button', { name: 'Delete' }).waitFor();
    assert.equal(await card.locator('.work-bot').count(), 1);
  });

  await step('resize one step up: 4 GB with room for 10 bots', async () => {
    await card.getByRole('button', { name: 'Settings' }).click();
    await card.getByRole('button', { name: 'Increase memory to 4 GB' }).click();
    await card.locator('.work-card__spec', { hasText: '4 GB' }).waitFor();
    await card.locator('.work-card__spec', { hasText: '1/10' }).waitFor();
    await axeCheck(page);
    await shot(page, 'work-workspaces-en-light');
  });

  let reply;
  await step('link the bot from the Bots page and mention it in #general: its run pill and reply appear', async () => {
    await page.goto(`${BASE}/bots?invite=1`);
    const picker = page.getByRole('dialog', { name: 'Invite my bot' });
    await picker.getByRole('button', { name: /Coder/ }).click();
    await picker.getByRole('button', { name: 'Link', exact: true }).click();
    await picker.waitFor({ state: 'detached' });
    assert.equal(new URL(page.url()).search, '', 'the invite parameter left the address');
    const botCard = page.locator('.work-card', { hasText: '@coder' });
    await botCard.getByText('My bot').waitFor();
    await axeCheck(page);

    const general = (await conversationsOf(page)).find((c) => c.kind === 'channel' && c.name === 'general');
    await page.goto(`${BASE}/c/${general.id}`);
    const asked = await postAs(page, general.id, '@coder can you help with the release?');
    await page.locator('.run-pill', { hasText: 'Coder' }).waitFor();
    for (let i = 0; i < 100 && !reply; i += 1) {
      const thread = await apiAs(page, 'GET', `/conversations/${general.id}/messages?parent_id=${asked.id}`);
      reply = thread.body.messages.find((m) => m.id !== asked.id);
      if (!reply) await page.waitForTimeout(100);
    }
    assert.match(reply?.bodyMd ?? '', /I'm Coder/);
  });

  await step('delete the workspace: the Bots card turns stale, Remove works and the messages stay', async () => {
    await page.goto(`${BASE}/workspaces`);
    await card.getByRole('button', { name: 'Delete' }).first().click();
    await card.waitFor({ state: 'detached' });
    await page.goto(`${BASE}/bots`);
    const botCard = page.locator('.work-card', { hasText: '@coder' });
    await botCard.getByText('Deleted in Corvane').waitFor();
    await botCard.getByRole('button', { name: 'Remove from team' }).click();
    await botCard.waitFor({ state: 'detached' });
    const general = (await conversationsOf(page)).find((c) => c.kind === 'channel' && c.name === 'general');
    const kept = await apiAs(page, 'GET', `/conversations/${general.id}/messages?parent_id=${reply.parentId}`);
    assert.ok(kept.body.messages.some((m) => m.id === reply.id));
  });

  await step('unknown and empty routes show the not-found page inside the frame; /platform opens Bots', async () => {
    for (const path of ['/tasks', '/agents']) {
      await page.goto(`${BASE}${path}`);
      await page.getByRole('heading', { name: 'Not found.' }).waitFor();
      await page.locator('.sidebar__title').waitFor();
    }
    await page.goto(`${BASE}/platform`);
    await page.getByRole('heading', { name: 'Bots' }).waitFor();
    assert.equal(new URL(page.url()).pathname, '/bots');
  });

  await context.close();

  // Ada in Arabic, dark and 800 px wide: her Demo Lab and the team's bots, reached by keyboard alone.
  const ada = await signIn(browser, 'ada', { viewport: { width: 800, height: 700 }, locale: 'ar', colorScheme: 'dark' });
  await step('right to left, dark and narrow: both screens stay clean and work by keyboard', async () => {
    const p = ada.page;
    for (const path of ['/workspaces', '/bots']) {
      await p.goto(`${BASE}${path}`);
      await p.locator('.work-card').first().waitFor();
      assert.equal(await p.evaluate(() => document.documentElement.dir), 'rtl');
      assert.equal(await p.evaluate(() => document.documentElement.dataset.theme), 'dark');
      const width = await p.evaluate(() => document.querySelector('.work-page').scrollWidth <= document.querySelector('.work-page').clientWidth);
      assert.ok(width, `${path}: nothing sticks out sideways`);
      await axeCheck(p);
      await shot(p, `work${path.replace('/', '-')}-ar-dark-800`);
    }
    // Keyboard alone: reach the invite button, open the picker, choose the free Drafter, leave with Escape.
    const invite = p.locator('.work-page__actions .btn--primary');
    for (let i = 0; i < 60 && !(await invite.evaluate((el) => el === document.activeElement)); i += 1) await p.keyboard.press('Tab');
    await p.keyboard.press('Enter');
    const picker = p.getByRole('dialog');
    await picker.locator('.work-picker__row:not([disabled])').first().waitFor();
    await axeCheck(p);
    await p.keyboard.press('Escape');
    await picker.waitFor({ state: 'detached' });
  });
  await ada.context.close();
}
