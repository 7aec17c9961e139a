#!/usr/bin/python3
"""The page in headless Chromium, loaded from a local server: its first
screen against the headless program's framebuffer, the dialog driven by
mouse and keys through the browser, the download, Cancel, restarting, the
idle page's CPU, and the WebUSB printer path with a stand-in navigator.usb
that the test injects before the page loads; the page's words, its layout
at three window sizes, its screen crisp at three device pixel ratios, the
site folder, the page offline after one visit, opened as a file, and its
size with gzip.

    browser_test.py SITE_DIR NATIVE_BUILD_DIR
"""

import gzip
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image, ImageChops

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium  # noqa: E402

WEB_BUILD = NATIVE_BUILD = None

WIDTH, HEIGHT = 640, 480
# The pointer starts at the screen's centre; the arrow's hot spot is one
# pixel in from its top left corner.
POINTER_SQUARE = (319, 239, 335, 255)  # left, top, right, bottom (exclusive)
# Centres of the dialog's controls.
GO, CANCEL = (524, 202), (524, 258)
CPI_17, NLQ = (367, 207), (371, 319)
OK_BUTTON_KEY = "Enter"  # the report's OK button has the focus

TEN_CPI_DRAFT = bytes.fromhex("1B211B211B4901")
TEN_CPI_NLQ = bytes.fromhex("1B211B211B4902")
SEVENTEEN_CPI_NLQ = bytes.fromhex("1B211B210F8F1B4902")

# What the site folder holds: the page, its program, icons and manifest.
SITE_FILES = ["index.html", "page.js", "page.css", "manifest.webmanifest", "service-worker.js", "icon-32.png",
              "icon-192.png", "icon-512.png", "dmpsetup.js", "dmpsetup.wasm", "dmpsetup.data"]
BODY_MARGIN = 8  # page.css
SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# The names of the caches the page's service worker keeps.
KEPT_CACHES = "navigator.serviceWorker.ready.then(() => caches.keys())"

DOWNLOAD_TIMEOUT_S = 20
PRINTER_TIMEOUT_S = 10  # the page's
IDLE_SECONDS = 5


def headless_start_frame():
    """The headless program's first screen (without the pointer), as RGB."""
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "script")
        frame = os.path.join(work, "start.png")
        with open(script, "w") as out:
            out.write("framebuffer %s\n" % frame)
        subprocess.run([os.path.join(NATIVE_BUILD, "app", "dmpsetup"), "--headless", "--script", script,
                        "--drive", "C=" + os.path.join(NATIVE_BUILD, "data"), "--printer", os.devnull],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        with Image.open(frame) as image:
            return image.convert("RGB").tobytes()


def differing_pixels(canvas_rgba, expected_rgb, skip=None):
    differing = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if skip and skip[0] <= x < skip[2] and skip[1] <= y < skip[3]:
                continue
            i = y * WIDTH + x
            if canvas_rgba[4 * i:4 * i + 3] != expected_rgb[3 * i:3 * i + 3]:
                differing.append((x, y))
    return differing


# A stand-in for WebUSB with one printer: interface 0 is of another class,
# interface 1 is the printer class's with a bulk IN (1) and a bulk OUT (2)
# endpoint. window.usbCalls records what the page asked of it. The device's
# behaviour is BEHAVIOUR: "ok", "never" (the transfer never completes),
# "stall", "gone" (unplugged: open fails) or "refused" (claiming fails).
STAND_IN_USB = """
(() => {
  const behaviour = BEHAVIOUR;
  const calls = window.usbCalls = [];
  const endpoint = (number, direction) => ({endpointNumber: number, direction, type: "bulk", packetSize: 64});
  const other = {alternateSetting: 0, interfaceClass: 255, endpoints: [endpoint(3, "out")]};
  const printer = {alternateSetting: 0, interfaceClass: 7, interfaceSubclass: 1, interfaceProtocol: 2,
                   endpoints: [endpoint(1, "in"), endpoint(2, "out")]};
  const configuration = {configurationValue: 1, interfaces: [
      {interfaceNumber: 0, alternate: other, alternates: [other]},
      {interfaceNumber: 1, alternate: printer, alternates: [printer]}]};
  const refuse = (name) => Promise.reject(new DOMException("stand-in " + name, name));
  const device = {
    productName: "Stand-in Printer", manufacturerName: "Test", vendorId: 0x1234, productId: 0x5678,
    opened: false, configuration: null, configurations: [configuration],
    open() { calls.push(["open"]); if (behaviour === "gone") return refuse("NotFoundError");
             this.opened = true; return Promise.resolve(); },
    selectConfiguration(value) { calls.push(["selectConfiguration", value]); this.configuration = configuration;
                                 return Promise.resolve(); },
    claimInterface(number) { calls.push(["claimInterface", number]);
                             return behaviour === "refused" ? refuse("NetworkError") : Promise.resolve(); },
    releaseInterface(number) { calls.push(["releaseInterface", number]); return Promise.resolve(); },
    clearHalt(direction, number) { calls.push(["clearHalt", direction, number]); return Promise.resolve(); },
    transferOut(number, data) {
      calls.push(["transferOut", number, Array.from(data)]);
      if (behaviour === "never") return new Promise(() => {});
      if (behaviour === "stall") return Promise.resolve({status: "stall", bytesWritten: 0});
      return Promise.resolve({status: "ok", bytesWritten: data.byteLength});
    },
    close() { calls.push(["close"]); this.opened = false; return Promise.resolve(); },
  };
  const usb = {
    requestDevice(options) { calls.push(["requestDevice", options]); return Promise.resolve(device); },
    getDevices() { return Promise.resolve([device]); },
    addEventListener() {}, removeEventListener() {},
  };
  Object.defineProperty(Navigator.prototype, "usb", {get: () => usb, configurable: true});
})();
"""


# Notes the audio contexts the page makes and every tone it plays: the
# oscillator's wave, frequency and length.
TONE_RECORDER = """
(() => {
  window.audioContextsMade = 0;
  window.tonesPlayed = [];
  const Original = window.AudioContext;
  window.AudioContext = class extends Original {
    constructor(...options) { super(...options); window.audioContextsMade++; }
    createOscillator() {
      const node = super.createOscillator();
      const start = node.start.bind(node), stop = node.stop.bind(node);
      let startedAt = 0;
      node.start = (when) => { startedAt = when || this.currentTime; start(when); };
      node.stop = (when) => { window.tonesPlayed.push([node.type, node.frequency.value, when - startedAt]); stop(when); };
      return node;
    }
  };
})();
"""
TITLE_BAR = (300, 90)  # the dialog's window is fixed: a click there is refused with the error tones
ERROR_TONES_HZ = (2217.46, 1244.51)
ERROR_TONE_S = 0.042


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.start_frame = headless_start_frame()
        cls.server = chromium.PageServer(WEB_BUILD).__enter__()
        cls.browser = chromium.Chromium().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.server.__exit__(None, None, None)

    def setUp(self):
        self.tab = None

    def tearDown(self):
        self.close_tab()

    def close_tab(self):
        if self.tab:
            self.browser.connection.call("Target.closeTarget", targetId=self.tab.target)
            self.browser.connection.events.clear()
            self.downloads.cleanup()
            self.tab = None

    def open_page(self, usb_behaviour=None):
        """The page in a new tab, with the stand-in WebUSB when usb_behaviour
        is given."""
        self.tab_with(STAND_IN_USB.replace("BEHAVIOUR", json.dumps(usb_behaviour)) if usb_behaviour else None)

    def tab_with(self, script, viewport=None):
        """The page in a new tab, its downloads in a new directory, with the
        test's script run before the page's own, in a window of the
        viewport's size (width, height) where given."""
        self.close_tab()
        self.downloads = tempfile.TemporaryDirectory()
        self.tab = self.browser.new_tab(download_dir=self.downloads.name)
        if viewport:
            self.tab.set_viewport(*viewport)
        if script:
            self.tab.before_load(script)
        self.tab.load(self.server.url())
        self.wait_for_start_frame()

    def wait_for_start_frame(self, tab=None):
        tab = tab or self.tab
        deadline = time.monotonic() + chromium.START_TIMEOUT_S
        while differing_pixels(tab.canvas_pixels(), self.start_frame, POINTER_SQUARE):
            if time.monotonic() > deadline:
                self.fail("the dialog never appeared on the canvas")
            time.sleep(0.1)

    def status(self):
        return self.tab.evaluate("document.getElementById('status').textContent")

    def wait_for_end(self):
        self.tab.wait_for("!document.getElementById('ended').hidden", timeout=DOWNLOAD_TIMEOUT_S)

    def act(self, steps):
        for step in steps:
            if isinstance(step, tuple):
                self.tab.click_screen(*step)
            else:
                self.tab.key(step)

    def downloaded(self, browser=None, folder=None):
        browser, folder = browser or self.browser, folder or self.downloads.name
        done = browser.connection.wait_event("Browser.downloadProgress", DOWNLOAD_TIMEOUT_S,
                                             lambda p: p.get("state") == "completed")
        path = os.path.join(folder, "dmp440.prn")
        self.assertTrue(os.path.exists(path), done)
        with open(path, "rb") as f:
            return f.read()

    def test_first_screen_is_the_headless_programs_framebuffer(self):
        self.open_page()
        pixels = self.tab.canvas_pixels()
        self.assertEqual(len(pixels), WIDTH * HEIGHT * 4)
        self.assertEqual(differing_pixels(pixels, self.start_frame, POINTER_SQUARE), [])
        # The program's own pointer is drawn, the page's is hidden over the canvas.
        self.assertNotEqual(differing_pixels(pixels, self.start_frame), [])
        look = self.tab.evaluate("""(() => {
            const canvas = document.getElementById("screen");
            const style = getComputedStyle(canvas);
            return [canvas.width, canvas.height, canvas.getBoundingClientRect().width,
                    canvas.getBoundingClientRect().height, style.imageRendering, style.cursor,
                    window.devicePixelRatio];
        })()""")
        width, height, shown_width, shown_height, rendering, cursor, ratio = look
        self.assertEqual((width, height), (WIDTH, HEIGHT))
        scale = shown_width * ratio / WIDTH
        self.assertEqual(scale, round(scale))
        self.assertGreaterEqual(scale, 2, "the test's window has room for twice the size")
        self.assertEqual(shown_height * ratio, HEIGHT * scale)
        self.assertEqual((rendering, cursor), ("pixelated", "none"))

    def test_the_whole_page_transfers_under_200_kb_with_gzip(self):
        # A browser of its own, so that the page is fetched, not taken from
        # a service worker's cache.
        with chromium.Chromium() as browser:
            tab = browser.new_tab()
            tab.load(self.server.url())
            tab.wait_for("document.getElementById('status').textContent === ''")
            transfers = tab.evaluate("""performance.getEntriesByType("navigation")
                .concat(performance.getEntriesByType("resource"))
                .map((entry) => [entry.name.split("/").pop(), entry.transferSize])""")
        names = {name for name, size in transfers}
        self.assertLessEqual({"dmpsetup.data", "dmpsetup.js", "dmpsetup.wasm", "index.html", "page.css",
                              "page.js"}, names)
        self.assertLessEqual(names, set(SITE_FILES))
        total = sum(size for name, size in transfers)
        self.assertLess(total, 1.5e6)
        # As a server that compresses sends them: what the page fetches, and
        # what the browser fetches for it (the favicon, the manifest and its
        # icon, the service worker) whether or not it had by now.
        loaded = names | {"icon-32.png", "icon-192.png", "manifest.webmanifest", "service-worker.js"}
        compressed = {name: len(gzip.compress(read(os.path.join(WEB_BUILD, name)), 9)) for name in loaded}
        print("\nthe page transfers %d bytes, %d with gzip (%s)" % (
            total, sum(compressed.values()), ", ".join("%s %d" % item for item in sorted(compressed.items()))),
              file=sys.stderr)
        self.assertLessEqual(sum(compressed.values()), 200000)

    def test_go_offers_the_chosen_codes_as_a_download(self):
        cases = [
            ("17 cpi, NLQ and GO clicked", [CPI_17, NLQ, GO], SEVENTEEN_CPI_NLQ),
            # Six Tabs reach "NLQ", Space selects it, the seventh Tab is back on GO.
            ("Tab and Space", ["Tab"] * 6 + ["Space", "Tab", "Enter"], TEN_CPI_NLQ),
            ("Shift+Tab and Space", ["Shift+Tab", "Space"] + ["Shift+Tab"] * 6 + ["Enter"], TEN_CPI_NLQ),
            ("Esc does not close", ["Esc", "Esc", "Enter"], TEN_CPI_DRAFT),
        ]
        for name, steps, sent in cases:
            with self.subTest(name):
                self.open_page()
                self.act(steps)
                self.assertEqual(self.downloaded().hex(" "), sent.hex(" "))
                self.wait_for_end()
                self.assertEqual(self.status(), "saved as dmp440.prn")

    def test_cancel_sends_nothing_and_the_program_starts_again(self):
        self.open_page()
        self.act([CPI_17, CANCEL])
        self.wait_for_end()
        self.assertEqual(self.status(), "Cancelled: nothing sent")
        self.assertEqual(self.tab.evaluate("document.getElementById('text').textContent"), "")
        with self.assertRaises(TimeoutError):
            self.browser.connection.wait_event("Browser.downloadWillBegin", 1)
        self.assertEqual(os.listdir(self.downloads.name), [])
        # Keys on the ended screen are not for the next run.
        self.tab.click_screen(10, 10)
        self.act(["Enter"])
        self.tab.click_element("restart")
        self.wait_for_start_frame()
        with self.assertRaises(TimeoutError):
            self.browser.connection.wait_event("Browser.downloadWillBegin", 1)
        self.assertEqual(self.status(), "")
        self.act(["Enter"])
        self.assertEqual(self.downloaded().hex(" "), TEN_CPI_DRAFT.hex(" "))

    def test_error_tones_are_square_waves_once_the_user_has_touched_the_page(self):
        self.tab_with(TONE_RECORDER)
        self.assertEqual(self.tab.evaluate("window.audioContextsMade"), 0)
        self.act(["Esc"])  # the first gesture; Esc does nothing in the dialog
        self.tab.wait_for("window.audioContextsMade === 1")
        self.act([TITLE_BAR])
        tones = self.tab.wait_for("window.tonesPlayed.length >= 2 && window.tonesPlayed")
        self.assertEqual(len(tones), 2)
        for (wave, hz, seconds), wanted_hz in zip(tones, ERROR_TONES_HZ):
            self.assertEqual(wave, "square")
            self.assertAlmostEqual(hz, wanted_hz, delta=1)
            self.assertAlmostEqual(seconds, ERROR_TONE_S, delta=0.001)

    def test_the_waiting_page_uses_under_one_percent_of_a_core(self):
        # A browser of its own: nothing but this page runs in it.
        with chromium.Chromium() as browser:
            tab = browser.new_tab()
            tab.before_load(chromium.CANVAS_RECORDER)
            tab.load(self.server.url())
            tab.wait_for("window.benchDrawn.length > 0")
            time.sleep(1)  # the page's start-up work is done
            page_before, all_before = browser.cpu_seconds(), browser.cpu_seconds(renderers_only=False)
            drawn_before = tab.evaluate("window.benchDrawn.length")
            started = time.monotonic()
            time.sleep(IDLE_SECONDS)
            elapsed = time.monotonic() - started
            page = browser.cpu_seconds() - page_before
            everything = browser.cpu_seconds(renderers_only=False) - all_before
            # The canvas is drawn only when the screen changed.
            self.assertEqual(tab.evaluate("window.benchDrawn.length"), drawn_before)
        print("\nidle page: %.3f s of CPU in %.1f s (%.2f%% of a core; the whole browser %.2f%%)" % (
            page, elapsed, 100 * page / elapsed, 100 * everything / elapsed), file=sys.stderr)
        self.assertLess(page / elapsed, 0.01)

    def test_go_sends_to_the_claimed_printer_interface(self):
        self.open_page("ok")
        self.tab.click_element("connect")
        self.tab.wait_for("document.getElementById('printer').textContent.startsWith('Connected')")
        self.act([CPI_17, NLQ, GO])
        self.wait_for_end()
        self.assertEqual(self.status(), "codes sent to Stand-in Printer")
        calls = self.tab.evaluate("window.usbCalls")
        self.assertEqual(calls[0], ["requestDevice", {"filters": [{"classCode": 7}]}])
        self.assertEqual(calls[1:], [["open"], ["selectConfiguration", 1], ["claimInterface", 1],
                                     ["transferOut", 2, list(SEVENTEEN_CPI_NLQ)], ["releaseInterface", 1],
                                     ["close"]])
        with self.assertRaises(TimeoutError):
            self.browser.connection.wait_event("Browser.downloadWillBegin", 0.5)

    def test_printer_failures_end_in_the_unrecoverable_error_report(self):
        transfer = ["transferOut", 2, list(TEN_CPI_DRAFT)]
        # name, the stand-in's behaviour, the error number, its calls before
        # the page closes it, and the way out the status line gives
        cases = [
            ("transfer never completes", "never", 24, transfer, ""),
            ("endpoint stalls", "stall", 24, ["clearHalt", "out", 2], ""),
            ("printer unplugged", "gone", 68, ["open"], ""),
            ("interface refused", "refused", 70, ["claimInterface", 1],
             "The system's own printer driver holds the printer (on Linux, usblp). Choose \u201cSave as a "
             "download instead\u201d"),
        ]
        for name, behaviour, number, last_call, way_out in cases:
            with self.subTest(name):
                self.open_page(behaviour)
                self.tab.click_element("connect")
                self.tab.wait_for("document.getElementById('printer').textContent.startsWith('Connected')")
                before = rgb_of(self.tab.canvas_pixels())
                started = time.monotonic()
                self.act(["Enter"])
                self.tab.wait_for("document.getElementById('status').textContent.startsWith('Not sent')",
                                  timeout=PRINTER_TIMEOUT_S + DOWNLOAD_TIMEOUT_S)
                if behaviour == "never":
                    self.assertGreaterEqual(time.monotonic() - started, PRINTER_TIMEOUT_S - 0.5)
                self.assertIn("error %d" % number, self.status())
                self.assertIn(way_out, self.status())
                if not way_out:
                    self.assertNotIn("driver", self.status())
                self.assertEqual(self.tab.evaluate("window.usbCalls.slice(-2)"), [last_call, ["close"]])
                # The report stays on the screen until its OK is pressed.
                deadline = time.monotonic() + DOWNLOAD_TIMEOUT_S
                while len(differing_pixels(self.tab.canvas_pixels(), before)) < 1000:
                    self.assertLess(time.monotonic(), deadline, "no report on the screen")
                    time.sleep(0.1)
                self.assertTrue(self.tab.evaluate("document.getElementById('ended').hidden"))
                self.act([OK_BUTTON_KEY])
                self.wait_for_end()
                self.assertIn("error %d" % number, self.status())


    def test_the_page_says_what_it_does_and_how_to_send_the_file_on(self):
        self.open_page()
        heading = self.tab.evaluate("document.querySelector('h1').textContent")
        self.assertIn("dmpsetup", heading)
        self.assertIn("Your friend the TANDY DMP 440", heading)
        text = self.tab.evaluate("document.body.innerText")
        for words in ["pitch", "print quality", "GO sends the printer the codes", "Cancel sends nothing",
                      "Connect a USB printer", "GO saves the codes as the download dmp440.prn"]:
            self.assertIn(words, text)
        # What a screen reader finds: the panel's buttons by their names, and
        # the line that says what happened as a live region.
        tree = self.tab.call("Accessibility.getFullAXTree")["nodes"]
        named = {(n["role"]["value"], n.get("name", {}).get("value")) for n in tree if not n.get("ignored")}
        self.assertIn(("button", "Connect a USB printer"), named)
        self.assertIn(("heading", "Printer"), named)
        self.assertEqual(self.tab.evaluate("document.getElementById('status').getAttribute('role')"), "status")
        self.assertTrue(self.tab.evaluate("document.getElementById('send-on').hidden"))
        self.act(["Enter"])
        self.downloaded()
        self.wait_for_end()
        self.assertEqual(self.status(), "saved as dmp440.prn")
        # Each way to send the file on: what it is for, and its commands.
        # Through CUPS the queue is named, never
        # the default printer; on Windows LPT1 reaches only a real parallel
        # port, and a USB printer is sent to through its share.
        ways = self.tab.evaluate("[...document.querySelectorAll('#send-on li')].map((way) => "
                                 "[way.textContent.replace(/\\s+/g, ' '), "
                                 "[...way.querySelectorAll('code')].map((c) => c.textContent)])")
        self.assertEqual([commands for text, commands in ways], [
            ["lpstat -v", "lp -d QUEUE -o raw dmp440.prn"],
            ["cat dmp440.prn > /dev/usb/lp0"],
            ["copy /b dmp440.prn LPT1"],
            ["copy /b dmp440.prn \\\\localhost\\SHARE"],
        ])
        for (text, commands), words in zip(ways, ["Linux or macOS, through CUPS", "Linux, USB",
                                                  "a printer on a real parallel port", "a USB printer: share it"]):
            self.assertIn(words, text)
        self.tab.click_element("restart")
        self.assertTrue(self.tab.evaluate("document.getElementById('send-on').hidden"))

    def test_a_connected_printer_can_be_left_for_the_download(self):
        self.open_page("ok")
        self.assertTrue(self.tab.evaluate("document.getElementById('disconnect').hidden"))
        self.tab.click_element("connect")
        self.tab.wait_for("!document.getElementById('disconnect').hidden")
        self.tab.click_element("disconnect")
        self.assertIn("No printer connected", self.tab.evaluate("document.getElementById('printer').textContent"))
        self.act(["Enter"])
        self.assertEqual(self.downloaded().hex(" "), TEN_CPI_DRAFT.hex(" "))
        self.assertEqual(self.tab.evaluate("window.usbCalls.map((call) => call[0])"), ["requestDevice"])

    def test_the_screen_fits_the_window_at_three_sizes(self):
        # window, the canvas's whole scale, the printer panel beside the
        # canvas or below; in the narrow window the canvas is wider than its
        # box and pans inside it
        cases = [((1280, 1024), 1, "beside"), ((1920, 937), 2, "beside"), ((390, 844), 1, "below")]
        for (width, height), scale, panel in cases:
            with self.subTest("%d x %d" % (width, height)):
                self.tab_with(TONE_RECORDER, viewport=(width, height))
                look = self.tab.evaluate("""(() => {
                    const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
                    return {canvas: box("screen"), box: box("screen-box"), side: box("side"),
                            clientWidth: document.documentElement.clientWidth,
                            scrollWidth: document.documentElement.scrollWidth};
                })()""")
                canvas, side = look["canvas"], look["side"]
                self.assertLessEqual(look["scrollWidth"], look["clientWidth"], "a horizontal scroll bar")
                self.assertLessEqual(side["right"], look["clientWidth"])
                self.assertLessEqual(look["box"]["right"], look["clientWidth"])
                self.assertEqual((canvas["width"], canvas["height"]), (WIDTH * scale, HEIGHT * scale))
                if panel == "beside":
                    self.assertGreater(side["left"], canvas["right"])
                else:
                    self.assertGreater(side["top"], look["box"]["bottom"])
                if canvas["right"] > look["box"]["right"]:
                    # A finger's swipe to the left pans the screen to GO. It
                    # starts on the title bar, where a press would be
                    # refused with the error tones: a swipe presses nothing.
                    self.act(["Esc"])  # lets the page start its audio
                    self.tab.wait_for("window.audioContextsMade === 1")
                    x, y = self.tab.screen_to_page(*TITLE_BAR)
                    self.tab.swipe_page(x, y, look["box"]["right"] - canvas["right"])
                    self.tab.wait_for("document.getElementById('screen-box').scrollLeft > 0")
                # GO is on the screen and a tap on it sends the codes.
                x, y = self.tab.screen_to_page(*GO)
                self.assertTrue(look["box"]["left"] <= x < look["box"]["right"] and 0 <= y < height, (x, y))
                self.tab.tap_page(x, y)
                self.assertEqual(self.downloaded().hex(" "), TEN_CPI_DRAFT.hex(" "))
                self.assertEqual(self.tab.evaluate("window.tonesPlayed"), [])
                # The panel, grown by the ways to send the file on, still fits
                # the width.
                self.wait_for_end()
                self.assertLessEqual(*self.tab.evaluate(
                    "[document.documentElement.scrollWidth, document.documentElement.clientWidth]"))

    def test_the_screen_is_crisp_in_a_phones_window_at_every_pixel_ratio(self):
        # What the page shows of the canvas, in device pixels, is the
        # canvas's own pixels each drawn as a whole square block of them;
        # where the canvas is wider than the window it pans in its box.
        for ratio in (1, 2, 3):
            with self.subTest("ratio %d" % ratio), chromium.Chromium(ratio=ratio) as browser:
                tab = browser.new_tab()
                tab.set_viewport(390, 844)
                tab.load(self.server.url())
                self.wait_for_start_frame(tab)
                look = tab.evaluate("""(() => {
                    const box = document.getElementById("screen-box");
                    return {canvas: document.getElementById("screen").getBoundingClientRect().toJSON(),
                            box: box.getBoundingClientRect().toJSON(), boxHeight: box.clientHeight,
                            clientWidth: document.documentElement.clientWidth,
                            scrollWidth: document.documentElement.scrollWidth, ratio: window.devicePixelRatio};
                })()""")
                self.assertEqual(look["ratio"], ratio)
                self.assertLessEqual(look["scrollWidth"], look["clientWidth"], "the page scrolls sideways")
                canvas, box = look["canvas"], look["box"]
                scale = round(canvas["width"] * ratio / WIDTH)
                self.assertGreaterEqual(scale, 1)
                expected = Image.frombytes("RGBA", (WIDTH, HEIGHT), tab.canvas_pixels()).convert("RGB")
                expected = expected.resize((WIDTH * scale, HEIGHT * scale), Image.NEAREST)
                left, top = round(canvas["left"] * ratio), round(canvas["top"] * ratio)
                shown = (max(left, round(box["left"] * ratio)), max(top, round(box["top"] * ratio)),
                         min(left + WIDTH * scale, round(box["right"] * ratio)),
                         min(top + HEIGHT * scale, round((box["top"] + look["boxHeight"]) * ratio)))
                with Image.open(io.BytesIO(tab.screenshot())) as shot:
                    got = shot.convert("RGB").crop(shown)
                want = expected.crop((shown[0] - left, shown[1] - top, shown[2] - left, shown[3] - top))
                self.assertGreater(got.width * got.height, WIDTH * HEIGHT / 4)
                self.assertIsNone(ImageChops.difference(got, want).getbbox(),
                                  "scale %d, the canvas at %s, shown %s" % (scale, canvas, shown))

    def test_the_site_folder_holds_the_site_only(self):
        self.assertEqual(sorted(os.listdir(WEB_BUILD)), sorted(SITE_FILES))
        manifest = json.loads(read(os.path.join(WEB_BUILD, "manifest.webmanifest")))
        self.assertEqual(manifest["display"], "standalone")
        self.assertIn("TANDY DMP 440", manifest["name"])
        self.assertTrue(manifest["theme_color"].startswith("#"))
        self.assertEqual([icon["sizes"] for icon in manifest["icons"]], ["192x192", "512x512"])
        for icon in manifest["icons"] + [{"src": "icon-32.png", "sizes": "32x32"}]:
            with Image.open(os.path.join(WEB_BUILD, icon["src"])) as image:
                self.assertEqual("%dx%d" % image.size, icon["sizes"])
                self.assertEqual(image.mode, "RGBA")
        # The page names its favicon and manifest, and Chromium finds nothing
        # missing to offer installing it.
        self.open_page()
        links = self.tab.evaluate("[...document.querySelectorAll('link[rel=icon], link[rel=manifest]')]"
                                  ".map((link) => link.getAttribute('href'))")
        self.assertEqual(links, ["icon-32.png", "manifest.webmanifest"])
        self.tab.wait_for("navigator.serviceWorker.controller !== null")
        self.assertEqual(self.tab.call("Page.getInstallabilityErrors")["installabilityErrors"], [])

    def test_after_one_visit_the_page_works_offline(self):
        # A server and a browser of its own: the first visit, and then no
        # server at all.
        with chromium.PageServer(WEB_BUILD) as server, chromium.Chromium() as browser, \
                tempfile.TemporaryDirectory() as downloads:
            tab = browser.new_tab(download_dir=downloads)
            tab.load(server.url())
            self.wait_for_start_frame(tab)
            caches = tab.evaluate(KEPT_CACHES, await_promise=True)
            tab.wait_for("navigator.serviceWorker.controller !== null")
            server.__exit__(None, None, None)  # stopped again on leaving: a no-op
            # One cache, named for this build's version.
            self.assertEqual(len(caches), 1)
            self.assertIn('"%s"' % caches[0], read(os.path.join(WEB_BUILD, "service-worker.js")).decode())
            tab.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                     uploadThroughput=-1)
            tab.reload()
            self.assertEqual(tab.evaluate("fetch('no-such-file').then(() => 'fetched', () => 'offline')",
                                          await_promise=True), "offline")
            self.wait_for_start_frame(tab)
            tab.key("Enter")
            self.assertEqual(self.downloaded(browser, downloads).hex(" "), TEN_CPI_DRAFT.hex(" "))

    def test_a_new_build_replaces_what_the_browser_kept(self):
        with tempfile.TemporaryDirectory() as site:
            # The build a minute ago: the server's "not modified" goes by
            # whole seconds.
            earlier = time.time() - 60
            for name in SITE_FILES:
                shutil.copy(os.path.join(WEB_BUILD, name), site)
                os.utime(os.path.join(site, name), (earlier, earlier))
            with chromium.PageServer(site) as server, chromium.Chromium() as browser:
                tab = browser.new_tab()
                tab.load(server.url())
                tab.wait_for("navigator.serviceWorker.controller !== null")
                old_cache = tab.evaluate(KEPT_CACHES, await_promise=True)
                self.assertEqual(len(old_cache), 1)
                # The next build: a changed style sheet, and the service
                # worker written for it as the build writes it.
                with open(os.path.join(site, "page.css"), "a") as css:
                    css.write("/* the next build */\n")
                subprocess.run(["cmake", "-DSITE_DIR=" + site,
                                "-DSITE_FILES=" + ";".join(n for n in SITE_FILES if n != "service-worker.js"),
                                "-DTEMPLATE=" + os.path.join(SOURCE_DIR, "platform", "web", "page", "service-worker.js"),
                                "-DVERSION=0", "-P", os.path.join(SOURCE_DIR, "app", "ServiceWorker.cmake")],
                               check=True, timeout=60)
                # The browser's own check for a new worker, as on a later
                # visit (Chromium puts it off while the page is busy).
                tab.evaluate("navigator.serviceWorker.getRegistration().then((r) => r.update())", await_promise=True)
                new_cache = tab.wait_for("(async () => { const names = await caches.keys(); "
                                         "return names.length === 1 && names[0] !== %s && names; })()"
                                         % json.dumps(old_cache[0]), await_promise=True)
                self.assertIn('"%s"' % new_cache[0], read(os.path.join(site, "service-worker.js")).decode())
                css = tab.evaluate("caches.open(%s).then((c) => c.match('page.css')).then((r) => r.text())"
                                   % json.dumps(new_cache[0]), await_promise=True)
                self.assertTrue(css.endswith("/* the next build */\n"))

    def test_a_page_that_cannot_load_its_program_says_how_to_serve_it(self):
        cases = [  # name, where the page comes from, what the browser may not fetch
            ("opened as a file", "file://" + os.path.abspath(os.path.join(WEB_BUILD, "index.html")), []),
            ("WebAssembly blocked", self.server.url(), ["*dmpsetup.wasm"]),
            ("data blocked", self.server.url(), ["*dmpsetup.data"]),
        ]
        for name, url, blocked in cases:
            with self.subTest(name):
                self.close_tab()
                self.downloads = tempfile.TemporaryDirectory()
                self.tab = self.browser.new_tab()
                # Fetched from the network, where the block is, not from the
                # service worker's cache.
                self.tab.call("Network.setBypassServiceWorker", bypass=True)
                self.tab.call("Network.setBlockedURLs", urls=blocked)
                self.tab.load(url)
                status = self.tab.wait_for("document.getElementById('status').textContent.includes('http.server')"
                                           " && document.getElementById('status').textContent")
                self.assertTrue(status.startswith("The program cannot load: "), status)
                self.assertIn("python3 -m http.server", status)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def rgb_of(rgba):
    return bytes(b for i, b in enumerate(rgba) if i % 4 != 3)


def main():
    global WEB_BUILD, NATIVE_BUILD
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    WEB_BUILD, NATIVE_BUILD = sys.argv[1], sys.argv[2]
    if not chromium.chromium_path():
        print("web: the browser tests cannot run: no chromium", file=sys.stderr)
        return 1
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(PageTest)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors)
    print("web: %d passed, %d failed" % (result.testsRun - failed, failed))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
