#!/usr/bin/python3
"""The page in headless Chromium, loaded from a local server: its first
screen against the headless program's framebuffer, the dialog driven by
mouse and keys through the browser, the download, Cancel, restarting, the
idle page's CPU, and the WebUSB printer path with a stand-in navigator.usb
that the test injects before the page loads.

    browser_test.py WEB_BUILD_DIR NATIVE_BUILD_DIR
"""

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image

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

    def tab_with(self, script):
        """The page in a new tab, its downloads in a new directory, with the
        test's script run before the page's own."""
        self.close_tab()
        self.downloads = tempfile.TemporaryDirectory()
        self.tab = self.browser.new_tab(download_dir=self.downloads.name)
        if script:
            self.tab.before_load(script)
        self.tab.load(self.server.url())
        self.wait_for_start_frame()

    def wait_for_start_frame(self):
        deadline = time.monotonic() + chromium.START_TIMEOUT_S
        while differing_pixels(self.tab.canvas_pixels(), self.start_frame, POINTER_SQUARE):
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

    def downloaded(self):
        done = self.browser.connection.wait_event("Browser.downloadProgress", DOWNLOAD_TIMEOUT_S,
                                                  lambda p: p.get("state") == "completed")
        path = os.path.join(self.downloads.name, "dmp440.prn")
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

    def test_the_whole_page_transfers_under_one_and_a_half_megabytes(self):
        self.open_page()
        transfers = self.tab.evaluate("""performance.getEntriesByType("navigation")
            .concat(performance.getEntriesByType("resource"))
            .map((entry) => [entry.name.split("/").pop(), entry.transferSize])""")
        names = sorted(name for name, size in transfers)
        self.assertEqual(names, ["dmpsetup.data", "dmpsetup.js", "dmpsetup.wasm", "index.html", "page.css",
                                 "page.js"])
        total = sum(size for name, size in transfers)
        print("\nthe page transfers %d bytes" % total, file=sys.stderr)
        self.assertLess(total, 1.5e6)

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
        self.assertEqual(self.status(), "sent to Stand-in Printer")
        calls = self.tab.evaluate("window.usbCalls")
        self.assertEqual(calls[0], ["requestDevice", {"filters": [{"classCode": 7}]}])
        self.assertEqual(calls[1:], [["open"], ["selectConfiguration", 1], ["claimInterface", 1],
                                     ["transferOut", 2, list(SEVENTEEN_CPI_NLQ)], ["releaseInterface", 1],
                                     ["close"]])
        with self.assertRaises(TimeoutError):
            self.browser.connection.wait_event("Browser.downloadWillBegin", 0.5)

    def test_printer_failures_end_in_the_unrecoverable_error_report(self):
        transfer = ["transferOut", 2, list(TEN_CPI_DRAFT)]
        cases = [  # name, the stand-in's behaviour, the error number, its calls before the page closes it
            ("transfer never completes", "never", 24, transfer),
            ("endpoint stalls", "stall", 24, ["clearHalt", "out", 2]),
            ("printer unplugged", "gone", 68, ["open"]),
            ("interface refused", "refused", 70, ["claimInterface", 1]),
        ]
        for name, behaviour, number, last_call in cases:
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


def rgb_of(rgba):
    return bytes(b for i, b in enumerate(rgba) if i % 4 != 3)


def main():
    global WEB_BUILD, NATIVE_BUILD
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    WEB_BUILD, NATIVE_BUILD = sys.argv[1], sys.argv[2]
    if not chromium.chromium_path():
        print("web: browser tests skipped: no chromium", file=sys.stderr)
        return 0
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(PageTest)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors)
    print("web: %d passed, %d failed" % (result.testsRun - failed, failed))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
