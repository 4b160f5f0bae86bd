// Paying for the demo team on the stand-in provider's pages: Ada's declined card shows its error, the
// paying card makes the plan active, a card that fails its renewals puts the team past due once the
// billing clock moves, and a new card in the portal settles it. Ben, a member, sees no billing controls.
import assert from 'node:assert/strict';
import { apiAs, axeCheck, BASE, conversationsOf, postAs, step } from '../conversations/harness.mjs';
import { signIn } from '../work/demo.mjs';

async function payWith(page, number) {
  await page.getByLabel('Card number').fill(number);
  await page.getByLabel('Expiry (MM/YY)').fill('12/40');
  await page.getByLabel('CVC').fill('123');
}

// "$1.50" → 1500000, and back (at least two decimals, as the page writes money).
const micro = (text) => {
  const [whole, fraction = ''] = text.replace('$', '').split('.');
  return Number(whole) * 1_000_000 + Number(fraction.padEnd(6, '0'));
};
const usd = (m) => {
  const fraction = String(m % 1_000_000).padStart(6, '0').replace(/0+$/, '').padEnd(2, '0');
  return `$${Math.floor(m / 1_000_000)}.${fraction}`;
};

export default async function billingFlow({ browser }) {
  const ada = await signIn(browser, 'ada');
  const { page } = ada;
  let creditCase = null; // Ben's message whose translation needs credit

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

  await step('Top up $10 raises the total by exactly $10.00', async () => {
    const total = page.getByTestId('billing-total');
    const before = micro(await total.textContent());
    await page.getByRole('button', { name: 'Top up $10' }).click();
    await page.waitForURL(/\/api\/pay\/checkout\//);
    await payWith(page, '4242 4242 4242 4242');
    await page.getByRole('button', { name: /^Pay / }).click();
    await page.waitForURL(/\/settings\/billing\?checkout=success/);
    await page.getByText('Credit top-up').waitFor();
    await page.waitForFunction(
      ([want]) => document.querySelector('[data-testid="billing-total"]')?.textContent === want,
      [usd(before + 10_000_000)],
    );
  });

  await step('a translation that needs credit shows the compact credit box with the packs', async () => {
    // This server has no translation service: its answer for a team without credit is stood in for.
    await page.route('**/api/messages/*/translate', (route) =>
      route.fulfill({ status: 402, contentType: 'application/json', body: JSON.stringify({ error: 'translate_credit_required' }) }),
    );
    const ben = await signIn(browser, 'ben');
    const general = (await conversationsOf(ben.page)).find((c) => c.name === 'general');
    const said = await postAs(ben.page, general.id, 'Bonjour tout le monde');
    creditCase = { general: general.id, message: said.id };
    await ben.context.close();
    await page.goto(`${BASE}/c/${general.id}`);
    const row = page.locator(`.message[data-message-id="${said.id}"]`);
    await row.waitFor();
    await row.hover();
    await row.getByRole('button', { name: 'Translate' }).click();
    const box = page.getByRole('region', { name: 'Team credit' });
    await box.getByRole('button', { name: 'Top up $5' }).waitFor();
    await box.getByRole('button', { name: 'Top up $20' }).waitFor();
    await box.getByRole('link', { name: 'Manage billing' }).waitFor();
    await axeCheck(page);
    await page.unroute('**/api/messages/*/translate');
    await page.goto(`${BASE}/settings/billing`);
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
    // The credit box under a translation, right to left and dark as well.
    await narrow.page.route('**/api/messages/*/translate', (route) =>
      route.fulfill({ status: 402, contentType: 'application/json', body: JSON.stringify({ error: 'translate_credit_required' }) }),
    );
    await narrow.page.goto(`${BASE}/c/${creditCase.general}`);
    const row = narrow.page.locator(`.message[data-message-id="${creditCase.message}"]`);
    await row.waitFor();
    await row.hover();
    await row.locator('button.tool:has(svg.lucide-languages)').click();
    await narrow.page.locator('.billing-credit-box').getByRole('button').first().waitFor();
    await axeCheck(narrow.page);
    await apiAs(narrow.page, 'POST', '/me/language', { language: 'system' });
    await narrow.context.close();
  });

  await ada.context.close();
}
