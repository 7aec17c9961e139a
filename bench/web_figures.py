#!/usr/bin/python3
"""The browser page's figures in headless Chromium, each against the native
headless program's in the same run: the start of the page to the dialog
drawn, and a key press to the changed canvas.

The page is served from the loopback address with the browser's cache off
and past its service worker, so every load fetches, compiles and starts it
anew. A script the benchmark
puts into the page before it loads (chromium.CANVAS_RECORDER) notes the time
of every canvas update and of every keydown event on the page's clock; keys are
typed through the DevTools protocol, so they travel the browser's own input
path to the page, its event queue, the kernel and the canvas.

    web_figures.py SITE_DIR BENCH_BUILD_DIR [--json FILE]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import chromium  # noqa: E402
import process_figures  # noqa: E402

STARTS = 5
KEY_PRESSES = 20
NATIVE_KEYS = 20000  # Tabs in the native run that the per-key figure is taken from
SETTLE_SECONDS = 0.5  # no canvas update for this long: the page is settled
START_TIMEOUT_S = 30

def settled(tab):
    """Waits until the canvas has been drawn and then left alone a while;
    the times of its updates."""
    deadline = time.monotonic() + START_TIMEOUT_S
    count, since = -1, time.monotonic()
    while time.monotonic() < deadline:
        drawn = tab.evaluate("window.benchDrawn")
        if len(drawn) != count:
            count, since = len(drawn), time.monotonic()
        elif count > 0 and time.monotonic() - since >= SETTLE_SECONDS:
            return drawn
        time.sleep(0.02)
    raise RuntimeError("the page never settled")


def page_figures(site):
    starts, keys = [], []
    with chromium.PageServer(site) as server, chromium.Chromium() as browser:
        tab = browser.new_tab()
        tab.call("Network.setBypassServiceWorker", bypass=True)
        tab.before_load(chromium.CANVAS_RECORDER)
        for _ in range(STARTS):
            tab.load(server.url())
            starts.append(settled(tab)[-1] / 1e3)  # ms since the navigation began
        for _ in range(KEY_PRESSES):
            before = len(tab.evaluate("window.benchDrawn"))
            tab.key("Tab")
            drawn = tab.wait_for("window.benchDrawn.length > %d && window.benchDrawn" % before)
            pressed = tab.evaluate("window.benchKeys")[-1]
            keys.append((drawn[before] - pressed) / 1e3)
    return {"web_start_s": statistics.median(starts), "web_key_median_s": statistics.median(keys),
            "web_key_max_s": max(keys), "web_key_presses": len(keys)}


def native_figures(program):
    """The headless program's start to the dialog waiting, and its time for
    a key press to the changed frame: a run of many Tabs against none."""
    with tempfile.TemporaryDirectory() as scratch:
        figures = process_figures.headless_figures(program, scratch)
        script = os.path.join(scratch, "tabs.txt")
        with open(script, "w") as out:
            out.write("key Tab\n" * NATIVE_KEYS)
        runs = []
        for _ in range(process_figures.STARTS):
            started = time.monotonic()
            subprocess.run([program, "--headless", "--script", script, "--printer", os.devnull],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            runs.append(time.monotonic() - started)
    figures["headless_key_s"] = max(0.0, statistics.median(runs) - figures["headless_start_s"]) / NATIVE_KEYS
    return figures


def measure(site, bench_build):
    if not chromium.chromium_path():
        raise RuntimeError("no chromium")
    figures = native_figures(os.path.join(bench_build, "app", "dmpsetup"))
    figures.update(page_figures(site))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("site")
    parser.add_argument("bench_build")
    parser.add_argument("--json", help="write the figures to this file")
    args = parser.parse_args()
    process_figures.report(measure(args.site, args.bench_build), args.json)


if __name__ == "__main__":
    sys.exit(main())
