#!/usr/bin/env bash
# Runs every test:
#   1. scripts/setup.sh --qt6: installs what is missing and builds build/ (Qt 5) and build-qt6/;
#   2. ctest in build/: every C++ test case (Qt 5) and the three Python suites: the stand-in
#      platform (tests/standin), the stand-in web service (tests/webservice), and the module's own
#      tests (tests/python), which serve the stand-in web service on localhost:$TOKLO_WEB_PORT
#      (default 47443), the port the module was built for;
#   3. ctest in build-qt6/: every C++ test case again, against Qt 6;
#   4. scripts/fuzz.sh 20: the fuzz targets, built with clang in build-fuzz/, 20 s each.
# The other tests listen on free ports that the system picks. Stops at once, with status 1, when
# the web service's port is taken. Ends with "== all tests passed" or "== some tests failed".
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/web-port.sh
require_free_web_port
scripts/setup.sh --qt6

status=0
# ctest prints a line for every case; only the Python suites, failures, skips and the totals stay.
run_ctest() {
  echo "== ctest --test-dir $1"
  ctest --test-dir "$1" --output-on-failure -j "$(nproc)" |
    awk '!/^ +Start +[0-9]+: |^Internal ctest changing/ && !(/ Passed +[0-9.]+ sec$/ && !/#[0-9]+: python\./)' ||
    status=1
}
run_ctest build
run_ctest build-qt6
echo "== scripts/fuzz.sh 20"
scripts/fuzz.sh 20 || status=1

if ((status)); then echo "== some tests failed"; else echo "== all tests passed"; fi
exit $status
