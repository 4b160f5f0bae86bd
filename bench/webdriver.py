"""The WebKitGTK windows under WebKitWebDriver (the shell through its automation test switch, the bare
window through --automation): start one, run script in its page, find the program it launched."""
import base64
import json
import os
import subprocess
import tempfile
import subprocess
import time
import urllib.request

from harness import alive, children, free_port, spawn, stop, wait_until


class DrivenWindow:
    def __init__(self, binary, args=(), env=None):
        self.port = free_port()
        # The driven program writes to the driver's output: kept, so its own log lines can be read.
        self.output = tempfile.TemporaryFile(mode="w+")
        self.driver = spawn(["WebKitWebDriver", f"--port={self.port}"], env=env, stdout=self.output,
                            stderr=subprocess.STDOUT)
        self.base = f"http://127.0.0.1:{self.port}"
        wait_until("webdriver", self._status, 20)
        session = self._call("POST", "/session", {
            "capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {"binary": binary, "args": list(args)}}}})
        self.sid = session["sessionId"]
        self.pid = wait_until("the driven program", lambda: (children(self.driver.pid) or [None])[0], 10)

    def _status(self):
        try:
            with urllib.request.urlopen(self.base + "/status", timeout=2) as r:
                return r.status == 200
        except OSError:
            return False

    def _call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"content-type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=120) as r:
                return json.loads(r.read())["value"]
        except urllib.error.HTTPError as e:
            value = json.loads(e.read() or b"{}").get("value", {})
            raise RuntimeError(f"webdriver {path}: {value.get('error')} {value.get('message')}") from None

    def run(self, script, *args):
        return self._call("POST", f"/session/{self.sid}/execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        return self._call("POST", f"/session/{self.sid}/execute/async", {"script": script, "args": list(args)})

    def log_text(self):
        self.output.seek(0)
        return self.output.read()

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(base64.b64decode(self._call("GET", f"/session/{self.sid}/screenshot")))
        return path

    def wait_for(self, what, script, timeout_s=60):
        return wait_until(what, lambda: self.run(script), timeout_s, 0.1)

    def close(self):
        pids = [self.pid, *children(self.driver.pid)]
        try:
            self._call("DELETE", f"/session/{self.sid}")
        except (RuntimeError, OSError):
            pass
        stop(self.driver)
        # The driver does not always end the program it started.
        for pid in set(pids):
            try:
                os.kill(pid, 15)
            except ProcessLookupError:
                pass
        wait_until("the driven program to end", lambda: not any(alive(p) for p in pids), 10)
        self.output.close()
        time.sleep(0.3)
