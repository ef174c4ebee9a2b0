#!/usr/bin/env bash
# Saves a picture of every tab of the main window in build/screenshots/tabs/, on the offscreen
# platform, against the sample web service on localhost:47443 (as scripts/run-manager.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

PYTHON=/usr/bin/python3
state=build/demo
mkdir -p "$state"
rm -f "$state/certs/ca.pem"  # a CA is made for each run: wait for this run's, not the last one's

"$PYTHON" -m standin.webservice --host localhost --port 47443 --cert-dir "$state/certs" &
web=$!
trap 'kill $web 2>/dev/null || true' EXIT
for _ in $(seq 100); do [[ -s "$state/certs/ca.pem" ]] && break; sleep 0.1; done

export SSL_CERT_FILE=$PWD/$state/certs/ca.pem
export MORVEK_ROUTE=https://localhost:47443/action.php
rm -rf build/screenshots/tabs
QT_QPA_PLATFORM=offscreen "$PYTHON" scripts/screenshot_tabs.py --module-dir build/module \
  --product build/demo-product --out build/screenshots/tabs
