// Running the demo team from its screens: Ada invites by e-mail (accepted in a second browser) and by
// link, makes Ben an admin and removes Chloe (whose open page leaves the team); Ben changes his name,
// status and photo and Ada sees them live; a password change signs Ben's other browser out. Every new
// screen passes axe, in English and in Arabic at 800 px.
import assert from 'node:assert/strict';
import { crc32, deflateSync } from 'node:zlib';
import { apiAs, axeCheck, BASE, conversationsOf, shot, step } from '../conversations/harness.mjs';
import { demoPerson } from '../work/demo.mjs';

const WIDE = { width: 1280, height: 800 };

/** A solid-colour PNG of the given size, so that the crop has a photo that is not square to cut. */
function pngOf(width, height) {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc32(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, 0x5a)]);
  const pixels = deflateSync(Buffer.concat(Array.from({ length: height }, () => row)));
  const signature = Buffer.from('89504e470d0a1a0a', 'hex');
  return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', pixels), chunk('IEND', Buffer.alloc(0))]);
}

async function open(browser, viewport = WIDE) {
  const context = await browser.newContext({ viewport });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: BASE });
  const page = await context.newPage();
  page.setDefaultTimeout(15_000);
  page.on('dialog', (d) => void d.accept());
  await page.goto(`${BASE}/login`);
  return { context, page };
}

async function signIn(browser, name, viewport) {
  const s = await open(browser, viewport);
  const answer = await apiAs(s.page, 'POST', '/auth/login', demoPerson(name));
  assert.ok(answer.status < 300, `sign-in answered ${answer.status}`);
  return s;
}

// The first link in the newest outbox mail to `address`.
async function mailedLink(page, address) {
  const html = await (await page.request.get(`${BASE}/api/dev/outbox`)).text();
  const article = html.split('<article>').find((a) => a.includes(address));
  assert.ok(article, `a mail to ${address} is in the outbox`);
  return article.match(/https?:\/\/[^\s<]+/)[0].replaceAll('&amp;', '&');
}

export default async function teamFlow({ browser }) {
  const ada = await signIn(browser, 'ada');
  const invitee = `dana${Date.now()}@example.test`;

  await step('members page: people and agents with counts, search, axe', async () => {
    await ada.page.goto(`${BASE}/members`);
    const people = ada.page.getByRole('tab', { name: /People/ });
    await people.waitFor();
    assert.equal(await people.getAttribute('aria-selected'), 'true');
    await ada.page.locator('.team-row', { hasText: 'Chloe Martin' }).waitFor();
    await ada.page.getByRole('searchbox').fill('okafor');
    await ada.page.locator('.team-row', { hasText: 'Ben Okafor' }).waitFor();
    assert.equal(await ada.page.locator('.team-row').count(), 1);
    await ada.page.getByRole('searchbox').fill('');
    await ada.page.getByRole('tab', { name: /Agents/ }).click();
    await ada.page.waitForURL(/tab=agents/);
    await axeCheck(ada.page);
    await ada.page.getByRole('tab', { name: /People/ }).click();
  });

  await step('invite by e-mail from the keyboard; the mail is accepted in a second browser', async () => {
    const invite = ada.page.getByRole('button', { name: 'Invite teammate' });
    await invite.focus();
    await ada.page.keyboard.press('Enter');
    const dialog = ada.page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Create and copy invite link' }).waitFor();
    await axeCheck(ada.page);
    await dialog.getByLabel('Email', { exact: true }).focus();
    await ada.page.keyboard.type(invitee);
    await ada.page.keyboard.press('Enter');
    await dialog.getByText(`Invitation email sent to ${invitee}.`).waitFor();
    const shown = await dialog.getByRole('textbox', { name: 'Email invite URL' }).inputValue();
    const mailed = await mailedLink(ada.page, invitee);
    assert.equal(mailed, shown);

    const dana = await open(browser);
    await dana.page.goto(mailed);
    await dana.page.getByLabel('Full name').fill('Dana Invited');
    await dana.page.getByLabel('Handle').fill(`dana${Date.now() % 100000}`);
    await dana.page.getByLabel('Password').fill('correct horse 1');
    await dana.page.getByLabel('Email').fill(invitee);
    // A new account first, then the invitation is accepted by it.
    await dana.page.getByRole('button', { name: 'Create your account' }).click();
    const accepted = dana.page.waitForResponse((r) => r.url().includes('/api/auth/accept-invite-as-self'));
    await dana.page.getByRole('button', { name: 'Join Demo Team' }).click();
    assert.equal((await accepted).status(), 200);
    await dana.page.goto(`${BASE}/`);
    await dana.page.locator('.sidebar__title', { hasText: 'Demo Team' }).waitFor();
    await dana.context.close();
  });

  await step('copy a share link: the same URL on a second press, no second link', async () => {
    const dialog = ada.page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Create and copy invite link' }).click();
    await dialog.getByText('Copied. Paste it into a chat or message.').waitFor();
    const url = await dialog.getByRole('textbox', { name: 'Share invite URL' }).inputValue();
    assert.match(url, /\/invite\//);
    assert.equal(await ada.page.evaluate(() => navigator.clipboard.readText()), url);
    await dialog.getByRole('button', { name: 'Copy invite link' }).click();
    const links = await apiAs(ada.page, 'GET', '/auth/invite-links');
    assert.equal(links.body.links.filter((l) => !l.revokedAt).length, 1);
    await dialog.getByRole('button', { name: 'Close' }).click();
    await dialog.waitFor({ state: 'detached' });
  });

  const chloe = await signIn(browser, 'chloe');
  const benHome = await signIn(browser, 'ben');
  const benOther = await signIn(browser, 'ben');

  await step('settings: make Ben an admin, remove Chloe and her open page leaves the team', async () => {
    await chloe.page.goto(`${BASE}/`);
    await chloe.page.waitForURL(/\/c\//);
    await ada.page.goto(`${BASE}/settings`);
    const access = ada.page.locator('section', { has: ada.page.getByRole('heading', { name: 'Members & access' }) });
    await access.getByRole('combobox', { name: /Ben Okafor/ }).selectOption('admin');
    await access.locator('li', { hasText: 'Ben Okafor' }).locator('.muted', { hasText: '· admin' }).waitFor();
    await access.getByRole('button', { name: /Remove from workspace: Chloe Martin/ }).click();
    await access.getByText('Chloe Martin').waitFor({ state: 'detached' });
    // Chloe had no other team: her page leaves the conversation for the first-team page.
    await chloe.page.waitForURL((u) => !u.pathname.startsWith('/c/'));
    await axeCheck(ada.page);
    await shot(ada.page, 'team-settings');
    await chloe.context.close();
  });

  await step("Ben changes his name, status and photo; Ada's members page shows them live", async () => {
    await ada.page.goto(`${BASE}/members`);
    const row = ada.page.locator('.team-row', { hasText: '@ben' });
    await row.waitFor();
    const page = benHome.page;
    await page.goto(`${BASE}/settings`);
    await page.getByLabel('Name', { exact: true }).fill('Benjamin Okafor');
    await page.getByRole('button', { name: 'Save profile' }).click();
    await page.getByText('Saved.').first().waitFor();
    await page.getByRole('group', { name: 'Quick picks' }).getByRole('button', { name: /In a meeting/ }).click();
    await page.getByLabel('Clear after').selectOption('30m');
    await page.getByRole('button', { name: 'Save status' }).click();
    await page.getByText(/^Status: 📅 In a meeting, clears at /).waitFor();
    // A wide photo is cut to a square by keyboard alone: zoom in, move it, keep it.
    await page.getByLabel('Profile photo file').setInputFiles({ name: 'me.png', mimeType: 'image/png', buffer: pngOf(900, 300) });
    const crop = page.getByRole('dialog', { name: 'Crop photo' });
    const area = crop.getByRole('group', { name: 'Photo position' });
    await area.focus();
    await area.press('+');
    await area.press('Shift+ArrowLeft');
    assert.equal(await crop.getByRole('slider', { name: 'Zoom' }).inputValue(), '1.25');
    await axeCheck(page);
    await shot(page, 'photo-crop');
    await crop.getByRole('button', { name: 'Use photo' }).press('Enter');
    await page.getByRole('button', { name: 'Remove photo' }).waitFor();
    const shown = page.locator('.team-photo img').first();
    await page.waitForFunction((img) => img.complete && img.naturalWidth > 0, await shown.elementHandle());
    assert.deepEqual(await shown.evaluate((img) => [img.naturalWidth, img.naturalHeight]), [240, 240]);
    await axeCheck(page);

    await row.getByText('Benjamin Okafor').waitFor();
    await row.getByText('📅 In a meeting', { exact: true }).waitFor();
    await row.locator('img').waitFor();
  });

  await step('the profile panel opens from an avatar, resizes by keyboard and closes with Escape', async () => {
    const avatar = ada.page.getByRole('button', { name: /Profile: Benjamin Okafor/ });
    await avatar.focus();
    await ada.page.keyboard.press('Enter');
    const panel = ada.page.getByRole('complementary', { name: 'Profile' });
    await panel.getByText('Benjamin Okafor').waitFor();
    const separator = panel.getByRole('separator');
    const before = Number(await separator.getAttribute('aria-valuenow'));
    await separator.focus();
    await ada.page.keyboard.press('ArrowLeft');
    assert.equal(Number(await separator.getAttribute('aria-valuenow')), before + 24);
    await axeCheck(ada.page);
    await panel.getByRole('button', { name: 'Close' }).focus();
    await ada.page.keyboard.press('Escape');
    await panel.waitFor({ state: 'detached' });
  });

  await step("a password change signs Ben's other browser out", async () => {
    const page = benHome.page;
    const { password } = demoPerson('ben');
    await page.getByLabel('Current', { exact: true }).fill(password);
    await page.getByLabel('New', { exact: true }).fill('a brand new secret');
    await page.getByLabel('Confirm', { exact: true }).fill('a brand new other');
    await page.getByText("Passwords don't match.").waitFor();
    await page.getByLabel('Confirm', { exact: true }).fill('a brand new secret');
    await page.getByRole('button', { name: 'Change password' }).click();
    await page.getByText('Password changed.').waitFor();
    assert.equal((await apiAs(benOther.page, 'GET', '/me')).status, 401);
    assert.equal((await apiAs(page, 'GET', '/me')).status, 200);
    await benOther.context.close();
  });

  await step('Arabic at 800 px: members, settings and the invitation dialog are right to left and pass axe', async () => {
    const narrow = await signIn(browser, 'ada', { width: 800, height: 900 });
    await apiAs(narrow.page, 'POST', '/me/language', { language: 'ar' });
    await narrow.page.evaluate(() => localStorage.setItem('bw:language', 'ar'));
    await narrow.page.goto(`${BASE}/members`);
    await narrow.page.waitForFunction(() => document.documentElement.dir === 'rtl');
    await narrow.page.locator('.team-row').first().waitFor();
    await axeCheck(narrow.page);
    await narrow.page.locator('.team-page__actions .btn--primary').click();
    await narrow.page.getByRole('dialog').waitFor();
    await axeCheck(narrow.page);
    await narrow.page.keyboard.press('Escape');
    await narrow.page.goto(`${BASE}/settings`);
    await narrow.page.locator('.team-section').nth(3).waitFor();
    await axeCheck(narrow.page);
    await shot(narrow.page, 'team-settings-ar-800');
    await apiAs(narrow.page, 'POST', '/me/language', { language: 'system' });
    await narrow.context.close();
  });

  await step("a new team's first channel shows the getting-started card until it is closed", async () => {
    const fresh = await open(browser, { width: 800, height: 800 });
    const tag = Date.now().toString(36);
    const signedUp = await apiAs(fresh.page, 'POST', '/auth/signup', {
      name: `Nia ${tag}`,
      handle: `nia${tag}`,
      email: `nia-${tag}@example.test`,
      password: 'correct horse 1',
      workspaceName: `Nia's team ${tag}`,
    });
    assert.ok(signedUp.status < 300, `sign-up answered ${signedUp.status}`);
    const channels = (await conversationsOf(fresh.page)).filter((c) => c.kind === 'channel');
    const [first, other] = channels;
    const page = fresh.page;
    if (other) {
      await page.goto(`${BASE}/c/${other.id}`);
      await page.locator('.composer-input').waitFor();
      assert.equal(await page.getByRole('region', { name: 'Getting started' }).count(), 0);
    }
    await page.goto(`${BASE}/c/${first.id}`);
    const card = page.getByRole('region', { name: 'Getting started' });
    await card.getByRole('heading', { name: 'Welcome to Brindlow' }).waitFor();
    await card.getByText('0/2 done').waitFor();
    await card.getByRole('button', { name: 'Collapse' }).click();
    assert.equal(await card.getByRole('button', { name: 'Write a greeting' }).isVisible(), false);
    await card.getByRole('button', { name: 'Expand' }).click();
    await card.getByRole('button', { name: 'Write a greeting' }).press('Enter');
    await page.waitForFunction(() => document.querySelector('.composer-input')?.value === "Hi! Let's get started here.");
    await axeCheck(page);
    await shot(page, 'getting-started');
    // Sending the greeting ticks its step at once.
    await page.locator('.composer-input').press('Enter');
    await card.getByText('1/2 done').waitFor();
    assert.equal(await card.getByRole('button', { name: 'Write a greeting' }).count(), 0);
    await card.getByRole('button', { name: /Hide getting started/ }).click();
    await card.waitFor({ state: 'detached' });
    // Closing is remembered: the card stays away after a reload.
    await page.reload();
    await page.locator('.composer-input').waitFor();
    await page.getByRole('heading', { name: `#${first.name}` }).waitFor();
    assert.equal(await page.getByRole('region', { name: 'Getting started' }).count(), 0);
    await fresh.context.close();
  });

  await benHome.context.close();
  await ada.context.close();
}
