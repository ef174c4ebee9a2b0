#!/usr/bin/env bash
# Runs the manager as Nuke would, against the sample web service on loopback.
#
#   scripts/run-manager.sh [--offscreen SECONDS]
#
# Builds what the run needs (the plug-in module: scripts/setup.sh --module), starts the stand-in of
# the maker's web service on localhost:$TOKLO_WEB_PORT (default 47443; HTTPS with a CA made for this
# run, and plain HTTP), and starts the stand-in host, which
# imports the module and calls init() and then load(), as Nuke's init.py and menu entry do. The
# product tree (installed tools, settings, log) lives in build/demo-product and is kept between
# runs. When the port is taken it stops at once with status 1.
#
# Without a display, or with --offscreen SECONDS, it runs on Qt's offscreen platform, saves a
# picture of every window after SECONDS (default 8) in build/screenshots/ and quits.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/demo-web-service.sh
require_free_web_port
scripts/setup.sh --module
start_demo_web_service

host=("$PYTHON" standin/host/run_host.py --module-dir build/module --product build/demo-product)
if [[ "${1:-}" == "--offscreen" || -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  seconds=${2:-8}
  rm -rf build/screenshots
  echo "run-manager: no display wanted; saving screenshots to build/screenshots after ${seconds}s"
  QT_QPA_PLATFORM=offscreen "${host[@]}" --screenshot-dir build/screenshots --quit-after "$seconds"
else
  "${host[@]}"
fi
