"""Timeline: in headless Chromium against its own loopback server, a conversation of 10,000 messages
opened to its first page painted, and the longest task while scrolling back through 2,000 of them
(tests/e2e/conversations/timeline.bench.mjs)."""
import json
import os
import subprocess

from harness import QUICK, ROOT, RUNS
from report import Figure, Goal

SCRIPT = os.path.join(ROOT, "tests/e2e/conversations/timeline.bench.mjs")


def measure():
    messages, back = (300, 200) if QUICK else (10000, 2000)
    out = subprocess.run(["node", SCRIPT, str(messages), str(back), str(RUNS), "--json"], capture_output=True,
                         text=True, timeout=3600)
    lines = [l for l in out.stdout.splitlines() if l.startswith("{")]
    if not lines:
        raise RuntimeError(f"timeline bench failed: {(out.stderr or out.stdout).strip()[-400:]}")
    runs = json.loads(lines[-1])["runs"]
    return [
        Figure("Timeline", f"{messages:,}-message conversation, first page painted", "ms",
               [r["firstPaintMs"] for r in runs], goal=Goal(150)),
        Figure("Timeline", f"longest task scrolling back {back:,}", "ms", [r["worstTaskMs"] for r in runs],
               goal=Goal(50)),
        Figure("Timeline", "JS heap per 1,000 loaded messages", "MiB", [r["heapMiBPerThousand"] for r in runs]),
    ]
