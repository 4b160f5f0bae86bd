"""Client size: the built client's Brotli total and its main chunk (the entry script of index.html), as
web/scripts/sizes.mjs measures them, against the budget the shell embeds."""
import os
import re
import subprocess

from harness import ROOT
from report import Figure, Goal

BUDGET_KIB = 1.3 * 1024


def measure():
    out = subprocess.run(["node", os.path.join(ROOT, "web/scripts/sizes.mjs")], capture_output=True, text=True).stdout
    total = float(re.search(r"files: +[\d.]+ KiB decoded +([\d.]+) KiB brotli", out).group(1))
    with open(os.path.join(ROOT, "web/dist/index.html")) as f:
        entry = re.search(r'<script[^>]+src="(/assets/[^"]+\.js)"', f.read()).group(1)
    main = float(re.search(re.escape(entry) + r" +[\d.]+ KiB decoded +([\d.]+) KiB brotli", out).group(1))
    return [
        Figure("Client size", "compressed total", "KiB", [total], "budget", [BUDGET_KIB], Goal(BUDGET_KIB)),
        Figure("Client size", f"main chunk {os.path.basename(entry)}", "KiB", [main], "total", [total]),
    ]
