#!/usr/bin/env bash
# Benchmarks at 10,000, 100,000 and 1,000,000 entries: builds the benchmark program in
# Release (build-bench), generates realistic logs in a temporary folder, times the
# program's commands on them through its real window, measures the peak memory of a
# process that opened each log, times Python's csv module and a plain copy on the same
# files, and prints a Markdown table with the ratios and a check of each target; then the
# find bar's searches beside grep's, and the resident size over 200 rounds of commands and
# of the file dialogs.
#
#   bash tools/bench.sh                      all three sizes
#   QUILL_BENCH_SIZES="10000 100000" bash tools/bench.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILL_BENCH_BUILD:-$here/build-bench}
read -r -a sizes <<< "${QUILL_BENCH_SIZES:-10000 100000 1000000}"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target quill_bench -j"$(nproc)" >/dev/null
bench=$build/bench/quill_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# Runs the benchmark program; its chatter goes, its complaints are shown.
quiet() {
    if ! "$@" 2>"$work/stderr"; then
        cat "$work/stderr" >&2
        exit 1
    fi
}

# Other work on the machine shows in every figure; the table says how busy it was.
cut -d' ' -f1-3 /proc/loadavg > "$work/load"
for _ in 1 2 3; do
    quiet "$bench" peak >> "$work/peak-empty.tsv"
done
for n in "${sizes[@]}"; do
    log=$work/log-$n.csv
    quiet "$bench" generate "$n" "$log"
    # Python runs just before and just after the program, so that both meet the machine
    # in the same state; each side keeps its best figures.
    python3 "$here/bench/compare.py" python "$log" >> "$work/python-$n.tsv"
    # Small logs take a moment, so they are run more often.
    repeats=$(( n <= 10000 ? 9 : n <= 100000 ? 7 : 5 ))
    quiet "$bench" run "$log" "$repeats" > "$work/run-$n.tsv"
    python3 "$here/bench/compare.py" python "$log" >> "$work/python-$n.tsv"
    for _ in 1 2; do
        quiet "$bench" peak "$log" >> "$work/peak-$n.tsv"
    done
done
# The largest log once more, as a text editor saves it in UTF-8: its open beside the
# Shift-JIS one.
largest=${sizes[-1]}
iconv -f CP932 -t UTF-8 "$work/log-$largest.csv" > "$work/log-utf8-$largest.csv"
quiet "$bench" run "$work/log-utf8-$largest.csv" 5 open > "$work/run-utf8-$largest.tsv"
quiet "$bench" peak "$work/log-utf8-$largest.csv" > "$work/peak-utf8-$largest.tsv"
rm -f "$work/log-utf8-$largest.csv"
python3 "$here/bench/compare.py" table "$work" "${sizes[@]}"

# Two versions of the largest log, 1,000 rows changed on each side, merged three-way as
# the window does when the file changes on disk, beside the open of the same log.
quiet "$bench" merge "$work/log-$largest.csv" 5 > "$work/merge-$largest.tsv"
echo
echo "| merge of two versions, 1,000 rows changed on each side | open | merge | merge / open | peak memory the merge added |"
echo "|---|--:|--:|--:|--:|"
awk -F'\t' '{ v[$1] = $2 }
    END {
        printf "| %d entries (%.1f MB) | %.1f ms | %.1f ms | %.2f | %.1f MB (%.2f× the file) |\n",
            v["entries"], v["file_kb"] / 1024, v["open"] * 1e3, v["merge"] * 1e3,
            v["merge"] / v["open"], v["merge_peak_added_kb"] / 1024,
            v["merge_peak_added_kb"] / v["file_kb"]
    }' "$work/merge-$largest.tsv"

# The window taking in another machine's version of the largest log (1,000 rows changed
# there): read in place, merged into 1,000 unsaved changes, and the first edit after an
# open, which takes the base's keys.
quiet "$bench" follow "$work/log-$largest.csv" 5 > "$work/follow-$largest.tsv"
echo
echo "| another machine's version | open | 1,000 lines appended, read in | 1,000 rows changed, read in place | merged into 1,000 unsaved changes | peak memory the merge added | first edit after the open | the edit after it |"
echo "|---|--:|--:|--:|--:|--:|--:|--:|"
awk -F'\t' '{ v[$1] = $2 }
    END {
        printf "| %d entries | %.1f ms | %.1f ms (%.2f× open) | %.1f ms (%.2f× open) | %.1f ms (%.2f× open) | %.1f MB (%.2f× the file) | %.1f ms | %.2f ms |\n",
            v["entries"], v["open"] * 1e3, v["read_appended"] * 1e3, v["read_appended"] / v["open"],
            v["read_in_place"] * 1e3, v["read_in_place"] / v["open"],
            v["merge_in_window"] * 1e3, v["merge_in_window"] / v["open"],
            v["merge_in_window_peak_added_kb"] / 1024, v["merge_in_window_peak_added_kb"] / v["file_kb"],
            v["first_edit"] * 1e3, v["second_edit"] * 1e3
    }' "$work/follow-$largest.tsv"

# The find bar on the largest log, whose last entry alone holds the text looked for,
# beside grep on the same file; grep runs before and after the program, each side keeping
# its best figures. Then the same log written in UTF-8, searched alike.
findlog=$work/find.csv
quiet "$bench" generate-find "${sizes[-1]}" "$findlog"
python3 "$here/bench/compare.py" grep "$findlog" >> "$work/grep.tsv"
quiet "$bench" find "$findlog" 5 > "$work/find.tsv"
python3 "$here/bench/compare.py" grep "$findlog" >> "$work/grep.tsv"
quiet "$bench" generate-find "${sizes[-1]}" "$findlog" utf8
python3 "$here/bench/compare.py" grep "$findlog" utf8 >> "$work/grep-utf8.tsv"
quiet "$bench" find "$findlog" 5 utf8 > "$work/find-utf8.tsv"
python3 "$here/bench/compare.py" grep "$findlog" utf8 >> "$work/grep-utf8.tsv"
rm -f "$findlog"
echo
python3 "$here/bench/compare.py" find-table "$work"

# Memory over many commands. Under X with the GTK platform theme, where installed, so that
# the file dialogs (always Qt's own, never GTK's) get the icons and style of a GNOME
# desktop; offscreen otherwise.
echo
echo "Resident size over rounds (KB):"
if command -v xvfb-run >/dev/null &&
   ls /usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so >/dev/null 2>&1; then
    echo "(X server, GTK platform theme)"
    quiet env QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 xvfb-run -a "$bench" rounds 200
else
    echo "(offscreen)"
    quiet "$bench" rounds 200
fi

# One entry whose Log text is 100 MB: opening it, a repaint with it on screen, a screen
# reader's questions to its text, and the peak memory of a process that opened it,
# against the file's size.
huge=$work/huge-cell.csv
quiet "$bench" generate-huge 100000000 "$huge"
quiet "$bench" run "$huge" 3 paint reader_text > "$work/run-huge.tsv"
quiet "$bench" peak "$huge" > "$work/peak-huge.tsv"
echo
echo "| one 100 MB Log text | open | repaint | reader's questions | peak memory | peak / file |"
echo "|---|---|---|---|---|---|"
awk -v file="$(stat -c %s "$huge")" -F'\t' '
    FNR == NR { t[$1] = $2; next }
    $1 == "peak_kb" {
        printf "| %.0f MB file | %.3f s | %.2f ms | %.2f ms | %.0f MB | %.2f |\n",
            file / 1e6, t["open"], t["paint"] * 1e3, t["reader_text"] * 1e3, $2 / 1024,
            $2 * 1024 / file
    }' "$work/run-huge.tsv" "$work/peak-huge.tsv"
