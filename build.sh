#!/bin/sh
# Installs what is missing, builds, and then runs the program (run), the
# tests (test) or the benchmarks (bench), or builds the browser page (web).
set -e
cd "$(dirname "$0")"

PACKAGES="cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev libgtest-dev libbenchmark-dev \
console-data xvfb xauth libxtst6 python3 python3-pil libstb-dev clang libclang-rt-14-dev"

# The browser page's tools: Debian's emscripten, and Chromium with a
# DevTools-protocol client for the browser tests.
WEB_PACKAGES="emscripten chromium python3-websocket"

# Installs the packages of the list that are missing; fails when apt does.
install_missing() {
  missing=""
  for p in $1; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
  $SUDO apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
}
install_missing "$PACKAGES"

JOBS=$(nproc 2>/dev/null || echo 2)
BUILD=${BUILD:-build}

configure_and_build() {
  dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

# The page in $BUILD-web, from the generated kernel sources and data files of
# the native build in $BUILD. emcc finds Debian's JavaScript modules (acorn)
# through NODE_PATH, whichever node comes first on the PATH.
build_web() {
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" -j "$JOBS" --target generated_kernel_sources data_files
  export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
  emcmake cmake -S . -B "$BUILD-web" -DCMAKE_BUILD_TYPE=Release -DDMPSETUP_NATIVE_BUILD="$PWD/$BUILD" >/dev/null
  cmake --build "$BUILD-web" -j "$JOBS"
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
    if install_missing "$WEB_PACKAGES"; then
      build_web
      /usr/bin/python3 tests/web/browser_test.py "$BUILD-web" "$BUILD"
    else
      echo "web: browser tests skipped: $WEB_PACKAGES could not be installed"
    fi
    ;;
  web)
    install_missing "$WEB_PACKAGES"
    build_web
    echo "The page is in $BUILD-web; serve it with: python3 -m http.server -d $BUILD-web"
    ;;
  bench)
    # The kernel benchmarks and the process figures, then the table of
    # every figure against its baseline and target; with the page built
    # (./build.sh web), the page's figures as well.
    configure_and_build "$BUILD-bench" -DDMPSETUP_BENCH=ON -DCMAKE_BUILD_TYPE=Release
    if [ -f "$BUILD-web/dmpsetup.wasm" ]; then
      /usr/bin/python3 bench/table.py "$BUILD-bench" --web "$BUILD-web"
    else
      /usr/bin/python3 bench/table.py "$BUILD-bench"
    fi
    ;;
  *)
    echo "usage: ./build.sh [run|test|bench|web]" >&2
    exit 2
    ;;
esac
