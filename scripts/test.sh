#!/usr/bin/env bash
# Runs every test: sets up and builds (Qt 5 and Qt 6), then the C++ tests of both builds, the
# tests of the stand-in platform and web service, the module's Python tests, and the fuzz targets
# (20 s each).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --qt6

export QT_QPA_PLATFORM=offscreen
PYTHON=/usr/bin/python3
status=0
run() {
  echo "== $*"
  "$@" || status=1
}

run build/tests/cpp/toklo_tests --gtest_brief=1
run build-qt6/tests/cpp/toklo_tests --gtest_brief=1
run "$PYTHON" -m pytest -q -p no:cacheprovider tests/standin
run "$PYTHON" -m pytest -q -p no:cacheprovider tests/webservice
TOKLO_TEST_MODULE_DIR=build/module run "$PYTHON" -m pytest -q -p no:cacheprovider tests/python
run scripts/fuzz.sh 20

if ((status)); then echo "== some tests failed"; else echo "== all tests passed"; fi
exit $status
