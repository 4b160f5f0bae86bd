"""Board: in headless Chromium against its own loopback server, a board of 2,000 cards opened from a click
on the sidebar's Board entry to its cards painted, and the longest task while a card is dragged across
columns (tests/e2e/work/board.bench.mjs)."""
import json
import os
import subprocess

from harness import QUICK, ROOT, RUNS
from report import Figure, Goal

SCRIPT = os.path.join(ROOT, "tests/e2e/work/board.bench.mjs")


def measure():
    cards = 200 if QUICK else 2000
    out = subprocess.run(["node", SCRIPT, str(cards), str(RUNS), "--json"], capture_output=True, text=True,
                         timeout=1800)
    lines = [l for l in out.stdout.splitlines() if l.startswith("{")]
    if not lines:
        raise RuntimeError(f"board bench failed: {(out.stderr or out.stdout).strip()[-400:]}")
    runs = json.loads(lines[-1])["runs"]
    return [
        Figure("Board", f"{cards:,}-card board, cards painted after the click", "ms", [r["openMs"] for r in runs],
               goal=Goal(300)),
        Figure("Board", "longest task while dragging a card", "ms", [r["worstDragTaskMs"] for r in runs],
               goal=Goal(50)),
    ]
