// Shared pieces of the conversation flows: one Chromium, a step recorder, two signed-in members of one
// team, direct API calls from a member's page, and an accessibility check.
import { chromium } from "playwright-core";
import { readdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

export const BASE = process.env.BASE;
export const ARTIFACTS = process.env.ARTIFACTS;
const ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

const results = [];

/** Runs one named check; a failure is recorded and printed, and the flow goes on. */
export async function step(name, fn) {
  try {
    await fn();
    results.push(["ok", name]);
    console.log(`ok   ${name}`);
    return true;
  } catch (error) {
    results.push(["FAIL", name]);
    console.log(
      `FAIL ${name}\n     ${String(error?.stack ?? error)
        .split("\n")
        .slice(0, 6)
        .join("\n     ")}`,
    );
    return false;
  }
}

export async function shot(page, name) {
  if (ARTIFACTS) await page.screenshot({ path: `${ARTIFACTS}/${name}.png` });
}

/** A same-origin API call made by the member signed in on `page` (their cookie, their session). */
export async function apiAs(page, method, p, body) {
  const answer = await page.evaluate(
    async ({ method, p, body }) => {
      const r = await fetch(`/api${p}`, {
        method,
        credentials: "include",
        headers:
          body === undefined
            ? { accept: "application/json" }
            : {
                "content-type": "application/json",
                accept: "application/json",
              },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await r.text();
      let parsed = null;
      try {
        parsed = text ? JSON.parse(text) : null;
      } catch {
        parsed = text;
      }
      return { status: r.status, body: parsed };
    },
    { method, p, body },
  );
  return answer;
}

async function expectOk(answer, what) {
  if (answer.status >= 300)
    throw new Error(`${what}: ${answer.status} ${JSON.stringify(answer.body)}`);
  return answer.body;
}

let teams = 0;

/**
 * A fresh team with two members, A (its creator) and B (invited by email), each in their own browser
 * context with a page signed in and showing the frame. Returns {a, b, workspaceId}; each member is
 * {context, page, name, handle, memberId, userId}.
 */
export async function twoUsers(
  browser,
  { viewport = { width: 1280, height: 800 } } = {},
) {
  teams += 1;
  const tag = `${Date.now().toString(36)}${teams}`;
  const person = (first) => ({
    name: `${first} ${tag}`,
    handle: `${first.toLowerCase()}${tag}`,
    email: `${first.toLowerCase()}-${tag}@example.test`,
    password: "correct horse 1",
  });
  const a = person("Ann");
  const b = person("Ben");

  const open = async () => {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    await page.goto(`${BASE}/login`);
    return { context, page };
  };

  const sa = await open();
  await expectOk(
    await apiAs(sa.page, "POST", "/auth/signup", {
      ...a,
      workspaceName: `Team ${tag}`,
    }),
    "sign-up of A",
  );
  const invite = await expectOk(
    await apiAs(sa.page, "POST", "/auth/invite", { email: b.email }),
    "invitation of B",
  );
  const token = new URL(invite.inviteUrl, BASE).pathname.split("/").pop();

  const sb = await open();
  await expectOk(
    await apiAs(sb.page, "POST", "/auth/accept-invite", { token, ...b }),
    "B accepting",
  );

  const meA = await expectOk(await apiAs(sa.page, "GET", "/me"), "A /me");
  const meB = await expectOk(await apiAs(sb.page, "GET", "/me"), "B /me");
  if (meA.workspaceId !== meB.workspaceId)
    throw new Error("A and B ended up in different teams");
  for (const s of [sa, sb]) {
    await s.page.goto(`${BASE}/`);
    await s.page.locator(".sidebar__title").waitFor();
  }
  const member = (s, info, me) => ({
    ...s,
    ...info,
    memberId: me.memberId,
    userId: me.user.id,
  });
  return {
    a: member(sa, a, meA),
    b: member(sb, b, meB),
    workspaceId: meA.workspaceId,
  };
}

/** The conversation list as the member on `page` gets it. */
export async function conversationsOf(page) {
  return (
    await expectOk(
      await apiAs(page, "GET", "/conversations"),
      "conversation list",
    )
  ).conversations;
}

/** Posts a message as the member on `page`; resolves with the stored message. */
export async function postAs(page, conversationId, bodyMd, extra = {}) {
  const answer = await apiAs(
    page,
    "POST",
    `/conversations/${conversationId}/messages`,
    {
      bodyMd,
      clientMessageId: `m_${Math.random().toString(36).slice(2)}${Date.now().toString(36)}`,
      ...extra,
    },
  );
  return (await expectOk(answer, "posting a message")).message;
}

const axeSource = readFileSync(
  createRequire(import.meta.url).resolve("axe-core/axe.min.js"),
  "utf8",
);

/** Fails on serious or critical accessibility violations in the page as it is now. */
export async function axeCheck(page, { exclude = [] } = {}) {
  // Evaluated rather than added as a script tag: the page's policy refuses inline scripts.
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(axeSource);
  const violations = await page.evaluate(async (exclude) => {
    const result = await window.axe.run(
      { exclude: exclude.map((s) => [s]) },
      { resultTypes: ["violations"] },
    );
    return result.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map(
        (v) =>
          `${v.impact} ${v.id}: ${v.help} (${v.nodes
            .map((n) => n.target.join(" "))
            .slice(0, 3)
            .join(", ")})`,
      );
  }, exclude);
  if (violations.length > 0)
    throw new Error(`accessibility violations:\n${violations.join("\n")}`);
}

/** Runs every *.flow.mjs of `folder` (or those named in FLOWS) in one browser; returns the exit code. */
export async function runFlows(folder) {
  const deadline = Number(process.env.DEADLINE_S || 900) * 1000;
  const timer = setTimeout(() => {
    console.log(`FAIL the suite did not finish within ${deadline / 1000} s`);
    process.exit(1);
  }, deadline);
  const wanted = (process.env.FLOWS || "").split(",").filter(Boolean);
  const flows = readdirSync(folder)
    .filter((f) => f.endsWith(".flow.mjs"))
    .filter((f) => wanted.length === 0 || wanted.some((w) => f.startsWith(w)))
    .sort();
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ARGS,
  });
  try {
    for (const file of flows) {
      const flow = await import(pathToFileURL(path.join(folder, file)).href);
      console.log(`# ${file}`);
      try {
        await flow.default({ browser });
      } catch (error) {
        results.push(["FAIL", file]);
        console.log(
          `FAIL ${file} stopped: ${String(error?.stack ?? error)
            .split("\n")
            .slice(0, 6)
            .join("\n     ")}`,
        );
      }
    }
  } finally {
    await browser.close();
    clearTimeout(timer);
  }
  const failed = results.filter(([s]) => s === "FAIL").length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  return failed === 0 && results.length > 0 ? 0 : 1;
}
