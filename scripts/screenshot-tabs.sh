#!/usr/bin/env bash
# Saves a picture of every tab of the main window in build/screenshots/tabs/, on the offscreen
# platform, against the sample web service on localhost:$TOKLO_WEB_PORT (default 47443), as
# scripts/run-manager.sh does; when the port is taken it stops at once with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/demo-web-service.sh
require_free_web_port
scripts/setup.sh --module
start_demo_web_service
rm -rf build/screenshots/tabs
QT_QPA_PLATFORM=offscreen "$PYTHON" scripts/screenshot_tabs.py --module-dir build/module \
  --product build/demo-product --out build/screenshots/tabs
