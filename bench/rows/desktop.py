"""Start and Memory: the shell against the bare WebKitGTK window and Chromium in app mode, signed in, on a
channel of 1,000 messages with images. Start: process start to the first message row painted. Memory:
total PSS of the program's processes after it has sat idle."""
import time

from harness import QUICK, RUNS, log, tree_breakdown, tree_pss_mib
from report import Figure, Goal

IDLE_S = 3 if QUICK else 10


def _runs(name, start):
    starts, memory, ready = [], [], []
    for _ in range(RUNS):
        running = start()
        try:
            time.sleep(IDLE_S)
            starts.append(running.start_ms)
            ready.append(running.ready_ms())
            memory.append(tree_pss_mib(running.pid))
            log(f"desktop {name}: PSS by process {tree_breakdown(running.pid)}")
        finally:
            running.stop()
        time.sleep(0.5)
    return starts, memory, ready


def measure(subjects):
    results = {}
    for name in ("shell", "bare", "chromium"):
        try:
            results[name] = _runs(name, getattr(subjects, name))
            log(f"desktop {name}: start ms {results[name][0]}, PSS MiB {results[name][1]}")
        except Exception as e:  # one program failing must not hide the others' figures
            log(f"desktop {name} failed: {e}")
            results[name] = ([], [], [])
    shell, bare, chromium = results["shell"], results["bare"], results["chromium"]
    return [
        Figure("Start", "shell, start to first message painted", "ms", shell[0], "bare", bare[0],
               Goal(1.3, on_ratio=True)),
        Figure("Start", "Chromium --app, same point", "ms", chromium[0], "bare", bare[0]),
        Figure("Start", "shell's own \"ready ms=\" (page booted)", "ms", shell[2]),
        Figure("Memory", "shell, total PSS after idle", "MiB", shell[1], "bare", bare[1], Goal(1.2, on_ratio=True)),
        Figure("Memory", "shell against Chromium --app", "MiB", shell[1], "Chromium", chromium[1],
               Goal(0.6, on_ratio=True)),
    ]
