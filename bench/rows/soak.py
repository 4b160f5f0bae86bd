"""Soak: the server under a steady load for SOAK_MINUTES (10 by default; 1 with BENCH_QUICK). Rounds of the
load generator, one after another: 1,000 WebSocket clients connect, posts go out 50 ms apart (20 a second,
20,000 deliveries a second) and every client must receive every one. Between rounds the server's RSS, its
open descriptors and the database size per stored message are sampled; after the first fifth of the run
(warm-up) each must stay within 5 % of its value at the end of warm-up. Also the p99 of each round's
send→receive and the messages lost over the whole run."""
import glob
import json
import os
import subprocess
import tempfile
import time

from harness import BUILD, QUICK, Server, log
from report import Figure, Goal

CONNECTIONS = 200 if QUICK else 1000
MINUTES = float(os.environ.get("SOAK_MINUTES", "1" if QUICK else "10"))
PACED_PER_ROUND = 200
INTERVAL_MS = 50


def _rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def _descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def _db_bytes(data_dir):
    return sum(os.path.getsize(p) for p in glob.glob(os.path.join(data_dir, "brindlow.db*")))


def _round(server):
    out = subprocess.run(
        [f"{BUILD}/bin/brindlow-server-bench", "--port", str(server.port), "--connections", str(CONNECTIONS),
         "--messages", "1", "--paced", str(PACED_PER_ROUND), "--interval-ms", str(INTERVAL_MS), "--json"],
        capture_output=True, text=True, timeout=900)
    lines = [l for l in out.stdout.splitlines() if l.startswith("{")]
    if not lines:
        raise RuntimeError(f"load generator failed: {out.stderr.strip()[:300]}")
    return json.loads(lines[-1])


def _growth(samples, warm):
    base = samples[warm] if samples[warm] else 1
    return 100.0 * (samples[-1] - samples[warm]) / base


def measure():
    rss, fds, per_message, p99 = [], [], [], []
    lost = 0
    sent = 0
    with tempfile.TemporaryDirectory(prefix="bench-soak-") as data:
        server = Server(data)
        try:
            end = time.monotonic() + MINUTES * 60
            while time.monotonic() < end:
                r = _round(server)
                expected = CONNECTIONS * PACED_PER_ROUND
                sent += PACED_PER_ROUND
                lost += max(0, expected - r["pacedDelivered"])
                p99.append(r["pacedP99Ms"])
                rss.append(_rss_kb(server.proc.pid))
                fds.append(_descriptors(server.proc.pid))
                per_message.append(_db_bytes(data) / max(1, sent))
                log(f"soak round {len(p99)}: p99 {r['pacedP99Ms']} ms, rss {rss[-1]} KiB, fds {fds[-1]}, "
                    f"db/message {per_message[-1]:.0f} B, lost so far {lost}")
        finally:
            server.stop()
    if len(p99) < 3:
        raise RuntimeError(f"soak: only {len(p99)} rounds in {MINUTES} minutes")
    warm = max(1, len(p99) // 5)
    at = f"{CONNECTIONS:,} clients, {MINUTES:g} min"
    flat = Goal(5)
    return [
        Figure("Soak", f"RSS growth after warm-up ({at})", "%", [_growth(rss, warm)], goal=flat),
        Figure("Soak", f"open descriptors growth after warm-up ({at})", "%", [_growth(fds, warm)], goal=flat),
        Figure("Soak", f"database bytes per message growth after warm-up ({at})", "%", [_growth(per_message, warm)],
               goal=flat),
        Figure("Soak", f"messages lost ({at}, {sent:,} posts)", "", [lost], goal=Goal(0)),
        Figure("Soak", f"p99 send→receive, first round after warm-up ({at})", "ms", [p99[warm]]),
        Figure("Soak", f"p99 send→receive, last round ({at})", "ms", [p99[-1]]),
    ]
