#!/usr/bin/python3
"""The Wayland window's process figures, each against a baseline measured in
the same run: peak memory of the waiting dialog under sway (headless, pixman
renderer) against the same dialog on X11 through SDL under Xvfb at the same
scale, and against a bare wl_shm window of the bench's own of the same size
(bench/process/BareWaylandWindow.cpp); CPU from start to the dialog waiting
on Wayland against X11; CPU while the dialog waits on Wayland; peak memory
on the scale-1 output of two of scales 1 and 2 against one scale-1 output
alone.

A run counts as waiting once its CPU time has grown by less than 1 ms in
half a second.
sway refuses to run as root: there it runs as nobody, in a runtime directory
nobody owns.

    wayland_figures.py BENCH_BUILD_DIR [--json FILE]
"""

import argparse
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


class Sway:
    """sway headless on a runtime directory of its own, windows floating at
    the size they ask for, a 1280 x 1024 output at scale 1 (HEADLESS-1) and
    the others `outputs` says, as sway configuration lines."""

    def __init__(self, outputs=()):
        self.outputs = list(outputs)

    def __enter__(self):
        if not shutil.which("sway"):
            raise RuntimeError("sway is not installed")
        self.runtime = tempfile.mkdtemp(prefix="dmpsetup-bench-wayland-")
        os.chmod(self.runtime, 0o700)
        command = ["sway", "-c", os.path.join(self.runtime, "sway.config")]
        if os.geteuid() == 0:
            os.chown(self.runtime, 65534, 65534)
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
        with open(command[-1], "w") as config:
            config.write("output HEADLESS-1 resolution %dx%d position 0 0 scale 1\nxwayland disable\n"
                         "for_window [app_id=\".*\"] floating enable\n" % process_figures.SCREEN)
            config.writelines(line + "\n" for line in self.outputs)
        os.chmod(command[-1], 0o644)
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK")}
        env.update(XDG_RUNTIME_DIR=self.runtime, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                   WLR_LIBINPUT_NO_DEVICES="1", WLR_HEADLESS_OUTPUTS=str(1 + len(self.outputs)))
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
    """CPU to waiting (the median of STARTS runs) and the largest peak memory."""
    cpus, peaks = [], []
    for _ in range(STARTS):
        run = Run(command, env)
        cpus.append(waiting(run))
        peaks.append(run.status_field("VmHWM"))
        run.wait(stop=True)
    return statistics.median(cpus), max(peaks)


def idle_percent(command, env):
    run = Run(command, env)
    waiting(run)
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
        figures["x11_start_cpu_s"], figures["x11_peak_kb"] = starts(dialog, env)
    with Sway() as sway:
        env = dict(sway.env(), SDL_AUDIODRIVER="dummy", DMPSETUP_BACKEND="wayland")
        figures["wayland_start_cpu_s"], figures["wayland_peak_kb"] = starts(dialog, env)
        figures["wayland_idle_cpu_percent"] = idle_percent(dialog, env)
        _, figures["bare_wayland_peak_kb"] = starts([bare, str(WINDOW[0]), str(WINDOW[1])], sway.env())
    figures.update(mixed_scales(program))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--json", help="write the figures to this file")
    args = parser.parse_args()
    process_figures.report(measure(args.build_dir), args.json)


if __name__ == "__main__":
    sys.exit(main())
