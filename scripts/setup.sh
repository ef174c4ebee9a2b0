#!/usr/bin/env bash
# Sets up a machine for building and testing, then builds.
#
#   scripts/setup.sh [--qt6]
#
# Installs the Debian packages that are missing (apt-get only, through sudo unless run as root),
# configures the build in build/ (Qt 5, the plug-in module, the C++ tests, the benchmark) with the
# maker's web hosts on localhost:$TOKLO_WEB_PORT (default 47443), where the stand-in web service
# listens, and builds it. With --qt6 it also builds the core library and the C++ tests against Qt 6 in build-qt6/.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake ninja-build g++ clang curl
  qtbase5-dev qt6-base-dev
  python3-dev pybind11-dev libshiboken2-dev
  python3-pyside2.qtcore python3-pyside2.qtgui python3-pyside2.qtwidgets python3-pyside2.qttest
  python3-pytest python3-pytestqt python3-trustme
  libcurl4-openssl-dev libpugixml-dev libzip-dev pkgconf libgtest-dev libgmock-dev
  xvfb
)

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

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LOOPBACK[@]}" >/dev/null
ninja -C build

if [[ "${1:-}" == "--qt6" ]]; then
  cmake -S . -B build-qt6 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOKLO_QT6=ON "${LOOPBACK[@]}" >/dev/null
  ninja -C build-qt6
fi
