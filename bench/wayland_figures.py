#!/usr/bin/python3
"""The Wayland window's process figures, each against a baseline measured in
the same run: peak memory of the waiting dialog under sway (headless, pixman
renderer) against the same dialog on X11 through SDL under Xvfb at the same
scale, and against a bare wl_shm window of the bench's own of the same size
(bench/process/BareWaylandWindow.cpp), and the shared objects each maps; the
start to the first frame presented against the same bare window; CPU from
start to the dialog waiting on Wayland against X11; CPU while the dialog
waits on Wayland; peak memory on the scale-1 output of two of scales 1 and
2 against one scale-1 output alone.

A run counts as waiting once its CPU time has grown by less than 1 ms in
half a second (Run.cpu_settled).
sway starts as the tests start it (tests/support/sway-start.txt).

    wayland_figures.py BENCH_BUILD_DIR [--json FILE]
"""

import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import process_figures
from process_figures import Run

SCALE = process_figures.SCALE
WINDOW = process_figures.WINDOW
STARTS = 5
IDLE_SECONDS = 5


SWAY_START = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support",
                          "sway-start.txt")


def sway_start(width, height, scale, outputs):
    """How the tests start sway (tests/support/sway-start.txt): its
    environment, its configuration's lines, the command it runs under as
    root."""
    environment, config, as_root = {}, "", []
    with open(SWAY_START) as description:
        for line in description:
            line = line.strip().replace("{width}", str(width)).replace("{height}", str(height))
            line = line.replace("{scale}", str(scale)).replace("{outputs}", str(outputs))
            kind, _, rest = line.partition(" ")
            if kind == "environment":
                name, _, value = rest.partition("=")
                environment[name] = value
            elif kind == "config":
                config += rest + "\n"
            elif kind == "as-root":
                as_root = rest.split()
    return environment, config, as_root


class Sway:
    """sway headless on a runtime directory of its own, started as the
    tests start it, windows floating at the size they ask for, a 1280 x 1024
    output at scale 1 (HEADLESS-1) and the others `outputs` says, as sway
    configuration lines."""

    def __init__(self, outputs=()):
        self.outputs = list(outputs)

    def __enter__(self):
        if not shutil.which("sway"):
            raise RuntimeError("sway is not installed")
        environment, config, as_root = sway_start(*process_figures.SCREEN, 1, 1 + len(self.outputs))
        self.runtime = tempfile.mkdtemp(prefix="dmpsetup-bench-wayland-")
        os.chmod(self.runtime, 0o700)
        command = ["sway", "-c", os.path.join(self.runtime, "sway.config")]
        if os.geteuid() == 0:
            os.chown(self.runtime, 65534, 65534)
            command = as_root + command
        with open(command[-1], "w") as out:
            out.write(config + "for_window [app_id=\".*\"] floating enable\n")
            out.writelines(line + "\n" for line in self.outputs)
        os.chmod(command[-1], 0o644)
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK")}
        env.update(environment, XDG_RUNTIME_DIR=self.runtime)
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + process_figures.START_TIMEOUT_S
        while time.monotonic() < deadline:
            sockets = [n for n in os.listdir(self.runtime) if n.startswith("wayland-") and not n.endswith(".lock")]
            if sockets:
                self.socket = sockets[0]
                return self
            if self.process.poll() is not None:
                break
            time.sleep(0.02)
        self.__exit__()
        raise RuntimeError("sway did not start")

    def __exit__(self, *exc):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def env(self):
        return {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket}


def starts(command, env):
    """CPU to waiting (the median of STARTS runs), the largest peak memory,
    and the shared objects mapped while waiting."""
    cpus, peaks, libraries = [], [], 0
    for _ in range(STARTS):
        run = Run(command, env)
        cpus.append(run.cpu_settled())
        peaks.append(run.peak_kb())
        libraries = run.libraries()
        run.wait(stop=True)
    return statistics.median(cpus), max(peaks), libraries


# A request in libwayland's log (WAYLAND_DEBUG=client):
#   [MILLISECONDS]  -> INTERFACE@ID.REQUEST(ARGUMENTS)
REQUEST = re.compile(r"\[\s*(\d+\.\d+)\]\s+-> (\w+)@(\d+)\.(\w+)\((.*)\)$")
# Its clock: the wall clock's microseconds modulo 2^32, shown as milliseconds.
LOG_CLOCK_MS = 2 ** 32 / 1000


def first_frame_s(command, env):
    """Seconds from the start to the frame the run then waits with (the
    median of STARTS runs): the last buffer committed on its window's
    surface before it waits, as libwayland's log of requests times it."""
    seconds = []
    for _ in range(STARTS):
        with tempfile.TemporaryFile() as log:
            started_ms = time.time() * 1000 % LOG_CLOCK_MS
            run = Run(command, dict(env, WAYLAND_DEBUG="client"), stderr=log)
            run.cpu_settled()
            run.process.send_signal(signal.SIGTERM)
            run.wait()
            log.seek(0)
            window, attached, shown_ms = None, False, None
            for line in log.read().decode(errors="replace").splitlines():
                request = REQUEST.match(line)
                if not request:
                    continue
                at_ms, interface, object_id, name, arguments = request.groups()
                if interface == "xdg_wm_base" and name == "get_xdg_surface":
                    window = arguments.rpartition("wl_surface@")[2]
                elif interface == "wl_surface" and object_id == window and name == "attach":
                    attached = not arguments.startswith("nil")
                elif interface == "wl_surface" and object_id == window and name == "commit" and attached:
                    shown_ms, attached = float(at_ms), False
        if shown_ms is None:
            raise RuntimeError("%s committed no buffer on its window" % command[0])
        seconds.append((shown_ms - started_ms) % LOG_CLOCK_MS / 1000)
    return statistics.median(seconds)


def idle_percent(command, env):
    run = Run(command, env)
    run.cpu_settled()
    cpu_ns, t0 = run.cpu_ns(), time.monotonic()
    time.sleep(IDLE_SECONDS)
    cpu_ns, seconds = run.cpu_ns() - cpu_ns, time.monotonic() - t0
    run.wait(stop=True)
    return 100.0 * cpu_ns / 1e9 / seconds


# A scale-2 output beside HEADLESS-1, a gap between them so that the
# border of a window as wide as HEADLESS-1 stays off it.
SCALE_2_OUTPUT = "output HEADLESS-2 resolution 2560x2048 position 1400 0 scale 2"


def mixed_scales(program):
    """Peak memory of the waiting dialog at the size sway's first output
    gives it (1280 x 960 at scale 1) beside an output of scale 2, and on
    that output alone."""
    dialog = [program, "--printer", os.devnull]
    figures = {}
    for key, outputs in (("one_output_peak_kb", ()), ("mixed_scales_peak_kb", (SCALE_2_OUTPUT,))):
        with Sway(outputs) as sway:
            env = dict(sway.env(), SDL_AUDIODRIVER="dummy", DMPSETUP_BACKEND="wayland")
            figures[key] = starts(dialog, env)[1]
    return figures


def measure(build_dir):
    program = os.path.join(build_dir, "app", "dmpsetup")
    bare = os.path.join(build_dir, "bench", "bare-wayland-window")
    dialog = [program, "--scale", str(SCALE), "--printer", os.devnull]
    figures = {}
    with process_figures.Xvfb() as xvfb:
        env = {"DISPLAY": xvfb.display, "SDL_AUDIODRIVER": "dummy", "DMPSETUP_BACKEND": "x11"}
        figures["x11_start_cpu_s"], figures["x11_peak_kb"], _ = starts(dialog, env)
    with Sway() as sway:
        env = dict(sway.env(), SDL_AUDIODRIVER="dummy", DMPSETUP_BACKEND="wayland")
        (figures["wayland_start_cpu_s"], figures["wayland_peak_kb"],
         figures["wayland_libraries"]) = starts(dialog, env)
        figures["wayland_idle_cpu_percent"] = idle_percent(dialog, env)
        figures["wayland_first_frame_s"] = first_frame_s(dialog, env)
        figures["bare_wayland_first_frame_s"] = first_frame_s([bare, str(WINDOW[0]), str(WINDOW[1])], sway.env())
        _, figures["bare_wayland_peak_kb"], figures["bare_wayland_libraries"] = starts(
            [bare, str(WINDOW[0]), str(WINDOW[1])], sway.env())
    figures.update(mixed_scales(program))
    return figures


if __name__ == "__main__":
    sys.exit(process_figures.main(measure, __doc__))
