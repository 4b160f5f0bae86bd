"""Server: realtime fan-out with the load generator (build/bin/brindlow-server-bench) at 1,000 and 10,000
WebSocket connections to a fresh loopback server: deliveries per second of a burst of posts, send→receive
latency of paced posts (spaced so that both sizes ask for 50,000 deliveries a second: latency without a
queue of our own making), and the server's resident memory per connection."""
import json
import os
import resource
import subprocess
import tempfile

from harness import BUILD, QUICK, RUNS, Server, log
from report import Figure, Goal

# (connections, burst posts, paced posts, ms between paced posts)
SIZES = [(100, 40, 20, 20), (500, 20, 20, 50)] if QUICK else [(1000, 150, 100, 20), (10000, 30, 50, 200)]


def raise_descriptor_limit():
    """10,000 connections need as many descriptors on each side; the children inherit the raised limit."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < hard:
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    return hard


def _one(server, connections, burst, paced, interval_ms):
    out = subprocess.run(
        [f"{BUILD}/bin/brindlow-server-bench", "--port", str(server.port), "--connections", str(connections),
         "--messages", str(burst), "--paced", str(paced), "--interval-ms", str(interval_ms), "--server-pid",
         str(server.proc.pid), "--json"],
        capture_output=True, text=True, timeout=600)
    lines = [l for l in out.stdout.splitlines() if l.startswith("{")]
    if not lines:
        raise RuntimeError(f"load generator failed: {out.stderr.strip()[:300]}")
    return json.loads(lines[-1])


def measure():
    limit = raise_descriptor_limit()
    figures = []
    with tempfile.TemporaryDirectory(prefix="bench-server-") as data:
        server = Server(data)
        try:
            for connections, burst, paced, interval_ms in SIZES:
                if connections + 200 > limit:
                    log(f"server: {connections} connections need more descriptors than the limit {limit}")
                    continue
                results = []
                for run in range(RUNS):
                    r = _one(server, connections, burst, paced, interval_ms)
                    log(f"server @{connections}: {r}")
                    results.append(r)
                at = f"@{connections:,}"
                full = [r for r in results if r["delivered"] == r["expected"]]
                note = "" if len(full) == len(results) else f"{len(results) - len(full)} run(s) lost deliveries"
                rate_goal = Goal(100000, at_most=False) if connections == 1000 else None
                p99_goal = Goal(100) if connections == 10000 else None
                figures += [
                    Figure("Server", f"deliveries/s {at} (burst of {burst})", "/s",
                           [r["deliveriesPerSec"] for r in results], goal=rate_goal, note=note),
                    Figure("Server", f"burst p99 send→receive {at}", "ms", [r["burstP99Ms"] for r in results]),
                    Figure("Server", f"p50 send→receive {at} ({interval_ms} ms apart)", "ms", [r["pacedP50Ms"] for r in results]),
                    Figure("Server", f"p99 send→receive {at} ({interval_ms} ms apart)", "ms", [r["pacedP99Ms"] for r in results],
                           goal=p99_goal),
                    Figure("Server", f"server RSS per connection {at}", "KiB",
                           [r["rssPerConnectionKb"] for r in results]),
                ]
        finally:
            server.stop()
    return figures
