"""Runs the shell, a bare WebKitGTK window and Chromium in app mode several times each and reports start-up
time and total PSS. All three show the same web client; the shell and Chromium talk to one local server."""
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import threading
import time

BUILD = os.environ["BENCH_BUILD"]
RUNS = int(os.environ["BENCH_RUNS"])
SETTLE_S = 5
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            ppid = int(stat[stat.rindex(")") + 2:].split()[1])
            children.setdefault(ppid, []).append(int(entry))
        except (OSError, ValueError):
            pass
    found, stack = [], [pid]
    while stack:
        p = stack.pop()
        found.append(p)
        stack.extend(children.get(p, []))
    return found


def pss_kb(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                m = re.search(r"^Pss:\s+(\d+) kB", f.read(), re.M)
                total += int(m.group(1)) if m else 0
        except OSError:
            pass
    return total


def one_run(command, ready_pattern, env):
    """ready_pattern None: Chromium prints nothing when the page is up, so only its memory is compared."""
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    ready = threading.Event()
    elapsed = {}

    def read():
        for line in proc.stderr:
            if not ready.is_set() and re.search(ready_pattern, line):
                elapsed["ms"] = (time.monotonic() - start) * 1000
                ready.set()

    threading.Thread(target=read, daemon=True).start()
    if ready_pattern is None:
        elapsed["ms"] = float("nan")
        ready.set()
    if not ready.wait(60):
        proc.kill()
        raise RuntimeError(f"{command[0]} never reported ready")
    time.sleep(SETTLE_S)
    pids = descendants(proc.pid)
    memory = pss_kb(pids)
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
    time.sleep(0.5)
    return elapsed["ms"], memory, len(pids)


def main():
    keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                               stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    keyring.stdin.write(b"bench")
    keyring.stdin.close()
    time.sleep(0.5)
    port = free_port()
    data_dir = os.path.join(os.environ["HOME"], "server-data")
    server = subprocess.Popen([f"{BUILD}/bin/brindlow-server", "--listen", f"127.0.0.1:{port}", "--data-dir", data_dir,
                               "--web-root", os.path.join(ROOT, "web", "dist")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    origin = f"http://localhost:{port}"
    env = dict(os.environ, KESTRUNE_SERVER=origin)
    chromium_profile = os.path.join(os.environ["HOME"], "chromium-profile")
    subjects = [
        ("shell (start to 'ready ms=')", [f"{BUILD}/bin/brindlow"], r"\[kestrune\] ready ms="),
        ("bare WebKitGTK window (start to load finished)", [f"{BUILD}/bin/brindlow-bare-webview"], r"^loaded ms="),
    ]
    if shutil.which("chromium"):
        subjects.append(("chromium --app (memory only)",
                         ["chromium", f"--app={origin}/", f"--user-data-dir={chromium_profile}", "--no-sandbox",
                          "--no-first-run", "--disable-background-networking",
                          "--disable-component-update", "--disable-sync", "--window-size=1200,800"], None))
    try:
        for name, command, pattern in subjects:
            results = [one_run(command, pattern, env) for _ in range(RUNS)]
            times = [r[0] for r in results]
            mems = [r[1] / 1024 for r in results]
            timing = (f"median {statistics.median(times):.0f} ms (min {min(times):.0f}, max {max(times):.0f}); "
                      if pattern else "")
            print(f"{name}: {timing}PSS median {statistics.median(mems):.1f} MiB over {results[0][2]} processes; "
                  f"runs={RUNS}")
            sys.stdout.flush()
    finally:
        server.terminate()
        keyring.terminate()


main()
