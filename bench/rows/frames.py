"""Frames: decoding "message.new" binary frames with the client's reader against JSON.parse of the same
events, inside a bare WebKitGTK window (the shell's engine) and in headless Chromium, and the bytes each
form puts on the wire. The page is built by bench/frames/build.mjs and served by the bench server."""
import json
import os
import subprocess

from harness import BUILD, ROOT, RUNS
from report import Figure, Goal
from webdriver import DrivenWindow

CHROMIUM_RUNNER = os.path.join(ROOT, "bench", "frames", "chromium.mjs")


def _webkit(url):
    window = DrivenWindow(f"{BUILD}/bin/brindlow-bare-webview", [url, "--automation"])
    try:
        return window.wait_for("the frame benchmark", "return window.__framesResult || null", 120)
    finally:
        window.close()


def _chromium(url):
    out = subprocess.run(["node", CHROMIUM_RUNNER, url], capture_output=True, text=True, check=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def measure(server):
    url = f"{server.origin}/bench-frames/index.html"
    webkit = [_webkit(url) for _ in range(RUNS)]
    chromium = [_chromium(url) for _ in range(RUNS)]
    per_frame_us = lambda results, key: [r[key] * 1000 / r["frames"] for r in results]
    speed = lambda results: [r["parseMs"] / r["decodeMs"] for r in results]
    first = webkit[0]
    return [
        Figure("Frames", "WebKitGTK decode binary", "µs/frame", per_frame_us(webkit, "decodeMs"),
               "JSON.parse", per_frame_us(webkit, "parseMs")),
        Figure("Frames", "WebKitGTK decode speed vs JSON", "×", speed(webkit), goal=Goal(1.0, at_most=False)),
        Figure("Frames", "Chromium decode binary", "µs/frame", per_frame_us(chromium, "decodeMs"),
               "JSON.parse", per_frame_us(chromium, "parseMs")),
        Figure("Frames", "Chromium decode speed vs JSON", "×", speed(chromium)),
        Figure("Frames", "bytes on the wire", "B/frame", [first["binaryBytes"] / first["frames"]],
               "JSON", [first["textBytes"] / first["frames"]], Goal(0.6, on_ratio=True)),
    ]
