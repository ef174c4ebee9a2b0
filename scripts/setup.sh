#!/usr/bin/env bash
# Sets up a machine for building and testing, then builds.
#
#   scripts/setup.sh [--qt6 | --module]
#
# Installs the Debian packages that are missing (apt-get only, through sudo unless run as root),
# configures the build in build/ (Qt 5, the plug-in module, the C++ tests, the benchmark) with the
# maker's web hosts on localhost:$TOKLO_WEB_PORT (default 47443), where the stand-in web service
# listens, and builds it. With --qt6 it also builds the core library and the C++ tests against Qt 6
# in build-qt6/. With --module (the demo scripts) it installs and builds only what a run of the
# manager needs: the plug-in module, without the C++ tests, the module's test twin or the
# benchmark; a build/ made that way gets the rest at the next full set-up.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "" | --qt6 | --module) ;;
  *) echo "setup: unknown option '$1' (use --qt6 or --module)" >&2; exit 1 ;;
esac

# What building and running the module needs (the demo's web service makes its certificates with
# trustme) ...
RUN_PACKAGES=(
  cmake ninja-build g++
  qtbase5-dev
  python3-dev pybind11-dev libshiboken2-dev
  python3-pyside2.qtcore python3-pyside2.qtgui python3-pyside2.qtwidgets
  python3-trustme
  libcurl4-openssl-dev libpugixml-dev libzip-dev pkgconf
)
# ... and what the tests, the Qt 6 build, the fuzz targets and the benchmarks need besides.
TEST_PACKAGES=(
  clang curl qt6-base-dev python3-pyside2.qttest python3-pytest python3-pytestqt
  libgtest-dev libgmock-dev xvfb
)
PACKAGES=("${RUN_PACKAGES[@]}")
if [[ "${1:-}" != --module ]]; then PACKAGES+=("${TEST_PACKAGES[@]}"); fi

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The demo and the tests run against the stand-in web service on loopback, on the port given by
# TOKLO_WEB_PORT (default 47443), which is built into the module: another port lets a second
# checkout test beside this one. Export it in the shell for every later command.
port=${TOKLO_WEB_PORT:-47443}
if ! [[ $port =~ ^[0-9]{1,5}$ ]] || ((port < 1 || port > 65535)); then
  echo "setup: TOKLO_WEB_PORT must be a port number (1-65535), not '$port'" >&2
  exit 1
fi
LOOPBACK=(-DTOKLO_WEB_HOST=localhost:$port -DTOKLO_LEGACY_HOST=localhost:$port
          -DTOKLO_HOME_PAGE=http://localhost:$port)

if [[ "${1:-}" == --module ]]; then
  # A build/ configured before keeps its tests; a new one is made without them, as their packages
  # may be missing.
  parts=()
  if [[ ! -f build/CMakeCache.txt ]]; then parts=(-DTOKLO_BUILD_TESTS=OFF -DTOKLO_BUILD_BENCH=OFF); fi
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LOOPBACK[@]}" "${parts[@]}" >/dev/null
  ninja -C build toklo_l
  exit 0
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOKLO_BUILD_TESTS=ON -DTOKLO_BUILD_BENCH=ON \
      "${LOOPBACK[@]}" >/dev/null
ninja -C build

if [[ "${1:-}" == "--qt6" ]]; then
  cmake -S . -B build-qt6 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOKLO_QT6=ON "${LOOPBACK[@]}" >/dev/null
  ninja -C build-qt6
fi
