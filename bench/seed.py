"""Puts a signed-in team on a bench server through its public API: an owner, poster accounts (the server
allows one account 300 messages a minute, so floods are spread over several), channels, images and
messages. Loopback only."""
import http.client
import json
import math
import struct
import threading
import time
import uuid
import zlib
from urllib.parse import urlparse

POSTS_PER_MINUTE = 290  # under the server's 300 per account, so a window never runs out mid-flood


# One kept-alive connection per thread and server, shared by every account: the account rides in each
# request's headers, so a connection per account and thread would only multiply the connections (the
# server allows one address a few hundred).
_connections = threading.local()

ATTEMPTS = 6  # a call gives up after this many refused or broken tries


def _retry_after_s(res, attempt):
    """The wait a 429 or 503 asks for, else a growing pause."""
    try:
        return min(10.0, float(res.getheader("retry-after", "")))
    except (TypeError, ValueError):
        return min(5.0, 0.2 * 2 ** attempt)


class Api:
    """One account against the bench server; `credential` is a bearer token or a session cookie."""

    def __init__(self, origin, token=None, cookie=None):
        url = urlparse(origin)
        assert url.hostname in ("localhost", "127.0.0.1"), "bench servers are loopback only"
        self.origin, self.host, self.port = origin, url.hostname, url.port
        self.token, self.cookie = token, cookie

    def _connection(self):
        key = (self.host, self.port)
        pool = getattr(_connections, "pool", None)
        if pool is None:
            pool = _connections.pool = {}
        if key not in pool:
            pool[key] = http.client.HTTPConnection(self.host, self.port, timeout=30)
        return pool[key]

    def _drop_connection(self):
        conn = getattr(_connections, "pool", {}).pop((self.host, self.port), None)
        if conn:
            conn.close()

    def call(self, method, path, body=None, content_type="application/json", raw=False):
        headers = {"origin": self.origin}
        if body is not None:
            headers["content-type"] = content_type
            if not isinstance(body, bytes):
                body = json.dumps(body).encode()
        if self.token:
            headers["authorization"] = f"Bearer {self.token}"
        if self.cookie:
            headers["cookie"] = f"bw_session={self.cookie}"
        for attempt in range(ATTEMPTS):
            last = attempt == ATTEMPTS - 1
            try:
                conn = self._connection()
                conn.request(method, "/api" + path, body=body, headers=headers)
                res = conn.getresponse()
                data = res.read()
            except (http.client.HTTPException, OSError):
                # A kept-alive connection the server closed or refused: try again on a fresh one.
                self._drop_connection()
                if last:
                    raise
                time.sleep(min(5.0, 0.1 * 2 ** attempt))
                continue
            if res.will_close:
                self._drop_connection()
            if res.status in (429, 503) and not last:
                time.sleep(_retry_after_s(res, attempt))
                continue
            break
        if res.status >= 300:
            raise RuntimeError(f"{method} {path}: {res.status} {data[:200]!r}")
        if raw:
            return res, data
        return json.loads(data) if data else None


def session_cookie(res):
    for name, value in res.getheaders():
        if name.lower() == "set-cookie" and value.startswith("bw_session="):
            return value.split(";", 1)[0].split("=", 1)[1]
    raise RuntimeError("no session cookie in the answer")


def png(width, height, seed):
    """A small PNG of coloured bands, different per seed, so every image is its own decoded bitmap."""
    rows = []
    for y in range(height):
        shade = (y * 255 // max(1, height - 1) + seed * 37) % 256
        rows.append(b"\x00" + bytes((shade, (seed * 53) % 256, 255 - shade)) * width)
    raw = zlib.compress(b"".join(rows), 6)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


class Team:
    """An owner (bearer token for the shell's vault, the same session as a cookie for browsers) and
    enough posters for `per_minute` messages a minute."""

    def __init__(self, origin, posters):
        self.origin = origin
        tag = uuid.uuid4().hex[:8]
        anon = Api(origin)
        owner = {"email": f"owner-{tag}@example.test", "password": "bench password 1", "name": "Bench Owner",
                 "handle": f"owner{tag}"}
        res, data = anon.call("POST", "/auth/signup", {**owner, "workspaceName": f"Bench {tag}", "session": "token"},
                              raw=True)
        self.token = json.loads(data)["sessionToken"]
        self.owner = Api(origin, token=self.token)
        self.posters = [self._invite(tag, i) for i in range(posters)]

    def _invite(self, tag, i):
        email = f"poster{i}-{tag}@example.test"
        invite = self.owner.call("POST", "/auth/invite", {"email": email})
        token = invite["inviteUrl"].rstrip("/").split("/")[-1]
        res, _ = Api(self.origin).call("POST", "/auth/accept-invite",
                                       {"token": token, "email": email, "password": "bench password 1",
                                        "name": f"Poster {i}", "handle": f"poster{i}{tag}"}, raw=True)
        return Api(self.origin, cookie=session_cookie(res))

    @staticmethod
    def posters_for(per_minute):
        return max(1, math.ceil(per_minute / POSTS_PER_MINUTE))

    def conversations(self):
        return self.owner.call("GET", "/conversations")

    def channel(self, name):
        return self.owner.call("POST", "/conversations", {"kind": "channel", "name": name})["id"]

    def upload_image(self, poster, seed, width=640, height=360):
        boundary = uuid.uuid4().hex
        body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"shot{seed}.png\"\r\n"
                f"Content-Type: image/png\r\n\r\n").encode() + png(width, height, seed) + f"\r\n--{boundary}--\r\n".encode()
        return poster.call("POST", "/uploads", body, content_type=f"multipart/form-data; boundary={boundary}")["key"]

    def flood(self, targets, total, rate_per_s=None, attachments=None, threads=8, stop=None):
        """Posts `total` messages round-robin over `targets`, spread over the posters, at most `rate_per_s`
        a second. `attachments(i)` may answer a list of upload keys for message i. Answers posts/s."""
        # Never faster than the posters' allowance: a refused post would end the run.
        allowance = len(self.posters) * POSTS_PER_MINUTE / 60
        rate_per_s = min(rate_per_s or allowance, allowance)
        next_index = [0]
        lock = threading.Lock()
        started = time.monotonic()
        errors = []

        def work():
            while not errors and not (stop and stop.is_set()):
                with lock:
                    i = next_index[0]
                    if i >= total:
                        return
                    next_index[0] += 1
                delay = started + i / rate_per_s - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                poster = self.posters[i % len(self.posters)]
                body = {"bodyMd": f"bench message {i} with a little **markdown** and a [link](https://example.com/{i})",
                        "clientMessageId": f"m_{uuid.uuid4().hex[:20]}"}
                keys = attachments(i) if attachments else None
                if keys:
                    body["attachments"] = [{"key": k} for k in keys]
                try:
                    poster.call("POST", f"/conversations/{targets[i % len(targets)]}/messages", body)
                except Exception as e:  # any failure ends the flood and is raised below, never just a thread
                    errors.append(e)

        workers = [threading.Thread(target=work, daemon=True) for _ in range(threads)]
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        if errors:
            raise errors[0]
        return total / max(1e-9, time.monotonic() - started)
