#!/usr/bin/env bash
# Saves a picture of every tab of the main window in build/screenshots/tabs/, on the offscreen
# platform, against the sample web service on localhost:47443 (as scripts/run-manager.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

source scripts/demo-web-service.sh
rm -rf build/screenshots/tabs
QT_QPA_PLATFORM=offscreen "$PYTHON" scripts/screenshot_tabs.py --module-dir build/module \
  --product build/demo-product --out build/screenshots/tabs
