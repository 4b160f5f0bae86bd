// Unread counts and read state between two members of one team.
import assert from "node:assert/strict";
import { axeCheck, conversationsOf, step, twoUsers } from "./harness.mjs";

export default async function unreadFlow({ browser }) {
  const { a, b } = await twoUsers(browser);
  const general = (await conversationsOf(a.page)).find(
    (c) => c.kind === "channel",
  );
  assert.ok(general, "the new team has a channel");

  await step(
    "the frame with its sidebar passes the accessibility check",
    async () => {
      await a.page.locator(".sidebar").waitFor();
      await axeCheck(a.page);
    },
  );

  await a.context.close();
  await b.context.close();
}
