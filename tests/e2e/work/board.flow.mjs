// Two people and the demo bot plan on one board: a card dragged by Ada moves on Ben's board without a
// reload, a card moved by keyboard is announced, a task chip in a message opens the card, "@helper done"
// files a deliverable and sends the card to review, and the goals page shows its cards' progress.
import assert from 'node:assert/strict';
import { apiAs, axeCheck, BASE, conversationsOf, postAs, shot, step } from '../conversations/harness.mjs';
import { signIn } from './demo.mjs';

const column = (page, id) => page.locator(`section[data-column="${id}"]`);
const cardIn = (page, id, title) => column(page, id).locator('.board-card', { hasText: title });

export default async function boardFlow({ browser }) {
  const ada = await signIn(browser, 'ada');
  const ben = await signIn(browser, 'ben', { viewport: { width: 800, height: 800 } });
  ada.page.on('dialog', (d) => void d.accept());

  await step('the seeded board opens with its columns and cards; axe finds nothing serious', async () => {
    for (const { page } of [ada, ben]) {
      await page.goto(`${BASE}/board`);
      await cardIn(page, 'in_progress', 'Design the empty states').waitFor();
    }
    await axeCheck(ada.page);
    await shot(ada.page, 'board');
  });

  await step("a card dragged by Ada moves on Ben's board without a reload", async () => {
    const source = cardIn(ada.page, 'backlog', 'Invite flow for guests');
    await source.dragTo(column(ada.page, 'review'));
    await cardIn(ada.page, 'review', 'Invite flow for guests').waitFor();
    await cardIn(ben.page, 'review', 'Invite flow for guests').waitFor();
    assert.equal(await cardIn(ben.page, 'backlog', 'Invite flow for guests').count(), 0);
  });

  await step('a card moved by keyboard goes one column on and is announced', async () => {
    const open = cardIn(ben.page, 'backlog', 'Measure time to first message').locator('.board-card__open');
    await open.focus();
    await ben.page.keyboard.press('Alt+ArrowRight');
    await cardIn(ben.page, 'in_progress', 'Measure time to first message').waitFor();
    assert.match(await ben.page.locator('.board-page > [aria-live="polite"]').innerText(), /Measure time to first message/);
    await cardIn(ada.page, 'in_progress', 'Measure time to first message').waitFor();
  });

  await step('a long column draws its top cards; a card moved past them by keyboard is drawn and keeps focus', async () => {
    for (let i = 1; i <= 24; i += 1)
      await apiAs(ada.page, 'POST', '/tasks', { title: `Long column card ${i}`, status: 'blocked', assignees: [] });
    const blocked = column(ada.page, 'blocked');
    await blocked.getByRole('button', { name: /Show more \(5\)/ }).waitFor();
    assert.equal(await blocked.locator('.board-card').count(), 20);
    assert.equal(await blocked.locator('.board-card').last().getAttribute('aria-setsize'), '25');
    const moved = 'Invite flow for guests';
    await cardIn(ada.page, 'review', moved).locator('.board-card__open').focus();
    await ada.page.keyboard.press('Alt+ArrowLeft');
    await cardIn(ada.page, 'blocked', moved).waitFor();
    await ada.page.waitForFunction(
      (title) => document.activeElement?.closest('.board-card')?.textContent?.includes(title),
      moved,
    );
    // Drawing down to the moved card drew the column's next step with it: the rest of the cards.
    await blocked.locator('.board-card', { hasText: 'Long column card 24' }).waitFor();
    assert.equal(await blocked.getByRole('button', { name: /Show more/ }).count(), 0);
    await axeCheck(ada.page);
  });

  let cardId;
  await step('a task chip in a message opens the card dialog; axe finds nothing serious', async () => {
    const general = (await conversationsOf(ada.page)).find((c) => c.name === 'general');
    const created = await apiAs(ada.page, 'POST', '/tasks', { title: 'Write the launch post', status: 'backlog', assignees: [] });
    cardId = created.body.task.id;
    await postAs(ada.page, general.id, `Please pick up ${cardId}`);
    await ben.page.goto(`${BASE}/c/${general.id}`);
    // Opened from the keyboard: a click by position can land beside the chip while the freshly opened
    // timeline still settles its rows at the bottom (a long #general after the approvals flow).
    await ben.page.locator(`a.idchip.task[href="/board?task=${cardId}"]`).last().focus();
    await ben.page.keyboard.press('Enter');
    const dialog = ben.page.getByRole('dialog');
    await dialog.getByRole('heading', { name: cardId }).waitFor();
    assert.equal(await dialog.getByLabel('Task title…').inputValue(), 'Write the launch post');
    await axeCheck(ben.page);
  });

  await step('"@helper done" in a comment files a deliverable and moves the card to review', async () => {
    const dialog = ben.page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Add a comment…' }).click();
    // The bot is named from the "@" menu by keyboard alone: type, arrow to its row, Enter to pick.
    const box = dialog.getByRole('combobox', { name: /Write a comment/ });
    await box.pressSequentially('@he');
    const menu = dialog.getByRole('listbox');
    await menu.getByRole('option', { name: /@helper/ }).waitFor();
    assert.equal(await menu.getByRole('option', { name: /everyone/ }).count(), 0);
    await axeCheck(ben.page);
    const rows = await menu.getByRole('option').allInnerTexts();
    for (let i = 0; i < rows.findIndex((r) => r.includes('@helper')); i += 1) await box.press('ArrowDown');
    await box.press('Enter');
    await menu.waitFor({ state: 'detached' });
    await box.pressSequentially('done');
    assert.equal(await box.inputValue(), '@helper done');
    await box.press('Control+Enter');
    await dialog.locator('.task-comment', { hasText: '@helper done' }).waitFor();
    await dialog.getByRole('button', { name: /summary\.md/ }).waitFor({ timeout: 20_000 });
    await dialog.locator('.task-comment', { hasText: 'moved the card to Review' }).waitFor();
    await dialog.locator('.task-dialog__rail').getByText('Verified · 0.92').waitFor();
    await cardIn(ada.page, 'review', 'Write the launch post').waitFor();
    await shot(ben.page, 'task-dialog');
    await dialog.getByRole('button', { name: 'Close' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(new URL(ben.page.url()).searchParams.get('task'), null);
  });

  await step('goals show their cards and progress, and follow a card moved to done', async () => {
    await ada.page.goto(`${BASE}/goals`);
    const goal = ada.page.locator('.goal-card', { hasText: 'Ship the new onboarding' });
    await goal.getByText('· 3/8 tasks done').waitFor();
    assert.equal(await goal.getByRole('progressbar').getAttribute('aria-valuenow'), '38');
    await goal.getByText('in project “Q3 launch”').waitFor();
    const parked = ada.page.locator('.goal-card', { hasText: 'Refresh the help center' });
    await parked.getByText('Parked').waitFor();
    await axeCheck(ada.page);
    const tasks = (await apiAs(ada.page, 'GET', '/tasks')).body.tasks;
    const design = tasks.find((t) => t.title === 'Design the empty states');
    await apiAs(ada.page, 'PATCH', `/tasks/${design.id}`, { status: 'done' });
    await goal.getByText('· 4/8 tasks done').waitFor();
    await parked.getByRole('button', { name: 'Resume' }).click();
    await ada.page.getByText('Resumed “Refresh the help center”.').waitFor();
    await ada.page.reload();
    await parked.getByText('In progress').waitFor();
    await shot(ada.page, 'goals');
  });

  await ada.context.close();
  await ben.context.close();

  // Chloe reads the board right to left, in dark, 800 px wide: the board and a card's dialog stay clean.
  const chloe = await signIn(browser, 'chloe', { viewport: { width: 800, height: 800 }, locale: 'ar', colorScheme: 'dark' });
  await step('the board and a card in Arabic, dark, at 800 px: right to left and axe clean', async () => {
    const p = chloe.page;
    await p.goto(`${BASE}/board`);
    await cardIn(p, 'review', 'Write the launch post').waitFor();
    assert.equal(await p.evaluate(() => document.documentElement.dir), 'rtl');
    assert.equal(await p.evaluate(() => document.documentElement.dataset.theme), 'dark');
    await axeCheck(p);
    await shot(p, 'board-ar-dark-800');
    await cardIn(p, 'review', 'Write the launch post').locator('.board-card__open').focus();
    await p.keyboard.press('Enter');
    await p.getByRole('dialog').getByRole('heading', { name: cardId }).waitFor();
    await axeCheck(p);
    await shot(p, 'task-dialog-ar-dark-800');
  });
  await chloe.context.close();
}
