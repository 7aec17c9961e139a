"""The page in a real browser: a local web server for the built page, headless
Chromium started on an empty profile, and a small DevTools-protocol client
(python3-websocket) to drive a tab: load it, click and type through the
browser's own input pipeline, read the canvas and take downloads.

Used by the browser tests (tests/web/browser_test.py) and the page's
benchmarks (bench/web_figures.py).
"""

import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

import websocket

FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-default-browser-check", "--mute-audio",
         "--disable-dev-shm-usage",
         "--remote-debugging-port=0"]
START_TIMEOUT_S = 30

# Put into a page before it loads: notes the time of every update of a
# canvas (window.benchDrawn) and of every keydown event (window.benchKeys),
# on the page's clock.
CANVAS_RECORDER = """
window.benchDrawn = [];
window.benchKeys = [];
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...args) {
  put.apply(this, args);
  window.benchDrawn.push(performance.now());
};
addEventListener("keydown", (event) => window.benchKeys.push(event.timeStamp), true);
"""
REPLY_TIMEOUT_S = 30
STOP_TIMEOUT_S = 5
STOP_INTERVAL_S = 0.05


def chromium_path():
    return shutil.which("chromium") or shutil.which("chromium-browser")


class PageServer:
    """Serves a directory on a free port of the loopback address."""

    def __init__(self, directory):
        handler = functools.partial(QuietHandler, directory=directory)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()

    def url(self, path="index.html"):
        return "http://127.0.0.1:%d/%s" % (self.server.server_port, path)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


class Chromium:
    """Headless Chromium on a new empty profile, ended with its profile; its
    screen has `ratio` device pixels a CSS pixel, as a high-density display
    has (the page is laid out in device pixels then, which a ratio only
    emulated on a tab does not do)."""

    def __init__(self, window=(1600, 1200), ratio=1):
        self.window = window
        self.ratio = ratio

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="dmpsetup-chromium-")
        flags = FLAGS + ["--user-data-dir=" + self.profile, "--window-size=%d,%d" % self.window]
        if self.ratio != 1:
            flags.append("--force-device-scale-factor=%g" % self.ratio)
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
        self.process = subprocess.Popen([chromium_path()] + flags + ["about:blank"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + START_TIMEOUT_S
        while not (os.path.exists(port_file) and len(open(port_file).read().split()) >= 2):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.__exit__()
                raise RuntimeError("Chromium did not start")
            time.sleep(0.05)
        port, path = open(port_file).read().split()[:2]
        self.connection = Connection("ws://127.0.0.1:%s%s" % (port, path))
        return self

    def __exit__(self, *exc):
        if hasattr(self, "connection"):
            self.connection.close()
        stop(self.process)
        shutil.rmtree(self.profile, ignore_errors=True)

    def cpu_seconds(self, renderers_only=True):
        """CPU time of the browser's renderer processes, or of all its
        processes: every thread's time on a processor, to the nanosecond."""
        total = 0
        for pid in [self.process.pid] + descendants(self.process.pid):
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    if renderers_only and b"--type=renderer" not in f.read():
                        continue
                for thread in os.listdir("/proc/%d/task" % pid):
                    with open("/proc/%d/task/%s/schedstat" % (pid, thread)) as f:
                        total += int(f.read().split()[0]) / 1e9
            except OSError:
                continue  # the process or thread has ended
        return total

    def new_tab(self, download_dir=None):
        """A new tab, attached; downloads go to download_dir."""
        if download_dir:
            self.connection.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=download_dir,
                                 eventsEnabled=True)
        target = self.connection.call("Target.createTarget", url="about:blank")["targetId"]
        session = self.connection.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        return Tab(self.connection, target, session)


def stop(process):
    """Ends the process: SIGTERM again every few tens of milliseconds (a
    signal that arrives while it starts up may go unheeded), SIGKILL after a
    few seconds, and reaped either way."""
    deadline = time.monotonic() + STOP_TIMEOUT_S
    while process.poll() is None:
        if time.monotonic() > deadline:
            process.kill()
            process.wait()
            return
        process.terminate()
        try:
            process.wait(timeout=STOP_INTERVAL_S)
        except subprocess.TimeoutExpired:
            pass


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(parent, []).append(int(entry))
    found, pending = [], [pid]
    while pending:
        for child in children.get(pending.pop(), []):
            found.append(child)
            pending.append(child)
    return found


class Connection:
    """One DevTools websocket: numbered calls and their replies; the events
    that arrive meanwhile are kept for wait_event."""

    def __init__(self, url):
        self.socket = websocket.create_connection(url, timeout=REPLY_TIMEOUT_S, suppress_origin=True)
        self.next_id = 0
        self.events = []

    def close(self):
        self.socket.close()

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") != self.next_id:
                self.events.append(reply)
                continue
            if "error" in reply:
                raise RuntimeError("%s: %s" % (method, reply["error"].get("message")))
            return reply.get("result", {})

    def wait_event(self, method, timeout, matches=lambda params: True):
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method and matches(event.get("params", {})):
                    return self.events.pop(i)["params"]
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no %s within %g s" % (method, timeout))
            self.socket.settimeout(left)
            try:
                self.events.append(json.loads(self.socket.recv()))
            except websocket.WebSocketTimeoutException:
                pass
            finally:
                self.socket.settimeout(REPLY_TIMEOUT_S)


class Tab:
    def __init__(self, connection, target, session):
        self.connection = connection
        self.target = target
        self.session = session
        self.call("Page.enable")
        self.call("Runtime.enable")
        # Every load fetches the whole page, as a first visit does.
        self.call("Network.enable")
        self.call("Network.setCacheDisabled", cacheDisabled=True)

    def call(self, method, **params):
        return self.connection.call(method, session=self.session, **params)

    def before_load(self, script):
        """Runs the script in every document this tab loads, before its own."""
        self.call("Page.addScriptToEvaluateOnNewDocument", source=script)

    def load(self, url):
        self.call("Page.navigate", url=url)
        self.connection.wait_event("Page.loadEventFired", START_TIMEOUT_S)

    def reload(self):
        self.call("Page.reload")
        self.connection.wait_event("Page.loadEventFired", START_TIMEOUT_S)

    def set_viewport(self, width, height):
        """The page's window is width x height CSS pixels, at the browser's
        own device pixel ratio."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=0,
                  mobile=False)

    def screenshot(self):
        """The visible part of the page in device pixels, as PNG bytes."""
        return base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        if "exceptionDetails" in result:
            raise RuntimeError("page script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def wait_for(self, expression, timeout=START_TIMEOUT_S, interval=0.05, await_promise=False):
        """Waits until the expression is true in the page (or the promise it
        gives resolves to true); returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression, await_promise)
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError("the page never had " + expression)
            time.sleep(interval)

    def canvas_pixels(self):
        """The canvas's pixels, R G B A bytes row after row."""
        encoded = self.evaluate("""(() => {
            const canvas = document.getElementById("screen");
            const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
            let text = "";
            for (let i = 0; i < data.length; i += 32768)
              text += String.fromCharCode.apply(null, data.subarray(i, i + 32768));
            return btoa(text);
        })()""")
        return base64.b64decode(encoded)

    def screen_to_page(self, x, y):
        """Page coordinates of the middle of screen pixel (x, y), through the
        canvas's scale."""
        box = self.evaluate("""(() => {
            const canvas = document.getElementById("screen");
            const box = canvas.getBoundingClientRect();
            return [box.left, box.top, box.width / canvas.width, box.height / canvas.height];
        })()""")
        return box[0] + (x + 0.5) * box[2], box[1] + (y + 0.5) * box[3]

    def mouse(self, kind, x, y, buttons):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left" if kind != "mouseMoved" else "none",
                  buttons=buttons, clickCount=1 if kind != "mouseMoved" else 0)

    def click_screen(self, x, y):
        page_x, page_y = self.screen_to_page(x, y)
        self.click_page(page_x, page_y)

    def click_page(self, x, y):
        self.mouse("mouseMoved", x, y, 0)
        self.mouse("mousePressed", x, y, 1)
        self.mouse("mouseReleased", x, y, 0)

    def tap_page(self, x, y):
        """A finger's tap at page coordinates (x, y)."""
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def swipe_page(self, x, y, dx, steps=25):
        """A finger put down at page coordinates (x, y) and drawn dx to the
        side in `steps` moves, then lifted."""
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        for step in range(1, steps + 1):
            self.call("Input.dispatchTouchEvent", type="touchMove", touchPoints=[{"x": x + dx * step / steps, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def click_element(self, element_id):
        box = self.evaluate("(() => { const b = document.getElementById(%s).getBoundingClientRect(); "
                            "return [b.left + b.width / 2, b.top + b.height / 2]; })()" % json.dumps(element_id))
        self.click_page(*box)

    def key(self, name):
        """Presses and lets go of a key: a character or a name from KEYS."""
        key, code, vk, text, modifiers = KEYS.get(name) or (name, "Key" + name.upper(), ord(name.upper()), name, 0)
        down = dict(type="keyDown" if text else "rawKeyDown", key=key, code=code, windowsVirtualKeyCode=vk,
                    modifiers=modifiers)
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=vk,
                  modifiers=modifiers)


SHIFT = 8  # the DevTools protocol's modifier bit
# name: key, code, Windows virtual key code, text typed, modifiers
KEYS = {
    "Tab": ("Tab", "Tab", 9, "", 0),
    "Shift+Tab": ("Tab", "Tab", 9, "", SHIFT),
    "Enter": ("Enter", "Enter", 13, "\r", 0),
    "Esc": ("Escape", "Escape", 27, "", 0),
    "Space": (" ", "Space", 32, " ", 0),
}
