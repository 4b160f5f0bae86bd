"""The three programs the desktop figures compare, each showing the same client (the bench copy of
web/dist) signed in to the same account: the shell (token in its vault), the bare WebKitGTK window with the
shell's rendering settings (session cookie in its jar) and Chromium in app mode (cookie in its profile).
Each start answers a running subject with its pid, start-to-first-message-painted and a stop()."""
import os
import re
import subprocess
import threading

from harness import BUILD, ROOT, spawn, started_epoch_ms, stop, wait_until
from webdriver import DrivenWindow

PAINTED = "return window.__benchPaint || null"


class Running:
    def __init__(self, pid, start_ms, stop_fn, window=None):
        self.pid, self.start_ms, self._stop, self.window = pid, start_ms, stop_fn, window

    def ready_ms(self):
        """The shell's own figure: its "ready ms=" line (the page has booted, before any channel is drawn)."""
        m = re.search(r"ready ms=(\d+)", self.window.log_text()) if self.window else None
        return float(m.group(1)) if m else None

    def stop(self):
        self._stop()


class Subjects:
    def __init__(self, server, web_root, token, home):
        self.server, self.web_root, self.token = server, web_root, token
        self.chromium_profile = os.path.join(home, "chromium-profile")
        self.shell_env = dict(os.environ, KESTRUNE_SERVER=server.origin, KESTRUNE_TEST_AUTOMATION="1",
                              KESTRUNE_TEST_WEB_ROOT=web_root, KESTRUNE_NO_NOTIFY="1", KESTRUNE_NO_OPEN="1",
                              KESTRUNE_TEST_UPDATE_ORIGIN="http://127.0.0.1:9")

    def sign_in(self):
        """The shell's token goes into the vault through its own bridge; Chromium's cookie into its profile."""
        window = DrivenWindow(f"{BUILD}/bin/brindlow", env=self.shell_env)
        try:
            window.wait_for("the shell's bridge", "return !!window.__KESTRUNE__", 60)
            result = window.run_async(
                "const [t, done] = arguments; window.__KESTRUNE__.invoke('secret_set', {value: t})"
                ".then(() => done('ok'), (e) => done(String(e)));", self.token)
            if result != "ok":
                raise RuntimeError(f"vault refused the token: {result}")
        finally:
            window.close()
        subprocess.run(["node", os.path.join(ROOT, "bench/desktop/chromium-sign-in.mjs"), self.chromium_profile,
                        self.server.origin, self.token], check=True, capture_output=True, timeout=120)

    def _driven(self, binary, args=(), env=None):
        window = DrivenWindow(binary, args, env=env)
        try:
            painted = window.wait_for("the first message painted", PAINTED, 90)
        except Exception:
            window.close()
            raise
        return Running(window.pid, painted - started_epoch_ms(window.pid), window.close, window)

    def shell(self):
        return self._driven(f"{BUILD}/bin/brindlow", env=self.shell_env)

    def bare(self):
        return self._driven(f"{BUILD}/bin/brindlow-bare-webview",
                            [self.server.origin + "/", "--cookie", f"bw_session={self.token}", "--automation"])

    def chromium(self):
        proc = spawn(["chromium", f"--app={self.server.origin}/", f"--user-data-dir={self.chromium_profile}",
                      "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                      "--disable-component-update", "--disable-sync", "--password-store=basic",
                      "--window-size=1200,800", "--enable-logging=stderr"],
                     stderr=subprocess.PIPE, text=True)
        painted = {}

        def read():
            for line in proc.stderr:
                m = re.search(r"bench-painted ([\d.]+)", line)
                if m and "at" not in painted:
                    painted["at"] = float(m.group(1))

        threading.Thread(target=read, daemon=True).start()
        try:
            at = wait_until("Chromium's first message painted", lambda: painted.get("at"), 90)
        except Exception:
            stop(proc)
            raise
        return Running(proc.pid, at - started_epoch_ms(proc.pid), lambda: stop(proc))
