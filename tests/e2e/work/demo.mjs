// The demo team's people in the browser: their passwords come from the server's first-start output.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { apiAs, BASE } from '../conversations/harness.mjs';

export function demoPerson(name) {
  const log = readFileSync(process.env.SERVER_LOG, 'utf8');
  const m = log.match(new RegExp(`\\[demo\\]\\s+(${name}@demo\\.brindlow\\.test)\\s+(\\S+)`));
  assert.ok(m, `the server printed ${name}'s password`);
  return { email: m[1], password: m[2] };
}

/** A fresh browser context signed in as the demo person `name`. */
export async function signIn(browser, name, options = { viewport: { width: 1280, height: 800 } }) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  page.setDefaultTimeout(15_000);
  await page.goto(`${BASE}/login`);
  const answer = await apiAs(page, 'POST', '/auth/login', demoPerson(name));
  assert.ok(answer.status < 300, `sign-in answered ${answer.status}`);
  return { context, page };
}
