#!/usr/bin/python3
"""Runs the benchmarks and the process figures (X11 and Wayland) of a bench
build and prints the table of every figure against its baseline and target;
with --web, the browser page's figures as well.

    table.py BENCH_BUILD_DIR [--kernel-only] [--web SITE_DIR] [--markdown FILE]
"""

import argparse
import json
import os
import subprocess
import sys

import process_figures

REPETITIONS = 3  # of each benchmark; the median is reported
FRAME_S = 1 / 60


def run_benchmarks(build_dir):
    """The median of every counter of every benchmark, by benchmark name."""
    out = os.path.join(build_dir, "benchmarks.json")
    subprocess.run([os.path.join(build_dir, "bench", "run-benchmarks"),
                    "--benchmark_repetitions=%d" % REPETITIONS, "--benchmark_report_aggregates_only=true",
                    "--benchmark_out=" + out, "--benchmark_out_format=json"], check=True)
    with open(out) as results:
        benchmarks = json.load(results)["benchmarks"]
    medians = {}
    for b in benchmarks:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"].split("/")[0]] = b
        if b.get("error_occurred"):
            medians[b["run_name"].split("/")[0]] = {"error": b.get("error_message", "failed")}
    return medians


class Table:
    def __init__(self):
        self.rows = []

    def add(self, what, baseline, target, measured, met):
        verdict = "n/a" if met is None else ("met" if met else "NOT MET")
        self.rows.append((what, baseline, target, measured, verdict))

    def markdown(self):
        lines = ["| what | baseline in the same run | target | measured | |", "|---|---|---|---|---|"]
        lines += ["| %s |" % " | ".join(row) for row in self.rows]
        return "\n".join(lines)


def counter(bench, name, key):
    b = bench.get(name)
    if b is None or "error" in b or key not in b:
        return None
    return b[key]


def ratio_row(table, bench, what, baseline, name, key, limit, at_least_as_fast=False):
    value = counter(bench, name, key)
    if value is None:
        table.add(what, baseline, describe_limit(limit, at_least_as_fast), "not measured (%s)" % name, False)
        return
    met = value <= limit
    table.add(what, baseline, describe_limit(limit, at_least_as_fast), "%.2fx" % value, met)


def describe_limit(limit, at_least_as_fast):
    return "at least as fast (at most 1.00x)" if at_least_as_fast else "at most %gx" % limit


def kernel_rows(table, bench):
    ratio_row(table, bench, "full-screen filled box (4 planes x 38,400 bytes)", "`memset` of the same bytes",
              "FullScreenFilledBox", "x_memset", 3)
    ratio_row(table, bench, "presenting a changed full frame: planes through the palette to 32-bit pixels, "
              "pointer composed", "`memcpy` of the 1,228,800-byte output", "ChangedFullFrame", "x_memcpy", 2)
    ratio_row(table, bench, "presenting a changed full frame into a window surface: converted and scaled 2x, "
              "pointer composed", "`memcpy` of the 4,915,200-byte output", "ChangedFullFrameScaled", "x_memcpy",
              1.5)
    conversions = counter(bench, "UnchangedFrame", "conversions")
    presents = counter(bench, "UnchangedFrameThroughSdl", "presents")
    reads = counter(bench, "UnchangedFrameThroughSdl", "reads")
    check = counter(bench, "UnchangedFrame", "x_memcmp")
    if conversions is None or presents is None:
        table.add("presenting an unchanged frame", "nothing to do", "no conversion, no upload", "not measured",
                  False)
    else:
        table.add("presenting an unchanged frame", "nothing to do", "no conversion, no upload",
                  "%d conversions; %d uploads or presents in %d reads of the SDL machine; the check costs "
                  "%.2fx a `memcmp` of the page" % (conversions, presents, reads, check),
                  conversions == 0 and presents == 0)
    for tier, name in (("extended memory", "StoreExtended"), ("expanded memory", "StoreExpanded"),
                       ("conventional memory", "StoreConventional")):
        ratio_row(table, bench, "dialog area saved and restored through the screen store: " + tier,
                  "`memcpy` of the same bytes", name, "x_memcpy", 4)
    files = counter(bench, "StoreFiles", "x_memcpy")
    table.add("dialog area saved and restored through the screen store: files", "`memcpy` of the same bytes",
              "none (not a memory tier)", "not measured" if files is None else "%.1fx" % files, None)
    ratio_row(table, bench, "a 10 MB VEXO.INI of short lines read through `ReadLine`",
              "`std::getline` over a buffered `std::ifstream` of the same file", "ReadLineShortLines", "x_getline", 3)
    start_ms = counter(bench, "StartWithLargeConfig", "real_time")
    getline_ratio = counter(bench, "StartWithLargeConfig", "x_getline")
    table.add("the start's reading of a 100 MB VEXO.INI of short lines, every line a setting",
              "`std::getline` over a buffered `std::ifstream` of the same file", "under 1 s",
              "not measured" if start_ms is None else "%.0f ms (%.2fx)" % (start_ms, getline_ratio),
              start_ms is not None and start_ms < 1000)
    for what, name in (("GIF decoded onto the screen (640 x 480)", "GifOntoScreen"),
                       ("4-bit BMP decoded onto the screen (640 x 480)", "Bmp4OntoScreen")):
        ratio_row(table, bench, what, "stb_image decoding the same file", name, "x_stb_image", 1, True)
    ratio_row(table, bench, "PCX decoded onto the screen (640 x 480, 4 planes)",
              "stb_image decoding the same picture as an uncompressed 4-bit BMP", "PcxOntoScreenAgainstBmp", "x_stb_image",
              1, True)
    for what, name, unit in (("seven 640 x 480 windows stacked and popped", "SevenWindowsStackedAndPopped",
                              "pixel, against 320 x 240 windows"),
                             ("255 hot spots hit-tested per poll", "HotSpotsHitTested", "entry, against 64"),
                             ("full-screen flood fill", "FullScreenFloodFill", "pixel, against a quarter screen"),
                             ("1536-pixel-wide GIF", "WideGif", "pixel, against 768 wide")):
        value = counter(bench, name, "per_unit_x_smaller")
        table.add("scale: " + what, "the same at a smaller size", "linear: cost per unit at most about 1x",
                  "not measured" if value is None else "%.2fx per %s" % (value, unit),
                  None if value is None else value <= 1.15)


def more_row(table, what, baseline, target, measured_s, baseline_s, limit_s, digits=1, note=""):
    """A row of a time against its baseline: "N ms more (M ms against B ms)",
    met when at most limit_s more (no verdict without a limit)."""
    extra = measured_s - baseline_s
    table.add(what, baseline, target, "%.*f ms more (%.*f ms against %.*f ms%s)" % (
        digits, extra * 1e3, digits, measured_s * 1e3, digits, baseline_s * 1e3, note),
              None if limit_s is None else extra <= limit_s)


def process_rows(table, p):
    more_row(table, "start to the dialog drawn and waiting, headless", "the same binary with `--help`",
             "under 20 ms more", p["headless_start_s"], p["help_s"], 0.020)
    more_row(table, "`--list-printers` with %d raw queues on a private CUPS server" % p["list_queues"],
             "the same binary with `--help`", "at most 50 ms more", p["list_printers_s"], p["list_help_s"], 0.050)
    more_row(table, "`--choose-printer` to its window drawn and waiting, headless, %d raw queues on a private CUPS "
             "server" % p["list_queues"], "the dialog's start to waiting, headless, the same queues",
             "at most 5 ms more", p["choose_start_s"], p["dialog_queues_start_s"], 0.005, digits=2)
    more_row(table, "a raw job to a local CUPS queue, `--send` start to exit (the job followed until completed)",
             "`--send` to a file", "at most 50 ms more", p["queue_send_s"], p["file_send_s"], 0.050)
    more_row(table, "start to the dialog waiting, headless, GO's target from the saved setting",
             "the same target given with `--printer`, no setting file", "under 2 ms more", p["saved_start_s"],
             p["given_start_s"], 0.002, digits=2)
    more_row(table, "start to the dialog's first presented frame, SDL under Xvfb",
             "a bare SDL window whose surface is shown once", "at most 17.3 ms more", p["sdl_start_s"],
             p["bare_start_s"], 0.0173)
    more_row(table, "CPU from start to the dialog waiting, SDL under Xvfb",
             "the same bare surface window, to its first frame", "at most 60 ms more", p["sdl_start_cpu_s"],
             p["bare_start_cpu_s"], 0.060, note=", schedstat")
    table.add("the first tone: from its call to its sound, the sound module, SDL audio and its device opened "
              "in a fresh process", "none", "within 50 ms", "%.1f ms" % (p["first_tone_s"] * 1e3),
              p["first_tone_s"] <= 0.050)
    idle_row(table, p, "idle", "SDL under Xvfb")
    for name in process_figures.WINDOW_MANAGERS:
        what = "SDL under %s on Xvfb" % name
        if p[name + "_installed"]:
            idle_row(table, p, name + "_idle", what)
        else:
            table.add("CPU while the dialog waits, " + what, "one core", "under 0.1%", "not installed", None)
    table.add("a key press to the changed frame presented", "one 60 Hz frame (16.7 ms)", "within one frame",
              "median %.1f ms, at most %.1f ms over %d presses" % (
                  p["key_latency_median_s"] * 1e3, p["key_latency_max_s"] * 1e3, p["key_presses"]),
              p["key_latency_max_s"] <= FRAME_S)
    headless_mb = p["headless_peak_kb"] / 1024
    table.add("peak memory of the dialog headless, through GO to the printer's wait", "none", "under 8 MB", "%.1f MB" % headless_mb,
              headless_mb < 8)
    send_mb = p["send_peak_kb"] / 1024
    table.add("peak memory of `--send --printer FILE`", "none", "under 6 MB", "%.1f MB" % send_mb, send_mb < 6)
    ratio = p["sdl_peak_kb"] / p["bare_peak_kb"]
    table.add("peak memory of the waiting dialog, SDL", "a bare SDL window of the same size whose surface is shown "
              "once", "at most 1.25x", "%.2fx (%.1f MB against %.1f MB; a bare window through SDL's renderer: "
              "%.1f MB cleared, %.1f MB presenting one 640 x 480 texture)" % (
                  ratio, p["sdl_peak_kb"] / 1024, p["bare_peak_kb"] / 1024, p["bare_renderer_peak_kb"] / 1024,
                  p["bare_texture_peak_kb"] / 1024), ratio <= 1.25)
    table.add("shared objects mapped while the dialog waits, SDL under Xvfb", "the bare SDL surface window",
              "none (a figure)", "%d against %d" % (p["sdl_libraries"], p["bare_libraries"]), None)
    what = "peer: Debian's DOS emulator (dosbox) at its prompt, in a window under the same Xvfb"
    if not p["peer_installed"]:
        table.add(what, "the waiting dialog, SDL", "none (a peer)", "not installed", None)
    else:
        table.add(what, "the waiting dialog, SDL", "none (a peer)",
                  "idle CPU %.2f%% against our %.3f%%; peak memory %.1f MB against our %.1f MB" % (
                      p["peer_idle_cpu_percent"], p["idle_cpu_percent_fine"], p["peer_peak_kb"] / 1024,
                      p["sdl_peak_kb"] / 1024), None)

def idle_row(table, p, prefix, where):
    table.add("CPU while the dialog waits, %s, %d s" % (where, round(p[prefix + "_seconds"])), "one core",
              "under 0.1%", "%.2f%% from /proc/PID/stat, %.3f%% from schedstat (%d frames presented, %d uploads, "
              "%.1f wake-ups a second)" % (p[prefix + "_cpu_percent"], p[prefix + "_cpu_percent_fine"],
                                           p[prefix + "_presents"], p[prefix + "_uploads"],
                                           p[prefix + "_wakeups_per_s"]),
              p[prefix + "_cpu_percent_fine"] < 0.1)


def wayland_rows(table, w):
    ratio = w["wayland_peak_kb"] / w["x11_peak_kb"]
    table.add("peak memory of the waiting dialog, Wayland (sway headless)",
              "the same dialog on X11 through SDL under Xvfb, scale %d" % process_figures.SCALE, "at most 1.3x",
              "%.2fx (%.1f MB against %.1f MB)" % (ratio, w["wayland_peak_kb"] / 1024, w["x11_peak_kb"] / 1024),
              ratio <= 1.3)
    ratio = w["wayland_peak_kb"] / w["bare_wayland_peak_kb"]
    table.add("peak memory of the waiting dialog, Wayland", "a bare wl_shm window of the same size, two buffers",
              "at most 1.3x", "%.2fx (%.1f MB against %.1f MB)" % (
                  ratio, w["wayland_peak_kb"] / 1024, w["bare_wayland_peak_kb"] / 1024), ratio <= 1.3)
    more_row(table, "start to the dialog's first presented frame, Wayland (sway headless)",
             "the bare wl_shm window, to its second buffer committed", "none (a figure)", w["wayland_first_frame_s"],
             w["bare_wayland_first_frame_s"], None)
    table.add("shared objects mapped while the dialog waits, Wayland", "the bare wl_shm window",
              "none (a figure)", "%d against %d" % (w["wayland_libraries"], w["bare_wayland_libraries"]), None)
    extra = w["wayland_start_cpu_s"] - w["x11_start_cpu_s"]
    table.add("CPU from start to the dialog waiting, Wayland", "the same on X11 through SDL under Xvfb",
              "at most the same", "%.1f ms against %.1f ms (schedstat)" % (
                  w["wayland_start_cpu_s"] * 1e3, w["x11_start_cpu_s"] * 1e3), extra <= 0)
    table.add("CPU while the dialog waits, Wayland, 5 s", "one core", "under 0.1%",
              "%.3f%% (schedstat)" % w["wayland_idle_cpu_percent"], w["wayland_idle_cpu_percent"] < 0.1)
    mixed_scales_row(table, w)


def mixed_scales_row(table, w):
    ratio = w["mixed_scales_peak_kb"] / w["one_output_peak_kb"]
    table.add("peak memory of the waiting dialog on the scale-1 output beside a scale-2 one (sway)",
              "the same dialog with the scale-1 output alone", "at most 1.1x",
              "%.2fx (%.1f MB against %.1f MB)" % (ratio, w["mixed_scales_peak_kb"] / 1024,
                                                   w["one_output_peak_kb"] / 1024), ratio <= 1.1)


def web_rows(table, w):
    table.add("the page's start to the dialog drawn, headless Chromium from a local server",
              "the native headless program's start to the dialog waiting", "under 1 s",
              "%.0f ms (native %.1f ms)" % (w["web_start_s"] * 1e3, w["headless_start_s"] * 1e3),
              w["web_start_s"] < 1.0)
    table.add("a key press to the changed canvas, headless Chromium",
              "the native headless program's key press to its changed frame", "within one 60 Hz frame (16.7 ms)",
              "median %.1f ms, at most %.1f ms over %d presses (native %.1f us)" % (
                  w["web_key_median_s"] * 1e3, w["web_key_max_s"] * 1e3, w["web_key_presses"],
                  w["headless_key_s"] * 1e6), w["web_key_max_s"] <= FRAME_S)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--kernel-only", action="store_true", help="leave out the process figures")
    parser.add_argument("--web", help="the page's site folder (build-web/site) whose page is measured too")
    parser.add_argument("--markdown", help="also write the table to this file")
    args = parser.parse_args()
    table = Table()
    kernel_rows(table, run_benchmarks(args.build_dir))
    if not args.kernel_only:
        print("Measuring the process figures (about a minute)...", flush=True)
        try:
            process_rows(table, process_figures.measure(args.build_dir))
        except (OSError, RuntimeError) as failure:
            table.add("process figures", "", "", "not measured: %s" % failure, False)
        print("Measuring the Wayland figures...", flush=True)
        try:
            import wayland_figures
            wayland_rows(table, wayland_figures.measure(args.build_dir))
        except (OSError, RuntimeError) as failure:
            table.add("the Wayland figures", "", "", "not measured: %s" % failure, False)
    if args.web:
        print("Measuring the page's figures...", flush=True)
        try:
            import web_figures  # needs the browser tests' DevTools client (python3-websocket)
            web_rows(table, web_figures.measure(args.web, args.build_dir))
        except (ImportError, OSError, RuntimeError, TimeoutError) as failure:
            table.add("the page's figures", "", "", "not measured: %s" % failure, False)
    text = table.markdown()
    print()
    print(text)
    if args.markdown:
        with open(args.markdown, "w") as out:
            out.write(text + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
