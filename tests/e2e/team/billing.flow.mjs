// Paying for the demo team on the stand-in provider's pages: Ada's declined card shows its error, the
// paying card makes the plan active, a card that fails its renewals puts the team past due once the
// billing clock moves, and a new card in the portal settles it. Ben, a member, sees no billing controls.
import assert from 'node:assert/strict';
import { apiAs, axeCheck, BASE, step } from '../conversations/harness.mjs';
import { signIn } from '../work/demo.mjs';

async function payWith(page, number) {
  await page.getByLabel('Card number').fill(number);
  await page.getByLabel('Expiry (MM/YY)').fill('12/40');
  await page.getByLabel('CVC').fill('123');
}

export default async function billingFlow({ browser }) {
  const ada = await signIn(browser, 'ada');
  const { page } = ada;

  await step('the billing page shows the trial and passes axe', async () => {
    await page.goto(`${BASE}/settings/billing`);
    await page.getByText('Free trial').waitFor();
    await page.getByRole('heading', { name: 'Payment history' }).waitFor();
    await page.getByText('No payments yet.').waitFor();
    await axeCheck(page);
  });

  await step('a declined card shows its error on the hosted page; the paying card makes the plan active', async () => {
    await page.getByRole('button', { name: "Start now and get this month's AI credit today" }).click();
    await page.waitForURL(/\/api\/pay\/checkout\//);
    await payWith(page, '4000 0000 0000 0002');
    await page.getByRole('button', { name: /^Pay / }).click();
    await page.getByText('Your card was declined.').waitFor();
    await payWith(page, '4242 4242 4242 4242');
    await page.getByRole('button', { name: /^Pay / }).click();
    await page.waitForURL(/\/settings\/billing\?checkout=success/);
    await page.getByText('Payment received. It can take a few seconds to show up here.').waitFor();
    await page.getByText('Active', { exact: true }).waitFor();
    await page.getByText('Team subscription').waitFor();
    await axeCheck(page);
  });

  await step('a card that fails its renewals, then the clock past the renewal: the past-due banner', async () => {
    await page.getByRole('button', { name: 'Manage billing' }).click();
    await page.waitForURL(/\/api\/pay\/portal\//);
    await payWith(page, '4000 0000 0000 0341');
    await page.getByRole('button', { name: 'Update card' }).click();
    await page.waitForURL(/\/settings\/billing/);
    const moved = await apiAs(page, 'POST', '/dev/billing/advance', { days: 32 });
    assert.equal(moved.status, 200);
    const banner = page.getByRole('complementary', { name: 'Billing' });
    await banner.getByText('Your last payment failed. Update your card.').waitFor();
    await page.getByText('Payment failed', { exact: true }).waitFor();
    await axeCheck(page);
  });

  await step('a new card in the portal pays what is owed and the banner goes', async () => {
    await page.getByRole('button', { name: 'Manage billing' }).click();
    await page.waitForURL(/\/api\/pay\/portal\//);
    await payWith(page, '4242 4242 4242 4242');
    await page.getByRole('button', { name: 'Update card' }).click();
    await page.waitForURL(/\/settings\/billing/);
    await page.getByText('Active', { exact: true }).waitFor();
    await page.getByRole('complementary', { name: 'Billing' }).waitFor({ state: 'detached' });
  });

  await step('Ben, a member, sees the plan read-only and cannot open a checkout', async () => {
    const ben = await signIn(browser, 'ben');
    await ben.page.goto(`${BASE}/settings/billing`);
    await ben.page.getByText('Only team admins can manage payments and view billing history.').waitFor();
    assert.equal(await ben.page.getByRole('heading', { name: 'Payment history' }).count(), 0);
    assert.equal(await ben.page.getByRole('button', { name: 'Manage billing' }).count(), 0);
    const me = await apiAs(ben.page, 'GET', '/me');
    const refused = await apiAs(ben.page, 'POST', '/billing/checkout', { teamId: me.body.workspaceId, startNow: true });
    assert.equal(refused.status, 403);
    await ben.context.close();
  });

  await step('Arabic at 800 px in the dark theme: the billing page is right to left and passes axe', async () => {
    const narrow = await signIn(browser, 'ada', { viewport: { width: 800, height: 700 }, colorScheme: 'dark' });
    await apiAs(narrow.page, 'POST', '/me/language', { language: 'ar' });
    await narrow.page.evaluate(() => localStorage.setItem('bw:language', 'ar'));
    await narrow.page.goto(`${BASE}/settings/billing`);
    await narrow.page.waitForFunction(() => document.documentElement.dir === 'rtl');
    await narrow.page.locator('.billing-page .team-section').nth(2).waitFor();
    await axeCheck(narrow.page);
    await apiAs(narrow.page, 'POST', '/me/language', { language: 'system' });
    await narrow.context.close();
  });

  await ada.context.close();
}
