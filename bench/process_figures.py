#!/usr/bin/python3
"""The process figures of dmpsetup, each against a baseline measured in the
same run: start-up headless and under SDL, the first tone, `--list-printers`
with 20 queues on a private CUPS server, `--choose-printer` with the same
queues, a raw job to one of them, the start with a saved printer setting,
CPU while the dialog waits, a key press to its changed frame on the screen,
and peak memory; CPU while the dialog waits under real window managers
(openbox, mutter); and Debian's DOS emulator at its prompt as a peer, where
it is installed.

SDL runs happen under an Xvfb of their own (1280 x 1024, so the window is
1280 x 960 at scale 2, the default on such a screen). Frames are observed
through the present log (bench/process/PresentLog.cpp) loaded with
LD_PRELOAD into both the program and the bare SDL window it is measured
against; keys are typed through the X server's XTEST extension, so a key
press travels the whole way a real one does: X server, SDL's event queue,
the wait of the SDL backend, the kernel, conversion into the window
surface, and its update.

    process_figures.py BENCH_BUILD_DIR [--json FILE]
"""

import argparse
import ctypes
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SCALE = 2
WINDOW = (640 * SCALE, 480 * SCALE)
SCREEN = (1280, 1024)
STARTS = 9  # runs of each start-up figure; the median is taken
IDLE_SECONDS = 10
WINDOW_MANAGERS = ("openbox", "mutter")  # the desktops the dialog waits under too
MANAGED_IDLE_SECONDS = 5
KEY_PRESSES = 20
SETTLE_SECONDS = 0.5  # no new frame (or CPU time) for this long: the run is settled
QUIET_CPU_S = 0.001  # CPU time a settled run may take in SETTLE_SECONDS
START_TIMEOUT_S = 15
PEAK_RUNS = 3  # runs of each peak-memory figure; the largest is taken
PEER_START_SECONDS = 3  # the DOS emulator's start, before its figures are taken
PEER_IDLE_SECONDS = 5
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
LIST_QUEUES = 20  # raw queues on the private CUPS server that --list-printers lists
PRINTER_RUNS = 21  # runs of each printer-choice figure, interleaved with their baselines


def now_ns():
    return time.monotonic_ns()  # CLOCK_MONOTONIC, as the present log


class Xvfb:
    """A virtual X display of its own, found through -displayfd."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()


class XInput:
    """The pointer and keyboard of an X display through XTEST."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                                ctypes.c_long, ctypes.c_int, ctypes.c_ulong] + [ctypes.c_void_p] * 5
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)

    def close(self):
        self.x11.XCloseDisplay(self.dpy)

    def window_manager_running(self):
        """Whether a manager names a check window on the root that names
        itself, as the desktop conventions have it. Asked on a display no
        manager has left, so the check window named is never stale."""
        check = self.x11.XInternAtom(self.dpy, b"_NET_SUPPORTING_WM_CHECK", 0)
        named = self.window_property(self.x11.XDefaultRootWindow(self.dpy), check)
        return named != 0 and self.window_property(named, check) == named

    def window_property(self, window, atom):
        kind, form, items, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ulong)()
        xa_window = 33
        found = 0
        if self.x11.XGetWindowProperty(self.dpy, window, atom, 0, 1, 0, xa_window, ctypes.byref(kind),
                                       ctypes.byref(form), ctypes.byref(items), ctypes.byref(after),
                                       ctypes.byref(data)) == 0 and data:
            if form.value == 32 and items.value == 1:
                found = data[0]
            self.x11.XFree(data)
        return found

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x11.XFlush(self.dpy)

    def key(self, name, down):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.x11.XFlush(self.dpy)


class WindowManager:
    """openbox, or mutter with a session bus of its own, managing a display;
    nothing where the manager is not installed (installed is then False)."""

    def __init__(self, name, display, scratch):
        self.name, self.display, self.scratch = name, display, scratch
        self.installed = shutil.which(name) is not None
        self.processes = []

    def __enter__(self):
        if not self.installed:
            return self
        env = dict(os.environ, DISPLAY=self.display)
        command = [self.name, "--sm-disable"]
        if self.name == "mutter":
            # Mutter will not manage a display without a session bus; its
            # settings stay in memory.
            socket = os.path.join(self.scratch, "bus")
            self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket],
                       env)
            wait_until(lambda: os.path.exists(socket), 10, "dbus-daemon did not start")
            env.update(DBUS_SESSION_BUS_ADDRESS="unix:path=" + socket, XDG_RUNTIME_DIR=self.scratch,
                       GSETTINGS_BACKEND="memory")
            command = ["mutter", "--x11", "--replace", "--sm-disable"]
        self.start(command, env)
        x = XInput(self.display)
        try:
            wait_until(x.window_manager_running, 20, self.name + " did not take the display")
        finally:
            x.close()
        return self

    def start(self, command, env):
        self.processes.append(subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def wait_until(ready, seconds, failure):
    end = time.monotonic() + seconds
    while not ready():
        if time.monotonic() > end:
            raise RuntimeError(failure)
        time.sleep(0.02)


class Run:
    """One process: its start time, its present log, its end."""

    def __init__(self, command, env=None, present_log=None, stderr=subprocess.PIPE):
        self.env = dict(os.environ, **(env or {}))
        self.log_path = None
        if present_log:
            handle, self.log_path = tempfile.mkstemp(prefix="present-", suffix=".log")
            os.close(handle)
            self.env.update(LD_PRELOAD=present_log, DMPSETUP_PRESENT_LOG=self.log_path)
        self.start = now_ns()
        self.process = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL, stderr=stderr)
        self.status = None

    def presents(self):
        """(nanoseconds, uploads, hash) of every frame presented so far."""
        with open(self.log_path) as log:
            return [(int(t), int(u), h) for _, t, u, h in (line.split() for line in log if line.strip())]

    def settled(self, deadline_seconds=10):
        """Waits until no frame has come for SETTLE_SECONDS; the frames."""
        end = time.monotonic() + deadline_seconds
        count, since = -1, time.monotonic()
        while time.monotonic() < end:
            if self.process.poll() is not None:
                raise RuntimeError("%s ended early: %s" % (self.process.args[0], self.process.stderr.read()))
            frames = self.presents()
            if len(frames) != count:
                count, since = len(frames), time.monotonic()
            elif count > 0 and time.monotonic() - since >= SETTLE_SECONDS:
                return frames
            time.sleep(0.02)
        raise RuntimeError("%s never settled" % self.process.args[0])

    def cpu_ticks(self):
        fields = open("/proc/%d/stat" % self.process.pid).read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime, all threads

    def cpu_ns(self):
        """CPU time of every thread now running, in nanoseconds (schedstat)."""
        return sum(self.tasks("schedstat", lambda text: int(text.split()[0])))

    def wakeups(self):
        """Voluntary context switches of every thread now running."""
        return sum(self.tasks("status", lambda text: status_value(text, "voluntary_ctxt_switches")))

    def tasks(self, name, read):
        base = "/proc/%d/task" % self.process.pid
        values = []
        for task in os.listdir(base):
            try:
                with open(os.path.join(base, task, name)) as f:
                    values.append(read(f.read()))
            except FileNotFoundError:
                pass  # the thread has just ended
        return values

    def status_field(self, name):
        with open("/proc/%d/status" % self.process.pid) as f:
            return status_value(f.read(), name)

    def peak_kb(self):
        """Peak memory so far of the running process (VmHWM). The rusage of
        an ended child is no measure of it: it counts the memory of the
        forked bench before the program was executed."""
        return self.status_field("VmHWM")

    def cpu_settled(self):
        """Waits until the run's CPU time grows by less than QUIET_CPU_S in
        SETTLE_SECONDS (a waiting program still wakes now and then); the
        CPU seconds then."""
        deadline = time.monotonic() + START_TIMEOUT_S
        samples = []  # (seconds, CPU seconds)
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("%s ended early" % self.process.args[0])
            now = time.monotonic()
            samples.append((now, self.cpu_ns() / 1e9))
            old = [cpu for t, cpu in samples if now - t >= SETTLE_SECONDS]
            if old and samples[-1][1] - old[-1] < QUIET_CPU_S:
                return samples[-1][1]
            time.sleep(0.05)
        raise RuntimeError("%s never settled" % self.process.args[0])

    def libraries(self):
        """The shared objects the running process maps."""
        with open("/proc/%d/maps" % self.process.pid) as maps:
            return len({line.split()[-1] for line in maps if ".so" in line.split()[-1]})

    def wait(self, stop=False):
        """Ends the run (SIGTERM when stop) and keeps its status."""
        if stop:
            self.process.send_signal(signal.SIGTERM)
        _, status = os.waitpid(self.process.pid, 0)
        self.process.returncode = self.status = os.waitstatus_to_exitcode(status)
        if self.log_path:
            os.unlink(self.log_path)
        return self

    def seconds_to(self, t_ns):
        return (t_ns - self.start) / 1e9


def status_value(text, name):
    for line in text.splitlines():
        if line.startswith(name + ":"):
            return int(line.split()[1])
    return 0


def first_with_hash(frames, wanted, after_ns=0):
    return next((t for t, _, h in frames if t > after_ns and h == wanted), None)


def peak_at_printer(command, printer):
    """Peak memory of a run that has sent, as it waits for the printer (a
    FIFO) to take the bytes; then the printer takes them."""
    run = Run(command + ["--printer", printer])
    run.cpu_settled()
    peak = run.peak_kb()
    with open(printer, "rb") as taken:
        taken.read()
    if run.wait().status != 0:
        raise RuntimeError("%s ended with status %d" % (" ".join(command), run.status))
    return peak


def headless_figures(program, scratch):
    script = os.path.join(scratch, "empty.txt")
    open(script, "w").close()
    go = os.path.join(scratch, "go.txt")
    with open(go, "w") as out:
        out.write("key Enter\n")
    printer = os.path.join(scratch, "printer.fifo")
    os.mkfifo(printer)
    peaks = [peak_at_printer([program, "--headless", "--script", go], printer) for _ in range(PEAK_RUNS)]
    send_peaks = [peak_at_printer([program, "--send"], printer) for _ in range(PEAK_RUNS)]
    waiting, helps = [], []
    for _ in range(STARTS):
        run = Run([program, "--help"]).wait()
        helps.append((now_ns() - run.start) / 1e9)
        run = Run([program, "--headless", "--script", script, "--printer", os.devnull])
        run.wait()
        waiting.append((now_ns() - run.start) / 1e9)
        if run.status != 3:
            raise RuntimeError("the headless dialog ended with status %d, not waiting (3)" % run.status)
    return {
        "headless_start_s": statistics.median(waiting),
        "help_s": statistics.median(helps),
        "headless_peak_kb": max(peaks),
        "send_peak_kb": max(send_peaks),
    }


class PrivateCups:
    """The tests' private cupsd with raw queues (bench/process/PrivateCups.cpp),
    stopped when its standard input ends."""

    def __init__(self, helper, queues):
        self.command = [helper, str(queues)]

    def __enter__(self):
        self.process = subprocess.Popen(self.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.socket = self.process.stdout.readline().strip()
        if not self.socket:
            self.__exit__()
            raise RuntimeError("the private CUPS server did not start: %s" % self.process.stderr.read())
        return self

    def __exit__(self, *exc):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.terminate()
            self.process.wait(timeout=10)


def seconds_of(command, env):
    run = Run(command, env).wait()
    return (now_ns() - run.start) / 1e9, run.status


def printer_figures(program, build_dir, scratch):
    """--list-printers with LIST_QUEUES queues on a private CUPS server against
    --help; --choose-printer to its window drawn and waiting, headless, against
    the dialog's start with the same queues; --send of a raw job to one of its
    queues against --send to a file; the headless start to the waiting dialog
    with a saved printer setting against the same target given with
    --printer."""
    no_devices = os.path.join(scratch, "no-devices")
    os.makedirs(no_devices, exist_ok=True)
    script = os.path.join(scratch, "empty.txt")
    open(script, "w").close()
    saved_home, empty_home = os.path.join(scratch, "saved-config"), os.path.join(scratch, "empty-config")
    os.makedirs(empty_home, exist_ok=True)
    no_system = {"XDG_CONFIG_DIRS": os.path.join(scratch, "no-system-config")}
    listing, helps, choosing, dialogs, queue_sends, file_sends = [], [], [], [], [], []
    with PrivateCups(os.path.join(build_dir, "bench", "private-cups"), LIST_QUEUES) as cups:
        env = {"CUPS_SERVER": cups.socket, "DMPSETUP_DEVICE_ROOT": no_devices}
        shown = subprocess.run([program, "--list-printers"], env=dict(os.environ, **env), capture_output=True,
                               text=True, timeout=10).stdout
        if shown.count("\nCUPS queue dmp") != LIST_QUEUES:
            raise RuntimeError("--list-printers did not list the %d queues: %s" % (LIST_QUEUES, shown))
        for _ in range(PRINTER_RUNS):
            helps.append(seconds_of([program, "--help"], env)[0])
            seconds, status = seconds_of([program, "--list-printers"], env)
            if status != 0:
                raise RuntimeError("--list-printers ended with status %d" % status)
            listing.append(seconds)
        # Neither has a setting file, so both ask the server for its queues.
        unsaved = dict(env, XDG_CONFIG_HOME=empty_home, **no_system)
        for _ in range(PRINTER_RUNS):
            for times, extra in ((choosing, ["--choose-printer"]), (dialogs, [])):
                seconds, status = seconds_of([program, "--headless", "--script", script] + extra, unsaved)
                if status != 3:
                    raise RuntimeError("the headless %s ended with status %d, not waiting (3)" %
                                       ("chooser" if extra else "dialog", status))
                times.append(seconds)
        # A raw job through the queue, followed until CUPS says it is
        # completed, against the same bytes appended to a file.
        sent_file = os.path.join(scratch, "sent.prn")
        for _ in range(PRINTER_RUNS):
            for times, target in ((queue_sends, ["--queue", "dmp1"]), (file_sends, ["--printer", sent_file])):
                seconds, status = seconds_of([program, "--send"] + target, env)
                if status != 0:
                    raise RuntimeError("--send %s ended with status %d" % (" ".join(target), status))
                times.append(seconds)

    os.makedirs(os.path.join(saved_home, "dmpsetup"), exist_ok=True)
    with open(os.path.join(saved_home, "dmpsetup", "dmpsetup.conf"), "w") as out:
        out.write("# where GO sends\nprinter = %s\n" % os.devnull)
    saved, given = [], []
    for _ in range(PRINTER_RUNS):
        for times, extra, home in ((saved, [], saved_home), (given, ["--printer", os.devnull], empty_home)):
            seconds, status = seconds_of([program, "--headless", "--script", script] + extra,
                                         dict(no_system, XDG_CONFIG_HOME=home))
            if status != 3:
                raise RuntimeError("the headless dialog ended with status %d, not waiting (3)" % status)
            times.append(seconds)
    return {
        "list_printers_s": statistics.median(listing), "list_help_s": statistics.median(helps),
        "list_queues": LIST_QUEUES, "choose_start_s": statistics.median(choosing),
        "dialog_queues_start_s": statistics.median(dialogs), "saved_start_s": statistics.median(saved),
        "given_start_s": statistics.median(given), "queue_send_s": statistics.median(queue_sends),
        "file_send_s": statistics.median(file_sends),
    }


def sdl_start_figures(program, bare, present_log, display):
    """Time to the first frame and CPU to waiting, of the dialog and the bare
    surface window."""
    env = {"DISPLAY": display}
    x = XInput(display)
    dialog, plain, dialog_cpu, plain_cpu = [], [], [], []
    for _ in range(STARTS):
        x.move(0, 0)  # off the window, so the first frames are not disturbed
        run = Run([bare, str(WINDOW[0]), str(WINDOW[1]), "surface"], env, present_log)
        frames = run.settled()
        plain.append(run.seconds_to(frames[0][0]))
        plain_cpu.append(run.cpu_ns() / 1e9)
        run.wait(stop=True)
        run = Run([program, "--scale", str(SCALE), "--printer", os.devnull], env, present_log)
        frames = run.settled()
        # The dialog's first frame: the first that shows what it then waits with.
        dialog.append(run.seconds_to(first_with_hash(frames, frames[-1][2])))
        dialog_cpu.append(run.cpu_ns() / 1e9)
        run.wait(stop=True)
    x.close()
    return {"sdl_start_s": statistics.median(dialog), "bare_start_s": statistics.median(plain),
            "sdl_start_cpu_s": statistics.median(dialog_cpu), "bare_start_cpu_s": statistics.median(plain_cpu)}


def idle_figures(run, seconds, prefix="idle"):
    """CPU, frames and wake-ups of a settled run over `seconds`."""
    frames = run.settled()
    switches, cpu_ns = run.wakeups(), run.cpu_ns()
    ticks, t0 = run.cpu_ticks(), time.monotonic()
    time.sleep(seconds)
    ticks, seconds = run.cpu_ticks() - ticks, time.monotonic() - t0
    cpu_ns, switches = run.cpu_ns() - cpu_ns, run.wakeups() - switches
    idle_frames = run.presents()[len(frames):]
    return {
        # /proc/PID/stat counts whole clock ticks (10 ms); schedstat the
        # nanoseconds, for a figure below one tick in the whole run.
        prefix + "_cpu_percent": 100.0 * ticks / CLOCK_TICKS / seconds,
        prefix + "_cpu_percent_fine": 100.0 * cpu_ns / 1e9 / seconds,
        prefix + "_seconds": seconds,
        prefix + "_presents": len(idle_frames),
        prefix + "_uploads": sum(u for _, u, _ in idle_frames),
        prefix + "_wakeups_per_s": switches / seconds,
    }


def sdl_waiting_figures(program, present_log, display):
    """Idle CPU and frames, then key presses to their frames, in one run."""
    env = {"DISPLAY": display}
    x = XInput(display)
    x.move(0, 0)
    run = Run([program, "--scale", str(SCALE), "--printer", os.devnull], env, present_log)
    figures = idle_figures(run, IDLE_SECONDS)

    # Keys go to the window under the pointer: put it over the desk-top at
    # screen pixel (20, 20), then let that frame settle.
    left, top = (SCREEN[0] - WINDOW[0]) // 2, (SCREEN[1] - WINDOW[1]) // 2
    x.move(left + 20 * SCALE, top + 20 * SCALE)
    run.settled()
    latencies, unchanged = [], 0
    for _ in range(KEY_PRESSES):
        pressed = now_ns()
        x.key("Tab", True)
        time.sleep(0.03)
        x.key("Tab", False)
        frames = run.settled()
        after = [f for f in frames if f[0] > pressed]
        if not after:
            unchanged += 1
            continue
        shown = first_with_hash(after, after[-1][2], pressed)
        latencies.append((shown - pressed) / 1e9)
    run.wait(stop=True)
    x.close()
    if not latencies:
        raise RuntimeError("no key press changed the screen")
    figures.update({
        "key_latency_median_s": statistics.median(latencies),
        "key_latency_max_s": max(latencies),
        "key_presses": len(latencies),
        "key_presses_unchanged": unchanged,
    })
    return figures


def managed_figures(program, present_log, scratch):
    """The waiting dialog's idle CPU under each real window manager, on a
    display of its own; a manager not installed gives no figures."""
    figures = {}
    for name in WINDOW_MANAGERS:
        with Xvfb() as xvfb, WindowManager(name, xvfb.display, scratch) as manager:
            figures[name + "_installed"] = manager.installed
            if manager.installed:
                x = XInput(xvfb.display)
                x.move(0, 0)
                x.close()
                run = Run([program, "--printer", os.devnull], {"DISPLAY": xvfb.display}, present_log)
                figures.update(idle_figures(run, MANAGED_IDLE_SECONDS, name + "_idle"))
                run.wait(stop=True)
    return figures


def sdl_memory_figures(program, bare, display):
    """Peak memory of the waiting dialog and of the bare windows, and the
    shared objects the dialog and the bare surface window map."""
    env = {"DISPLAY": display}
    peaks = {}
    for name, command in (("bare", [bare, str(WINDOW[0]), str(WINDOW[1]), "surface"]),
                          ("bare_renderer", [bare, str(WINDOW[0]), str(WINDOW[1]), "renderer"]),
                          ("bare_texture", [bare, str(WINDOW[0]), str(WINDOW[1]), "texture"]),
                          ("sdl", [program, "--scale", str(SCALE), "--printer", os.devnull])):
        run = Run(command, env)
        time.sleep(2)  # well past the first frame: waiting
        if run.process.poll() is not None:
            raise RuntimeError("%s ended early" % command[0])
        peaks[name + "_peak_kb"] = run.peak_kb()
        peaks[name + "_libraries"] = run.libraries()
        run.wait(stop=True)
    return peaks


# The DOS emulator's configuration: a window, nothing mounted, the prompt.
PEER_CONFIGURATION = """[sdl]
fullscreen=false
output=surface
autolock=false
[autoexec]
"""


def peer_figures(display, scratch):
    """Debian's DOS emulator started at its prompt with a configuration of its
    own (and a home of its own, so that no user configuration is read or
    written): its peak memory and its CPU while it waits at the prompt."""
    emulator = shutil.which("dosbox")
    if not emulator:
        return {"peer_installed": False}
    home = os.path.join(scratch, "peer-home")
    os.makedirs(home, exist_ok=True)
    configuration = os.path.join(scratch, "peer.conf")
    with open(configuration, "w") as out:
        out.write(PEER_CONFIGURATION)
    run = Run([emulator, "-conf", configuration], {"DISPLAY": display, "HOME": home})
    time.sleep(PEER_START_SECONDS)
    if run.process.poll() is not None:
        raise RuntimeError("dosbox ended early: %s" % run.process.stderr.read())
    cpu_ns, t0 = run.cpu_ns(), time.monotonic()
    time.sleep(PEER_IDLE_SECONDS)
    cpu_ns, seconds = run.cpu_ns() - cpu_ns, time.monotonic() - t0
    peak_kb = run.peak_kb()
    run.wait(stop=True)
    return {"peer_installed": True, "peer_idle_cpu_percent": 100.0 * cpu_ns / 1e9 / seconds,
            "peer_peak_kb": peak_kb}


def first_tone_figures(build_dir):
    """The wait of a first tone in a fresh process (bench/process/FirstTone.cpp),
    with SDL's own choice of audio driver: the median of STARTS runs."""
    command = [os.path.join(build_dir, "bench", "first-tone")]
    env = {k: v for k, v in os.environ.items() if k != "SDL_AUDIODRIVER"}
    waits = [float(subprocess.run(command, env=env, capture_output=True, text=True, check=True).stdout) / 1e3
             for _ in range(STARTS)]
    return {"first_tone_s": statistics.median(waits)}


def measure(build_dir):
    program = os.path.join(build_dir, "app", "dmpsetup")
    bare = os.path.join(build_dir, "bench", "bare-window")
    present_log = os.path.abspath(os.path.join(build_dir, "bench", "libpresent-log.so"))
    with tempfile.TemporaryDirectory() as scratch:
        figures = headless_figures(program, scratch)
        figures.update(first_tone_figures(build_dir))
        figures.update(printer_figures(program, build_dir, scratch))
        with Xvfb() as xvfb:
            figures.update(sdl_start_figures(program, bare, present_log, xvfb.display))
            figures.update(sdl_waiting_figures(program, present_log, xvfb.display))
            figures.update(sdl_memory_figures(program, bare, xvfb.display))
            figures.update(peer_figures(xvfb.display, scratch))
        figures.update(managed_figures(program, present_log, scratch))
    return figures


def main(measure, description):
    """The command of a figures script: measures a bench build and reports."""
    parser = argparse.ArgumentParser(description=description.split("\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--json", help="write the figures to this file")
    args = parser.parse_args()
    report(measure(args.build_dir), args.json)


def report(figures, json_file):
    """Prints the figures, one a line, and writes them to json_file if given."""
    if json_file:
        with open(json_file, "w") as out:
            json.dump(figures, out, indent=1)
    for name, value in figures.items():
        print("%-24s %s" % (name, value))


if __name__ == "__main__":
    sys.exit(main(measure, __doc__))
