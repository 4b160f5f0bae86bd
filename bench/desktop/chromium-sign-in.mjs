// Signs a Chromium profile in the way a browser keeps a sign-in: the session cookie, stored in the
// profile's cookie jar, so a later `chromium --app` on that profile opens signed in.
//   node bench/desktop/chromium-sign-in.mjs PROFILE_DIR ORIGIN SESSION
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium } = createRequire(path.join(root, 'tests/e2e/package.json'))('playwright-core');
const [profile, origin, session] = process.argv.slice(2);
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--password-store=basic'],
});
try {
  await context.addCookies([
    {
      name: 'bw_session',
      value: session,
      url: origin,
      httpOnly: true,
      sameSite: 'Lax',
      expires: Math.floor(Date.now() / 1000) + 86400,
    },
  ]);
  const page = await context.newPage();
  await page.goto(origin + '/');
  await page.waitForSelector('.timeline .message', { timeout: 60000 });
} finally {
  await context.close();
}
