#!/bin/sh
# Builds the fuzz targets with clang into build-fuzz/ and runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target, default 20]
# Exits non-zero when a target finds a crash, a hang or a sanitizer report; the input that caused
# it is left in build-fuzz/findings/.
set -eu

seconds=${1:-20}
repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build-fuzz"

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$repo/fuzz" -B "$build" -G Ninja >/dev/null
fi
ninja -C "$build" >/dev/null

status=0
for target in answer_map tool_records version_key; do
    work="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$work" "$findings"
    echo "fuzz_$target: ${seconds}s"
    # New inputs go to the work corpus; the committed seeds are only read.
    if ! "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
            -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$repo/fuzz/corpus/$target" \
            >"$build/fuzz_$target.log" 2>&1; then
        echo "fuzz_$target FAILED; see $build/fuzz_$target.log and $findings/"
        tail -n 30 "$build/fuzz_$target.log"
        status=1
    else
        grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$build/fuzz_$target.log" | tail -n 2
    fi
done
exit $status
