#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each over its seed corpus, then for a while more.
#   fuzz/run.sh [seconds per target] [jobs] [target ...]
# Defaults: 15 seconds, 2 targets at a time, every target. The build runs CORVALE_JOBS compile
# jobs (default: as many as targets at a time). Each target's output goes to
# build-fuzz/<target>.log, new inputs to build-fuzz/corpus/ (not committed), findings to
# build-fuzz/findings/, and the script then fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-15}
jobs=${2:-2}
shift $(( $# > 2 ? 2 : $# ))
build="$root/build-fuzz"

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${CORVALE_JOBS:-$jobs}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for dir in "$root"/fuzz/corpus/*/; do
        t=$(basename "$dir")
        [ -x "$build/$t" ] && targets+=("$t")
    done
fi

mkdir -p "$build/findings"
run_one() {
    local t=$1
    mkdir -p "$build/corpus/$t"
    # Paths are absolute: each target works in a temporary folder of its own.
    if "$build/$t" -max_total_time="$seconds" -max_len=8192 -timeout=20 -rss_limit_mb=2048 \
        -dict="$root/fuzz/fuzz.dict" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$t-" \
        "$build/corpus/$t" "$root/fuzz/corpus/$t" >"$build/$t.log" 2>&1; then
        echo "$t: $(grep -E '^stat::number_of_executed_units' "$build/$t.log" | awk '{print $2}') runs, no finding"
    else
        echo "$t: FINDING, see $build/$t.log"
        grep -E 'fuzz check failed|ERROR|SUMMARY' "$build/$t.log" | head -5
        return 1
    fi
}

failed=0
running=0
for t in "${targets[@]}"; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=$((failed + 1))
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=$((failed + 1))
    running=$((running - 1))
done
echo "fuzz: $(( ${#targets[@]} - failed )) passed, $failed failed"
[ "$failed" -eq 0 ]
