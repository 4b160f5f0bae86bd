// A bot's owner and a teammate: Ada edits Helper's listen mode and budget on its card, sets its policy on
// the agent page ("No limit" survives a reload) and sees its recent runs with their steps; Ben sees no
// settings, no DM button for owner-only Scout and is refused by the server too; a team budget of 0 gets
// the paused notice and no run pill. The agent page stays clean in Arabic, dark and narrow.
import assert from 'node:assert/strict';
import { apiAs, axeCheck, BASE, conversationsOf, postAs, shot, step } from '../conversations/harness.mjs';
import { signIn } from './demo.mjs';

async function linkedBot(page, handle) {
  return (await apiAs(page, 'GET', '/tarnwick-bots')).body.items.find((b) => b.handle === handle);
}

// The agent's newest run once it has finished (the demo server answers after 1.5 s).
async function finishedRun(page, agentId, count) {
  for (let i = 0; i < 100; i += 1) {
    const runs = (await apiAs(page, 'GET', `/agents/${agentId}`)).body.recentRuns;
    if (runs.length >= count && runs[0].status !== 'running') return runs[0];
    await page.waitForTimeout(100);
  }
  throw new Error('the run did not finish');
}

export default async function agentsFlow({ browser }) {
  const ada = await signIn(browser, 'ada');
  const page = ada.page;
  const helper = await linkedBot(page, 'helper');
  const scout = await linkedBot(page, 'scout');
  const general = (await conversationsOf(page)).find((c) => c.kind === 'channel' && c.name === 'general');

  await step("Ada's Helper card: her settings, the warning for watching everything, budgets read and refused", async () => {
    await page.goto(`${BASE}/bots`);
    const card = page.locator('.work-card', { hasText: '@helper' });
    await card.getByText('My bot').waitFor();
    await card.getByText('Running').waitFor();
    await card.getByText('Answers only when called · $10 / month').waitFor();
    await card.getByRole('button', { name: 'Settings' }).click();
    await card.getByRole('radio', { name: /Watches everything/ }).check();
    await card.getByText('The bot may react to every message in the channel', { exact: false }).waitFor();
    const budget = card.getByRole('textbox', { name: 'Monthly budget' });
    const save = card.getByRole('button', { name: 'Save' });
    await budget.fill('1.234');
    await card.getByText("Enter a number from 0 to 1,000,000 (up to 2 decimals), 'default' or 'unlimited'.").waitFor();
    assert.equal(await save.isDisabled(), true);
    await card.getByRole('radio', { name: /Answers only when called/ }).check();
    await budget.fill('$ 12.5 USD');
    await save.click();
    await card.getByText('Answers only when called · $12.50 / month').waitFor();
    await axeCheck(page);
  });

  await step('the agent page: "0010" is refused, "No limit" is sent as 0 and survives a reload', async () => {
    await page.goto(`${BASE}/agents/${helper.agentId}`);
    await page.getByRole('heading', { name: 'Helper' }).waitFor();
    const count = page.getByLabel('Bot messages in a row before pausing');
    const save = page.locator('.agent-policy').getByRole('button', { name: 'Save' });
    assert.equal(await count.inputValue(), '100');
    assert.equal(await save.isDisabled(), true, 'nothing changed yet');
    await count.fill('0010');
    await page.getByText('Enter a whole number from 1 to 10000.').waitFor();
    assert.equal(await save.isDisabled(), true);
    await page.getByRole('checkbox', { name: 'No limit' }).check();
    const sent = page.waitForRequest((r) => r.method() === 'PATCH' && r.url().endsWith(`/api/agents/${helper.agentId}`));
    // The save refetches the agent; both are awaited before the reload.
    const refetched = page.waitForResponse(
      (r) => r.url().endsWith(`/api/agents/${helper.agentId}`) && r.request().method() === 'GET',
    );
    await save.click();
    assert.deepEqual((await sent).postDataJSON(), { config: { chainPauseAt: 0 } });
    await refetched;
    await page.reload();
    await page.getByRole('checkbox', { name: 'No limit' }).waitFor();
    assert.equal(await page.getByRole('checkbox', { name: 'No limit' }).isChecked(), true);
    assert.equal(await count.isDisabled(), true);
    assert.equal(await count.inputValue(), '100');
  });

  await step('recent runs show each run with its steps, newest first', async () => {
    const before = (await apiAs(page, 'GET', `/agents/${helper.agentId}`)).body.recentRuns.length;
    await postAs(page, general.id, '@helper what changed this week?');
    const run = await finishedRun(page, helper.agentId, before + 1);
    await page.goto(`${BASE}/agents/${helper.agentId}`);
    const row = page.locator(`.agent-run[data-run="${run.id}"]`);
    await row.getByText('read message · drafted reply · posted').waitFor();
    await row.getByText('ok', { exact: true }).waitFor();
    assert.equal(await page.locator('.agent-run').first().getAttribute('data-run'), run.id);
    await page.getByRole('link', { name: '#general' }).waitFor();
    await axeCheck(page);
    await shot(page, 'work-agent-en-light');
  });

  const ben = await signIn(browser, 'ben');
  await step("Ben sees no settings, no DM button for owner-only Scout, and the server refuses his DM", async () => {
    await ben.page.goto(`${BASE}/bots`);
    const card = ben.page.locator('.work-card', { hasText: '@scout' });
    await card.getByText('Mention @scout in a channel.', { exact: false }).waitFor();
    for (const name of ['Settings', 'Remove from team']) assert.equal(await card.getByRole('button', { name }).count(), 0, name);
    assert.equal(await card.getByRole('link', { name: 'Start a conversation' }).count(), 0);
    const dm = await apiAs(ben.page, 'POST', '/conversations', { kind: 'dm', memberIds: [scout.memberId] });
    assert.deepEqual([dm.status, dm.body.error], [403, 'bot_dm_owner_only']);
    await ben.page.goto(`${BASE}/agents/${scout.agentId}`);
    await ben.page.getByText('Pauses after 100 bot messages in a row').waitFor();
    assert.equal(await ben.page.getByRole('checkbox', { name: 'No limit' }).count(), 0, 'read-only for Ben');
  });

  await step('a team budget of 0: the paused notice in the thread, and no run pill', async () => {
    const workspaceId = (await apiAs(page, 'GET', '/me')).body.workspaceId;
    assert.equal((await apiAs(page, 'PATCH', `/workspaces/${workspaceId}`, { budgetUsdMonth: 0 })).status, 200);
    try {
      await ben.page.goto(`${BASE}/c/${general.id}`);
      const runs = (await apiAs(page, 'GET', `/agents/${helper.agentId}`)).body.recentRuns.length;
      const asked = await postAs(ben.page, general.id, '@helper are you there?');
      const thread = await apiAs(ben.page, 'GET', `/conversations/${general.id}/messages?parent_id=${asked.id}`);
      const notice = thread.body.messages.find((m) => m.memberId === helper.memberId);
      assert.equal(notice?.bodyMd, "I'm paused: the team's monthly agent budget is used up.");
      // The message is on screen with its thread reply, and no run began: no pill, no run on the agent.
      await ben.page.getByText('@helper are you there?').first().waitFor();
      assert.equal(await ben.page.locator('.run-pill', { hasText: 'Helper' }).count(), 0);
      assert.equal((await apiAs(page, 'GET', `/agents/${helper.agentId}`)).body.recentRuns.length, runs);
      const agents = (await apiAs(ben.page, 'GET', '/agents')).body.agents;
      assert.equal(agents.find((a) => a.handle === 'helper').status, 'paused');
    } finally {
      await apiAs(page, 'PATCH', `/workspaces/${workspaceId}`, { budgetUsdMonth: null });
    }
  });
  await ben.context.close();
  await ada.context.close();

  const narrow = await signIn(browser, 'ada', { viewport: { width: 800, height: 700 }, locale: 'ar', colorScheme: 'dark' });
  await step('the agent page right to left, dark and narrow: clean, and its policy works by keyboard', async () => {
    const p = narrow.page;
    await p.goto(`${BASE}/agents/${helper.agentId}`);
    await p.locator('.agent-policy').waitFor();
    assert.equal(await p.evaluate(() => document.documentElement.dir), 'rtl');
    const fits = await p.evaluate(() => document.querySelector('.work-page').scrollWidth <= document.querySelector('.work-page').clientWidth);
    assert.ok(fits, 'nothing sticks out sideways');
    await axeCheck(p);
    await shot(p, 'work-agent-ar-dark-800');
    // Keyboard alone: reach "No limit", uncheck it with Space and save with Enter (the stored 0 becomes 100).
    const box = p.locator('.agent-policy input[type="checkbox"]');
    for (let i = 0; i < 60 && !(await box.evaluate((el) => el === document.activeElement)); i += 1) await p.keyboard.press('Tab');
    await p.keyboard.press('Space');
    const sent = p.waitForRequest((r) => r.method() === 'PATCH');
    await p.keyboard.press('Tab');
    await p.keyboard.press('Enter');
    assert.deepEqual((await sent).postDataJSON(), { config: { chainPauseAt: 100 } });
  });
  await narrow.context.close();
}
