#!/usr/bin/env bash
# Builds the fuzz targets with clang under the address and undefined-behaviour
# sanitizers and runs each one for the given number of seconds (default 600),
# starting from its seed corpus in fuzz/seeds/. Prints the executions per target.
# Findings land in build-fuzz/findings/<target>/; the script then fails.
#
#   bash tools/fuzz.sh [seconds [target...]]
# Targets are named as in fuzz/fuzz_<target>.cpp (default: all). FUZZ_JOBS=n runs n
# targets at a time (default: the number of cores).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

seconds=${1:-600}
if [ $# -gt 0 ]; then shift; fi
jobs=${FUZZ_JOBS:-$(nproc)}
build=build-fuzz

packages=(clang libclang-rt-14-dev cmake qt6-base-dev qt6-svg-dev fonts-ipafont-gothic)

. "$here/tools/install_missing.sh"

install_missing "${packages[@]}"
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILL_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_targets -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Runs one target; its log goes to $build/logs/<target>.log, its exit code to .rc.
run_target() {
    local target=$1
    local corpus=$build/corpus/$target findings=$build/findings/$target
    mkdir -p "$corpus" "$findings"
    # The seeds join whatever earlier runs found; generated inputs stay in build-fuzz.
    cp -n fuzz/seeds/"$target"/* "$corpus"/ 2>/dev/null || true
    local rc=0
    rm -f "$build/logs/$target.rc"
    "$build/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" -max_len=4096 -timeout=30 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
        >"$build/logs/$target.log" 2>&1 || rc=$?
    echo "$rc" >"$build/logs/$target.rc"
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for src in fuzz/fuzz_*.cpp; do
        name=$(basename "$src" .cpp)
        targets+=("${name#fuzz_}")
    done
fi

echo "running ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
mkdir -p "$build/logs"
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    run_target "$target" &
done
wait

failed=0
printf '%-22s %14s  %s\n' target executions result
for target in "${targets[@]}"; do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log" | tail -1)
    result=clean
    if [ "$(cat "$build/logs/$target.rc" 2>/dev/null)" != 0 ]; then
        result=FOUND
        failed=1
    fi
    printf '%-22s %14s  %s\n' "$target" "${runs:-?}" "$result"
    if [ "$result" != clean ]; then
        grep -E 'ERROR|property broken|runtime error' "$build/logs/$target.log" | head -5 || true
        echo "  log: $build/logs/$target.log, input: $build/findings/$target/"
    fi
done
exit "$failed"
