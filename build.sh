#!/bin/sh
# Installs what is missing, builds, and then runs the program (run), the
# tests (test) or the benchmarks (bench).
set -e
cd "$(dirname "$0")"

PACKAGES="cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev libgtest-dev libbenchmark-dev \
console-data xvfb xauth libxtst6 python3 python3-pil libstb-dev clang libclang-rt-14-dev"

missing=""
for p in $PACKAGES; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi

JOBS=$(nproc 2>/dev/null || echo 2)
BUILD=${BUILD:-build}

configure_and_build() {
  dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

case "${1:-run}" in
  run)
    configure_and_build "$BUILD"
    out="$BUILD/printer-output.bin"
    : > "$out"
    echo "Printer bytes go to $out"
    status=0
    "$BUILD/app/dmpsetup" --printer "$out" || status=$?
    echo "Bytes sent to the printer:"
    od -An -tx1 "$out"
    exit $status
    ;;
  test)
    configure_and_build "$BUILD"
    ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
    if [ "${SANITIZE:-1}" = 1 ]; then
      configure_and_build "$BUILD-sanitize" -DDMPSETUP_SANITIZE=ON
      ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$BUILD-sanitize" --output-on-failure -j "$JOBS"
    fi
    ;;
  bench)
    # The kernel benchmarks and the process figures, then the table of
    # every figure against its baseline and target. Debian's DOS emulator
    # is measured beside the program where it can be installed; its row
    # says "not installed" otherwise.
    if ! dpkg -s dosbox >/dev/null 2>&1; then
      if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
      DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq dosbox || echo "dosbox not installed"
    fi
    configure_and_build "$BUILD-bench" -DDMPSETUP_BENCH=ON -DCMAKE_BUILD_TYPE=Release
    /usr/bin/python3 bench/table.py "$BUILD-bench"
    ;;
  *)
    echo "usage: ./build.sh [run|test|bench]" >&2
    exit 2
    ;;
esac
