#!/usr/bin/env bash
# Kills the program with SIGKILL at random moments while it writes a log of 1,000,000
# entries over itself, as a crash or a power cut would, and checks after each kill that
# the folder holds the log, whole, and nothing else. Not part of the test suite: each
# round costs a second or so.
#
#   bash tools/kill_save.sh <folder> [kills]    e.g. a folder on ext4, one on tmpfs
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:?usage: kill_save.sh <folder> [kills]}
kills=${2:-24}
bench=${QUILL_BENCH:-$here/build/bench/quill_bench}
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d "$folder/kill_save.XXXXXX")
expected=$(mktemp "$folder/kill_save_expected.XXXXXX")
trap 'rm -rf "$work" "$expected"' EXIT
log=$work/log.csv
"$bench" generate 1000000 "$expected"
cp "$expected" "$log"

# True while process $1 has a file in the folder open other than the log.
writing() {
    local fd target
    for fd in /proc/"$1"/fd/*; do
        target=$(readlink "$fd" 2>/dev/null) || continue
        case $target in
        "$work"/log.csv) ;;
        "$work"/*) return 0 ;;
        esac
    done
    return 1
}

left=0
for ((i = 1; i <= kills; i++)); do
    "$bench" save-loop "$log" 2>/dev/null &
    pid=$!
    # Waits until the program has a temporary open in the folder (an unnamed one shows
    # as "#<number> (deleted)"), then lets it write a little longer.
    until writing "$pid"; do
        kill -0 "$pid" 2>/dev/null || { echo "the program ended" >&2; exit 1; }
    done
    delay=$(printf '0.%03d' $((RANDOM % 150)))
    sleep "$delay"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    entries=$(ls -A "$work")
    if [ "$entries" != "log.csv" ] || ! cmp -s "$log" "$expected"; then
        echo "kill $i after $delay s: folder holds: $entries" | tr '\n' ' '
        echo
        left=$((left + 1))
        find "$work" -mindepth 1 ! -name log.csv -delete
        cp "$expected" "$log"
    fi
done
echo "$kills kills in $(df --output=fstype "$work" | tail -1): $left left something behind"
[ "$left" -eq 0 ]
