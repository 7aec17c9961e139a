#!/usr/bin/python3
"""The Wayland window's process figures, each against a baseline measured in
the same run: peak memory of the waiting dialog under sway (headless, pixman
renderer) against the same dialog on X11 through SDL under Xvfb at the same
scale, and against a bare wl_shm window of the bench's own of the same size
(bench/process/BareWaylandWindow.cpp); CPU from start to the dialog waiting
on Wayland against X11; CPU while the dialog waits on Wayland.

A run counts as waiting once its CPU time has grown by less than 1 ms in
half a second.
sway starts as the tests start it (tests/support/sway-start.txt).

    wayland_figures.py BENCH_BUILD_DIR [--json FILE]
"""

import os
import shutil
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
SETTLE_SECONDS = 0.5
QUIET_CPU_S = 0.001
IDLE_SECONDS = 5
START_TIMEOUT_S = 15


SWAY_START = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support",
                          "sway-start.txt")


def sway_start(width, height, scale):
    """How the tests start sway (tests/support/sway-start.txt): its
    environment, its configuration's lines, the command it runs under as
    root."""
    environment, config, as_root = {}, "", []
    with open(SWAY_START) as description:
        for line in description:
            line = line.strip().replace("{width}", str(width)).replace("{height}", str(height))
            kind, _, rest = line.replace("{scale}", str(scale)).partition(" ")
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
    tests start it, windows floating at the size they ask for, one 1280 x
    1024 output at scale 1."""

    def __enter__(self):
        if not shutil.which("sway"):
            raise RuntimeError("sway is not installed")
        environment, config, as_root = sway_start(*process_figures.SCREEN, 1)
        self.runtime = tempfile.mkdtemp(prefix="dmpsetup-bench-wayland-")
        os.chmod(self.runtime, 0o700)
        command = ["sway", "-c", os.path.join(self.runtime, "sway.config")]
        if os.geteuid() == 0:
            os.chown(self.runtime, 65534, 65534)
            command = as_root + command
        with open(command[-1], "w") as out:
            out.write(config + "for_window [app_id=\".*\"] floating enable\n")
        os.chmod(command[-1], 0o644)
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK")}
        env.update(environment, XDG_RUNTIME_DIR=self.runtime)
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + START_TIMEOUT_S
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


def waiting(run):
    """Waits until the run's CPU time grows by less than QUIET_CPU_S in
    SETTLE_SECONDS (a waiting program still wakes now and then); the CPU
    time then."""
    deadline = time.monotonic() + START_TIMEOUT_S
    samples = []  # (seconds, CPU seconds)
    while time.monotonic() < deadline:
        if run.process.poll() is not None:
            raise RuntimeError("%s ended early: %s" % (run.process.args[0], run.process.stderr.read()))
        now = time.monotonic()
        samples.append((now, run.cpu_ns() / 1e9))
        old = [cpu for t, cpu in samples if now - t >= SETTLE_SECONDS]
        if old and samples[-1][1] - old[-1] < QUIET_CPU_S:
            return samples[-1][1]
        time.sleep(0.05)
    raise RuntimeError("%s never settled" % run.process.args[0])


def starts(command, env):
    """CPU to waiting (the median of STARTS runs), the largest peak memory,
    and the shared objects mapped while waiting."""
    cpus, peaks, libraries = [], [], 0
    for _ in range(STARTS):
        run = Run(command, env)
        cpus.append(waiting(run))
        peaks.append(run.peak_kb())
        libraries = run.libraries()
        run.wait(stop=True)
    return statistics.median(cpus), max(peaks), libraries


def idle_percent(command, env):
    run = Run(command, env)
    waiting(run)
    cpu_ns, t0 = run.cpu_ns(), time.monotonic()
    time.sleep(IDLE_SECONDS)
    cpu_ns, seconds = run.cpu_ns() - cpu_ns, time.monotonic() - t0
    run.wait(stop=True)
    return 100.0 * cpu_ns / 1e9 / seconds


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
        _, figures["bare_wayland_peak_kb"], figures["bare_wayland_libraries"] = starts(
            [bare, str(WINDOW[0]), str(WINDOW[1])], sway.env())
    return figures


if __name__ == "__main__":
    sys.exit(process_figures.main(measure, __doc__))
