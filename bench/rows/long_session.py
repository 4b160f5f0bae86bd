"""Long session: the shell's total PSS while messages pour in over the realtime stream across 20
conversations and the page switches conversation every few seconds (clicking the sidebar, as a person
would), and again after the flood has stopped and the shell has sat idle. Measured against its own start."""
import os
import threading
import time

from harness import OUT, QUICK, RUNS, log, tree_breakdown, tree_pss_mib
from report import Figure, Goal

MESSAGES = 2000 if QUICK else 50000
RATE_PER_S = 100 if QUICK else 500
SWITCH_EVERY_S = 3
IDLE_S = 5 if QUICK else 15

CLICK = """const el = document.querySelector('[data-conversation-id="' + arguments[0] + '"]');
if (el) el.click();
return !!el;"""


# What the page holds, to tell a growing document from a growing script heap.
DOCUMENT = """return document.getElementsByTagName('*').length + ' elements, '
  + document.querySelectorAll('.timeline .message').length + ' message rows';"""


def _picture(window):
    """The window at the end, for a look at what it holds; the figures do not depend on it."""
    started = time.monotonic()
    try:
        return window.screenshot(os.path.join(OUT, "long-session-end.png"))
    except Exception as e:  # a page that cannot draw a picture in time is worth a line, not the row
        return f"no picture after {time.monotonic() - started:.0f} s ({e!r})"


def _one(subjects, team, channels):
    running = subjects.shell()
    try:
        time.sleep(IDLE_S)
        before = tree_pss_mib(running.pid)
        log(f"long session: by process at start {tree_breakdown(running.pid)}; {running.window.run(DOCUMENT)}")
        done = threading.Event()
        outcome = {}

        def flood():
            try:
                outcome["rate"] = team.flood(channels, MESSAGES, RATE_PER_S)
            except Exception as e:  # reported below; the window keeps switching until the flood ends
                outcome["error"] = e
            finally:
                done.set()

        threading.Thread(target=flood, daemon=True).start()
        peak, switches, missed = before, 0, 0
        while not done.wait(SWITCH_EVERY_S):
            if not running.window.run(CLICK, channels[switches % len(channels)]):
                missed += 1
            switches += 1
            peak = max(peak, tree_pss_mib(running.pid))
        if "error" in outcome:
            raise outcome["error"]
        time.sleep(IDLE_S)
        after = tree_pss_mib(running.pid)
        log(f"long session: by process at the end {tree_breakdown(running.pid)}; {running.window.run(DOCUMENT)}")
        log(f"long session: the window: {_picture(running.window)}")
        log(f"long session: {before:.0f} → peak {peak:.0f} → idle {after:.0f} MiB, {switches} switches "
            f"({missed} without the link), {outcome['rate']:.0f} posts/s")
        return before, peak, after
    finally:
        running.stop()


def measure(subjects, team, channels):
    runs = [_one(subjects, team, channels) for _ in range(RUNS)]
    return [
        Figure("Long session", f"PSS at start", "MiB", [r[0] for r in runs]),
        Figure("Long session", f"peak PSS during {MESSAGES:,} messages", "MiB", [r[1] for r in runs],
               "start", [r[0] for r in runs]),
        Figure("Long session", "PSS growth after idle", "%", [(r[2] / r[0] - 1) * 100 for r in runs], goal=Goal(10)),
    ]
