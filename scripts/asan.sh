#!/usr/bin/env bash
# Runs the module's Python tests (tests/python) against a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-asan/, with the sanitizer runtimes preloaded into Debian's
# Python (the interpreter itself is not built with them).
#
#   scripts/asan.sh [pytest arguments]    # default: the whole of tests/python
#
# Every process of the run (the test process and the children that the tests start) writes what
# the sanitizers find to build-asan/reports/; the script fails when a test fails or a report was
# written, and prints the reports. Not part of scripts/test.sh: it takes several minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/web-port.sh
require_free_web_port
scripts/setup.sh >/dev/null  # the packages the build needs

LOOPBACK=(-DTOKLO_WEB_HOST=localhost:$WEB_PORT -DTOKLO_LEGACY_HOST=localhost:$WEB_PORT
          -DTOKLO_HOME_PAGE=http://localhost:$WEB_PORT)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOKLO_SANITIZE=ON \
      -DTOKLO_BUILD_BENCH=OFF "${LOOPBACK[@]}" >/dev/null
# The module and its twin with short network limits; the C++ tests are not needed here.
ninja -C build-asan toklo_l toklo_module_short_limits

reports="$PWD/build-asan/reports"
rm -rf "$reports"
mkdir -p "$reports"
runtimes="$(gcc -print-file-name=libasan.so):$(gcc -print-file-name=libubsan.so)"
# detect_leaks: Python and PySide2 keep much for good at exit. malloc_fill_byte=0: PySide2 leaves
# a flag of a new wrapper uninitialised, which the sanitizer's default fill turns into a deleted
# QApplication. Python's faulthandler would hide the report: the tests leave it off under LD_PRELOAD.
status=0
LD_PRELOAD="$runtimes" \
ASAN_OPTIONS="detect_leaks=0:malloc_fill_byte=0:log_path=$reports/asan" \
UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/ubsan" \
QT_QPA_PLATFORM=offscreen TOKLO_TEST_MODULE_DIR="$PWD/build-asan/module" TOKLO_WEB_PORT="$WEB_PORT" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider -p no:faulthandler "${@:-tests/python}" || status=1

if compgen -G "$reports/*" >/dev/null; then
  echo "== the sanitizers reported errors:"
  for report in "$reports"/*; do
    echo "-- $report"
    head -n 60 "$report"
  done
  status=1
fi
if ((status)); then echo "== asan: errors found"; else echo "== asan: clean"; fi
exit $status
