#!/bin/sh
# Measures the processor time the program uses while its dialog waits for
# input in a window: starts it on a virtual X display (Xvfb), lets it settle,
# then reads its user and system time from /proc/PID/stat over a stretch of
# seconds. Usage: bench/idle-cpu.sh [EXECUTABLE] [SECONDS]
set -e
cd "$(dirname "$0")/.."
exe=${1:-build/app/dmpsetup}
seconds=${2:-10}
[ -x "$exe" ] || { echo "no executable $exe (build first)" >&2; exit 2; }

xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -s "$exe" "$seconds" <<'MEASURE'
exe=$1
seconds=$2
SDL_AUDIODRIVER=dummy "$exe" --printer /dev/null >/dev/null 2>&1 &
pid=$!
sleep 2
cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# Nanoseconds on the processor, all threads: a finer count than the ticks.
cpu_ns() { cat /proc/$pid/task/*/schedstat | awk '{ total += $1 } END { print total }'; }
hz=$(getconf CLK_TCK)
before=$(cpu)
before_ns=$(cpu_ns)
start=$(date +%s.%N)
sleep "$seconds"
after=$(cpu)
after_ns=$(cpu_ns)
end=$(date +%s.%N)
threads=$(ls /proc/$pid/task | wc -l)
kill -TERM "$pid"
wait "$pid" || true
awk -v b="$before" -v a="$after" -v bn="$before_ns" -v an="$after_ns" -v hz="$hz" -v s="$start" -v e="$end" \
    -v t="$threads" 'BEGIN {
  used = (a - b) / hz; used_ns = (an - bn) / 1e9; wall = e - s
  printf "waiting program (%d threads) over %.1f s:\n", t, wall
  printf "  /proc/PID/stat utime+stime: %.2f s, %.2f%% of one core\n", used, 100 * used / wall
  printf "  schedstat run time:         %.4f s, %.3f%% of one core\n", used_ns, 100 * used_ns / wall
}'
MEASURE
