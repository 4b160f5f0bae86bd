"""Processes, memory and figures shared by every row: the loopback server, process trees and their PSS,
and the summary of several runs. Every process started here is stopped by stop_all()."""
import json
import os
import re
import signal
import socket
import statistics
import subprocess
import time
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
BUILD = os.environ.get("BENCH_BUILD", os.path.join(ROOT, "build"))
QUICK = os.environ.get("BENCH_QUICK", "") not in ("", "0")
RUNS = 1 if QUICK else int(os.environ.get("BENCH_RUNS", "5"))
OUT = os.path.join(BUILD, "bench")

_started = []


def log(text):
    print(f"[bench] {text}", flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def spawn(command, **kwargs):
    kwargs.setdefault("stdout", subprocess.DEVNULL)
    kwargs.setdefault("stderr", subprocess.DEVNULL)
    proc = subprocess.Popen(command, **kwargs)
    _started.append(proc)
    return proc


def stop(proc, timeout=10):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def stop_all():
    for proc in reversed(_started):
        stop(proc)


def wait_until(what, probe, timeout_s=30, every_s=0.1):
    until = time.monotonic() + timeout_s
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > until:
            raise RuntimeError(f"timed out waiting for {what}")
        time.sleep(every_s)


SERVER_LOG = os.environ.get("BENCH_SERVER_LOG", "")


def _server_output():
    """The server's output goes nowhere unless BENCH_SERVER_LOG asks for it (`1` for build/bench/server.log,
    or a path): every server of the run appends there, each under a line naming its start."""
    if SERVER_LOG in ("", "0"):
        return {}
    path = os.path.join(OUT, "server.log") if SERVER_LOG == "1" else SERVER_LOG
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    out = open(path, "a")
    out.write(f"==== server started {time.strftime('%H:%M:%S')}\n")
    out.flush()
    return {"stdout": out, "stderr": subprocess.STDOUT}


class Server:
    """brindlow-server on a loopback port with its own data folder, serving the given web root."""

    def __init__(self, data_dir, web_root=None, extra=()):
        self.port = free_port()
        self.origin = f"http://localhost:{self.port}"
        # No link previews: the messages' links would have the server fetch pages from outside the machine.
        command = [f"{BUILD}/bin/brindlow-server", "--listen", f"127.0.0.1:{self.port}", "--data-dir", data_dir,
                   "--no-link-previews", *extra]
        if web_root:
            command += ["--web-root", web_root]
        output = _server_output()
        try:
            self.proc = spawn(command, **output)
        finally:
            if "stdout" in output:
                output["stdout"].close()  # the server holds its own copy
        wait_until("the server", self._up, 30)

    def _up(self):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/api/auth/config", timeout=2) as r:
                return r.status == 200
        except OSError:
            return False

    def stop(self):
        stop(self.proc)


# ---- process trees and memory ----------------------------------------------------------------------------

def _parents():
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
                parents[int(entry)] = int(stat[stat.rindex(")") + 2:].split()[1])
            except (OSError, ValueError):
                pass
    return parents


def alive(pid):
    """Running, not a zombie waiting for a parent that is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
        return stat[stat.rindex(")") + 2] != "Z"
    except (OSError, ValueError):
        return False


def children(pid):
    return [p for p, parent in _parents().items() if parent == pid]


def tree(pid):
    """The process and all its descendants."""
    by_parent = {}
    for p, parent in _parents().items():
        by_parent.setdefault(parent, []).append(p)
    found, stack = [], [pid]
    while stack:
        p = stack.pop()
        found.append(p)
        stack.extend(by_parent.get(p, []))
    return found


def pss_mib(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                m = re.search(r"^Pss:\s+(\d+) kB", f.read(), re.M)
                total += int(m.group(1)) if m else 0
        except OSError:
            pass
    return total / 1024


def tree_pss_mib(pid):
    return pss_mib(tree(pid))


def tree_breakdown(pid):
    """PSS per process of the tree, by program name, to see which process holds the memory."""
    parts = {}
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        parts[name] = parts.get(name, 0) + pss_mib([p])
    return {k: round(v, 1) for k, v in sorted(parts.items(), key=lambda kv: -kv[1])}


def started_epoch_ms(pid):
    """When the process started, in wall-clock milliseconds (the kernel counts in clock ticks)."""
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    ticks = int(stat[stat.rindex(")") + 2:].split()[19])
    with open("/proc/stat") as f:
        boot = int(re.search(r"^btime (\d+)", f.read(), re.M).group(1))
    return (boot + ticks / os.sysconf("SC_CLK_TCK")) * 1000


# ---- figures ---------------------------------------------------------------------------------------------

def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values), "runs": values}


def write_json(name, data):
    os.makedirs(OUT, exist_ok=True)
    path = os.path.join(OUT, name)
    with open(path, "w") as f:
        json.dump(data, f, indent=2)
    return path
