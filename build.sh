#!/bin/sh
# Installs what is missing, builds, and then runs the program (run), the
# tests (test) or the benchmarks (bench), makes the Debian package (deb) or
# builds the browser page (web).
set -e
cd "$(dirname "$0")"

# What building the program takes; each case adds what it needs beside.
PROGRAM_PACKAGES="cmake g++ make pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev console-data libcups2-dev \
libwayland-dev wayland-protocols libxkbcommon-dev"
TEST_PACKAGES="libgtest-dev libbenchmark-dev xvfb xauth libxtst6 python3 python3-pil libstb-dev clang \
libclang-rt-14-dev lintian appstream desktop-file-utils dpkg-dev file groff-base cups-daemon cups-client \
openbox mutter dbus-daemon weston sway grim wtype xdotool fluxbox libdbus-1-dev"
# Installed without what they recommend: kwin recommends the whole Plasma
# desktop (about 670 packages, 2 GB), where its tests run kwin_x11 and
# kwin_wayland alone.
BARE_TEST_PACKAGES="kwin-x11 kwin-wayland"
DEB_PACKAGES="dpkg-dev file"
# The browser page's tools: Debian's emscripten, and Chromium with a
# DevTools-protocol client for the browser tests.
WEB_PACKAGES="emscripten chromium python3-websocket"

# How long apt-get waits for another run of the package manager to end
# before it gives up.
LOCK_WAIT_S=600
LOCK_RETRY_S=5

# apt-get update, which takes the package lists' lock at once or fails
# (DPkg::Lock::Timeout waits only for dpkg's): tried again while another
# run holds that lock, for up to LOCK_WAIT_S.
update_package_lists() {
  waited=0
  while ! failure=$($SUDO apt-get update -qq 2>&1); do
    case "$failure" in
      *"Could not get lock"*) ;;
      *) echo "$failure" >&2; return 1 ;;
    esac
    if [ "$waited" -ge "$LOCK_WAIT_S" ]; then
      echo "$failure" >&2
      return 1
    fi
    [ "$waited" = 0 ] && echo "Waiting for another run of the package manager to end"
    sleep "$LOCK_RETRY_S"
    waited=$((waited + LOCK_RETRY_S))
  done
  [ -z "$failure" ] || echo "$failure"
}

install_missing() {
  # Options for apt-get (--no-install-recommends) may come first.
  options=""
  while [ "${1#--}" != "$1" ]; do
    options="$options $1"
    shift
  done
  missing=""
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
  done
  if [ -n "$missing" ]; then
    echo "Installing:$missing"
    if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
    update_package_lists || return 1
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq -o DPkg::Lock::Timeout=$LOCK_WAIT_S $options $missing
  fi
}

JOBS=$(nproc 2>/dev/null || echo 2)
# Tests at once: many of them run real X servers, window managers,
# compositors and a print server, which a run of one test a core starves
# into timing out.
TEST_JOBS=$(( JOBS < 4 ? JOBS : 4 ))
BUILD=${BUILD:-build}

configure() {
  dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

configure_and_build() {
  configure "$@"
  cmake --build "$1" -j "$JOBS"
}

# The page in $BUILD-web/site, from the generated kernel sources, data files
# and page icons of the native build in $BUILD. emcc finds Debian's
# JavaScript modules (acorn) through NODE_PATH, whichever node comes first on
# the PATH.
build_web() {
  configure "$BUILD"
  cmake --build "$BUILD" -j "$JOBS" --target generated_kernel_sources data_files page_icon_files
  export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
  emcmake cmake -S . -B "$BUILD-web" -DCMAKE_BUILD_TYPE=Release -DDMPSETUP_NATIVE_BUILD="$PWD/$BUILD" >/dev/null
  cmake --build "$BUILD-web" -j "$JOBS"
}

case "${1:-run}" in
  run)
    # Only the program and its data: no tests to build first.
    install_missing $PROGRAM_PACKAGES
    configure "$BUILD" -DBUILD_TESTING=OFF
    cmake --build "$BUILD" -j "$JOBS" --target dmpsetup data_files
    out="$BUILD/printer-output.bin"
    : > "$out"
    echo "Printer bytes go to $out"
    status=0
    "$BUILD/app/dmpsetup" --printer "$out" || status=$?
    if [ -s "$out" ]; then
      echo "Bytes sent to the printer:"
      od -An -tx1 "$out"
    else
      echo "Nothing was sent to the printer."
    fi
    exit $status
    ;;
  test)
    install_missing $PROGRAM_PACKAGES $TEST_PACKAGES
    install_missing --no-install-recommends $BARE_TEST_PACKAGES
    configure_and_build "$BUILD" -DBUILD_TESTING=ON
    ctest --test-dir "$BUILD" --output-on-failure -j "$TEST_JOBS"
    if [ "${SANITIZE:-1}" = 1 ]; then
      configure_and_build "$BUILD-sanitize" -DDMPSETUP_SANITIZE=ON
      ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$BUILD-sanitize" --output-on-failure -j "$TEST_JOBS"
    fi
    if ! install_missing $WEB_PACKAGES; then
      echo "web: the browser tests cannot run: $WEB_PACKAGES could not be installed" >&2
      exit 1
    fi
    build_web
    /usr/bin/python3 tests/web/browser_test.py "$BUILD-web/site" "$BUILD"
    ;;
  web)
    install_missing $PROGRAM_PACKAGES $WEB_PACKAGES
    build_web
    echo "The page is in $BUILD-web/site; serve it with: python3 -m http.server -d $BUILD-web/site"
    ;;
  bench)
    # The kernel benchmarks and the process figures, then the table of
    # every figure against its baseline and target; with the page built
    # (./build.sh web), the page's figures as well. Debian's DOS emulator is
    # measured beside the program where it can be installed; its row says
    # "not installed" otherwise.
    install_missing $PROGRAM_PACKAGES $TEST_PACKAGES
    install_missing dosbox || echo "dosbox not installed"
    configure_and_build "$BUILD-bench" -DDMPSETUP_BENCH=ON -DCMAKE_BUILD_TYPE=Release
    if [ -f "$BUILD-web/site/dmpsetup.wasm" ]; then
      /usr/bin/python3 bench/table.py "$BUILD-bench" --web "$BUILD-web/site"
    else
      /usr/bin/python3 bench/table.py "$BUILD-bench"
    fi
    ;;
  deb)
    # dmpsetup_VERSION_ARCH.deb, built with Debian's hardening flags, for
    # sudo apt install ./dmpsetup_*.deb
    install_missing $PROGRAM_PACKAGES $DEB_PACKAGES
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    configure_and_build "$BUILD-deb" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
    (cd "$BUILD-deb" && cpack -G DEB >/dev/null)
    ls "$BUILD-deb"/dmpsetup_*.deb
    ;;
  *)
    echo "usage: ./build.sh [run|test|bench|deb|web]" >&2
    exit 2
    ;;
esac
