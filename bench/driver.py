"""bench/run's driver: prepares the bench copy of the client, runs every row (or those named in
BENCH_ROWS), prints one table and writes build/bench/bench.json. See bench/README.md."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(__file__))

from harness import OUT, QUICK, ROOT, Server, log, spawn, stop_all  # noqa: E402
from report import print_table, save  # noqa: E402
from rows import board, client_size, frames, long_session, server, soak, timeline  # noqa: E402
from rows import desktop as desktop_row  # noqa: E402
from seed import Team  # noqa: E402
from desktop.subjects import Subjects  # noqa: E402

ROWS = ["client", "frames", "server", "timeline", "board", "desktop", "long", "soak"]
MEMORY_CHANNEL_MESSAGES = 200 if QUICK else 1000
IMAGES = 10 if QUICK else 25
FLOOD_CHANNELS = 20


def prepare_web_root():
    """web/dist plus the paint probe (loaded before the client's own scripts) and the frame benchmark page."""
    root = os.path.join(OUT, "web-root")
    shutil.rmtree(root, ignore_errors=True)
    shutil.copytree(os.path.join(ROOT, "web/dist"), root)
    shutil.copy(os.path.join(ROOT, "bench/web-root/bench-probe.js"), root)
    index = os.path.join(root, "index.html")
    with open(index) as f:
        html = f.read()
    html = re.sub(r"(<head[^>]*>)", r'\1<script src="/bench-probe.js"></script>', html, count=1)
    with open(index, "w") as f:
        f.write(html)
    subprocess.run(["node", os.path.join(ROOT, "bench/frames/build.mjs"), os.path.join(root, "bench-frames")],
                   check=True)
    return root


def start_keyring():
    """A private Secret Service for the shell's vault, unlocked for this run."""
    keyring = spawn(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                    stdin=subprocess.PIPE)
    keyring.stdin.write(b"bench")
    keyring.stdin.close()
    time.sleep(0.5)


class App:
    """The bench server with the client, a seeded team and the three signed-in programs, made on first use."""

    def __init__(self, web_root, home):
        self.web_root, self.home = web_root, home
        self._server = self._team = self._subjects = None
        self.flood_channels = []

    @property
    def server(self):
        if not self._server:
            self._server = Server(os.path.join(self.home, "server-data"), self.web_root)
        return self._server

    def team(self):
        if not self._team:
            per_minute = max(MEMORY_CHANNEL_MESSAGES, long_session.RATE_PER_S * 60)
            log(f"seeding: a team with {Team.posters_for(per_minute)} posters")
            team = Team(self.server.origin, Team.posters_for(per_minute))
            self.flood_channels = [team.channel(f"flood-{i:02d}") for i in range(1, FLOOD_CHANNELS + 1)]
            landing = next(c for c in team.conversations()["conversations"] if c["kind"] == "channel")["id"]
            images = [team.upload_image(team.owner, i) for i in range(IMAGES)]
            team.flood([landing], MEMORY_CHANNEL_MESSAGES,
                       attachments=lambda i: [images[(i // 5) % len(images)]] if i % 5 == 0 else None)
            after = next(c for c in team.conversations()["conversations"] if c["kind"] == "channel")["id"]
            if after != landing:
                log("seeding: the landing channel moved; the memory figure is on another channel")
            log(f"seeding: {MEMORY_CHANNEL_MESSAGES} messages, every fifth with one of {IMAGES} images")
            self._team = team
        return self._team

    def subjects(self):
        if not self._subjects:
            subjects = Subjects(self.server, self.web_root, self.team().token, self.home)
            subjects.sign_in()
            self._subjects = subjects
        return self._subjects


def main():
    wanted = [r for r in os.environ.get("BENCH_ROWS", ",".join(ROWS)).split(",") if r]
    load = " ".join(f"{x:.2f}" for x in os.getloadavg())
    log(f"rows {', '.join(wanted)}; load average {load}")
    figures, errors = [], []
    home = tempfile.mkdtemp(prefix="bench-app-")
    try:
        web_root = prepare_web_root()
        start_keyring()
        app = App(web_root, home)
        steps = {
            "client": client_size.measure,
            "frames": lambda: frames.measure(app.server),
            "server": server.measure,
            "timeline": timeline.measure,
            "board": board.measure,
            "desktop": lambda: desktop_row.measure(app.subjects()),
            "long": lambda: long_session.measure(app.subjects(), app.team(), app.flood_channels),
            "soak": soak.measure,
        }
        for name in wanted:
            log(f"row {name}")
            try:
                figures += steps[name]()
            except Exception as e:  # a failed row is reported and the others still run
                traceback.print_exc()
                errors.append(f"{name}: {e}")
    finally:
        stop_all()
        shutil.rmtree(home, ignore_errors=True)
    print_table(figures, load)
    for error in errors:
        print(f"  failed: {error}")
    log(f"written {save(figures, load, errors)}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
