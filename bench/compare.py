#!/usr/bin/env python3
"""Python's side of tools/bench.sh, and its table.

  compare.py python <log>              times Python's csv module reading and writing the
                                       log (cp932) and a plain copy of it (tab-separated)
  compare.py table <folder> <entries>... the Markdown table: the program's figures beside
                                       Python's, with ratios and a check of each target
  compare.py grep <log> [utf8]         times LC_ALL=C grep -c -F (and -i) on the log for the
                                       bytes the find benchmark looks for, in the log's
                                       encoding (tab-separated)
  compare.py find-table <folder>       the find bar's figures (find.tsv, quill_bench find)
                                       beside grep's (grep.tsv) on the Shift-JIS log, and
                                       on the same log in UTF-8 (find-utf8.tsv,
                                       grep-utf8.tsv) where the folder holds them

The folder holds, for each number of entries, log-<n>.csv, run-<n>.tsv (quill_bench run),
python-<n>.tsv and peak-<n>.tsv, and peak-empty.tsv, as tools/bench.sh leaves them.
"""

import csv
import os
import platform
import shutil
import subprocess
import sys
import time

COMMANDS = [
    ("open", "open into the grid"),
    ("open_reader", "open with a screen reader connected"),
    ("save", "save"),
    ("save_in_memory", "save into a folder in memory"),
    ("export_plain_file", "export plain to a file"),
    ("export_plain_clipboard", "export plain to the clipboard"),
    ("export_table_file", "export table to a file"),
    ("export_table_clipboard", "export table to the clipboard"),
    ("new_entry", "new entry at the end"),
    ("insert_row", "insert a row at row 1"),
    ("delete_row", "delete row 1"),
    ("move_row", "move a row (drag)"),
    ("edit_cell", "edit a cell (a key, Enter)"),
    ("again_delete_row", "delete row 1, filled (beside its undo)"),
    ("undo_delete_row", "undo: delete row 1 (Ctrl+Z)"),
    ("redo_delete_row", "redo: delete row 1 (Ctrl+Y)"),
    ("again_insert_row", "insert a row at row 1 (beside its undo)"),
    ("undo_insert_row", "undo: insert a row at row 1"),
    ("redo_insert_row", "redo: insert a row at row 1"),
    ("again_move_row", "move a row (beside its undo)"),
    ("undo_move_row", "undo: move a row"),
    ("redo_move_row", "redo: move a row"),
    ("again_edit_cell", "edit a cell (beside its undo)"),
    ("undo_edit_cell", "undo: edit a cell"),
    ("redo_edit_cell", "redo: edit a cell"),
    ("paint", "paint a screenful mid-log"),
]
# Commands whose work does not grow with the log, and those that copy every row.
CONSTANT = {"new_entry", "move_row", "edit_cell", "again_move_row", "again_edit_cell", "paint"}
ROW_COPY = {"insert_row", "delete_row", "again_insert_row", "again_delete_row"}
# Undo and redo, each against the change it takes back or does again.
UNDONE = {
    "undo_delete_row": "again_delete_row", "redo_delete_row": "again_delete_row",
    "undo_insert_row": "again_insert_row", "redo_insert_row": "again_insert_row",
    "undo_move_row": "again_move_row", "redo_move_row": "again_move_row",
    "undo_edit_cell": "again_edit_cell", "redo_edit_cell": "again_edit_cell",
}


def best(repeats, action):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def python_figures(path, repeats=3):
    out = path + ".py.csv"
    copy = path + ".copy.csv"

    def read():
        with open(path, encoding="cp932", newline="") as f:
            return list(csv.reader(f))

    rows = read()

    def write():
        with open(out, "w", encoding="cp932", newline="") as f:
            csv.writer(f).writerows(rows)

    def cat():
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)

    def cat_through_pipe():
        # What a program that takes the bytes in pays at the least: cat piped into cat.
        with subprocess.Popen(["cat", path], stdout=subprocess.PIPE) as first:
            subprocess.run(["cat"], stdin=first.stdout, stdout=subprocess.DEVNULL, check=True)
            first.stdout.close()

    figures = {
        "py_read": best(repeats, read),
        "py_write": best(repeats, write),
        "copy": best(repeats, lambda: shutil.copyfile(path, copy)),
        "cat": best(max(repeats, 5), cat),
        "cat_pipe": best(max(repeats, 5), cat_through_pipe),
    }
    for name in (out, copy):
        os.remove(name)
    return figures


def read_tsv(path):
    """Figures by name; a name given more than once keeps its smallest figure."""
    values = {}
    with open(path) as f:
        for line in f:
            key, value = line.rstrip("\n").split("\t")
            values[key] = min(float(value), values.get(key, float("inf")))
    return values


def seconds(value):
    if value < 1e-3:
        return f"{value * 1e6:.0f} µs"
    if value < 1:
        return f"{value * 1e3:.1f} ms"
    return f"{value:.2f} s"


def megabytes(value):
    return f"{value / 1e6:.1f} MB"


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = 0
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    memory = int(line.split()[1]) * 1024
                    break
    except OSError:
        pass
    return (f"{os.cpu_count()} × {model}, {memory / 2**30:.1f} GiB memory, "
            f"Linux {platform.release()}, Python {platform.python_version()}")


def print_python(path):
    for key, value in python_figures(path).items():
        print(f"{key}\t{value:.9f}")


def print_table(folder, sizes):
    empty = read_tsv(os.path.join(folder, "peak-empty.tsv"))["peak_kb"] * 1024
    runs, peaks, py = {}, {}, {}
    for n in sizes:
        runs[n] = read_tsv(os.path.join(folder, f"run-{n}.tsv"))
        peaks[n] = read_tsv(os.path.join(folder, f"peak-{n}.tsv"))["peak_kb"] * 1024 - empty
        py[n] = read_tsv(os.path.join(folder, f"python-{n}.tsv"))

    largest, smallest = sizes[-1], sizes[0]
    header = [""] + [f"{n:,} entries" for n in sizes] + ["×10 entries: time ×", "target", "met"]
    print(f"- Machine: {machine()}")
    load_file = os.path.join(folder, "load")
    if os.path.exists(load_file):
        with open(load_file) as f:
            print(f"- Load average before the run: {f.read().strip()}")
    print(f"- Logs: about {runs[largest]['bytes'] / runs[largest]['entries']:.0f} bytes a line; "
          "each figure is the best of several runs; ratios are to the same file in the "
          "same run.")
    print()
    print("| " + " | ".join(header) + " |")
    print("|---|" + "--:|" * len(sizes) + "---|---|:-:|")

    def row(name, cells, growth="", target="", met=""):
        print("| " + " | ".join([name] + cells + [growth, target, met]) + " |")

    def growth_of(values):
        steps = [values[b] / values[a] for a, b in zip(sizes, sizes[1:])
                 if b == 10 * a and values[a] > 0]
        return steps

    row("log file", [megabytes(runs[n]["bytes"]) for n in sizes])
    row("Python csv read (cp932)", [seconds(py[n]["py_read"]) for n in sizes])
    row("Python csv write (cp932)", [seconds(py[n]["py_write"]) for n in sizes])
    row("plain copy of the file", [seconds(py[n]["copy"]) for n in sizes])
    if all("cat" in py[n] for n in sizes):
        row("cat of the file (to /dev/null)", [seconds(py[n]["cat"]) for n in sizes])
    if all("cat_pipe" in py[n] for n in sizes):
        row("cat of the file piped into a second cat",
            [seconds(py[n]["cat_pipe"]) for n in sizes])
    if all("export_plain_bytes" in runs[n] for n in sizes):
        row("plain export's file", [
            f"{megabytes(runs[n]['export_plain_bytes'])} "
            f"({runs[n]['export_plain_bytes'] / runs[n]['bytes']:.2f}× the log)" for n in sizes])

    verdicts = []
    for key, name in COMMANDS:
        if any(key not in runs[n] for n in sizes):
            continue
        values = {n: runs[n][key] for n in sizes}
        steps = growth_of(values)
        growth = ", ".join(f"{s:.1f}" for s in steps)
        scales = all(s <= 11 for s in steps)
        cells = []
        for n in sizes:
            text = seconds(values[n])
            if key == "open":
                text += f" ({values[n] / py[n]['py_read']:.2f}× read)"
            elif key == "open_reader":
                text += f" ({values[n] / runs[n]['open']:.2f}× open)"
            elif key.startswith("save"):
                text += f" ({values[n] / py[n]['py_write']:.2f}× write)"
            elif key.startswith("export"):
                text += f" ({values[n] / runs[n]['save']:.2f}× save)"
            elif key in UNDONE and UNDONE[key] in runs[n]:
                text += f" ({values[n] / runs[n][UNDONE[key]]:.2f}× the change)"
            elif key in CONSTANT and n != smallest:
                text += f" ({values[n] / values[smallest]:.2f}× at {smallest:,})"
            cells.append(text)
        big = values[largest]
        if key == "open":
            ok = big <= 0.2 * py[largest]["py_read"] and scales
            target = "≤ 0.2× csv read; ×10 entries ≤ ×11 time"
        elif key == "open_reader":
            ok = big <= 1.2 * runs[largest]["open"] and scales
            target = "≤ 1.2× the open without a reader"
        elif key == "save":
            ok = big <= 0.2 * py[largest]["py_write"] and scales
            target = "≤ 0.2× csv write; ×10 entries ≤ ×11 time"
        elif key == "export_plain_file":
            ok = big <= runs[largest]["save"] and scales
            target = "≤ the save; ×10 entries ≤ ×11 time"
        elif key in UNDONE:
            ok = big <= runs[largest][UNDONE[key]]
            target = "≤ the change itself"
        elif key in CONSTANT:
            ok = big <= 2 * values[smallest] and scales
            target = f"≤ 2× at {smallest:,}"
        elif key == "save_in_memory":
            ok = None
            target = "(no disk flush: the program's own part of the save)"
        else:
            ok = scales
            target = "×10 entries ≤ ×11 time" + (" (copies every row)" if key in ROW_COPY else "")
        if ok is None:
            row(name, cells, growth, target, "")
            continue
        verdicts.append((name, ok))
        row(name, cells, growth, target, "yes" if ok else "**no**")

    # The open beside cat of the same file, and the same log in UTF-8 beside it.
    if all("cat" in py[n] and "open" in runs[n] for n in sizes):
        ratios = {n: runs[n]["open"] / py[n]["cat"] for n in sizes}
        ok = ratios[largest] <= 3
        row("open into the grid, against cat", [f"{ratios[n]:.1f}× cat" for n in sizes], "",
            "≤ 3× cat", "yes" if ok else "**no**")
        verdicts.append(("open against cat", ok))
    if all("cat_pipe" in py[n] and "open" in runs[n] for n in sizes):
        row("open into the grid, against cat through a pipe",
            [f"{runs[n]['open'] / py[n]['cat_pipe']:.1f}× piped cat" for n in sizes])
    utf8_file = os.path.join(folder, f"run-utf8-{largest}.tsv")
    if os.path.exists(utf8_file):
        utf8 = read_tsv(utf8_file)
        utf8_peak = read_tsv(os.path.join(folder, f"peak-utf8-{largest}.tsv"))["peak_kb"] * 1024 - empty
        cells = [""] * (len(sizes) - 1)
        ratio = utf8["open"] / runs[largest]["open"]
        ok = ratio <= 1.2
        row(f"open the same log in UTF-8 ({megabytes(utf8['bytes'])})",
            cells + [f"{seconds(utf8['open'])} ({ratio:.2f}× Shift-JIS)"], "",
            "≤ 1.2× the Shift-JIS open", "yes" if ok else "**no**")
        verdicts.append(("UTF-8 open", ok))
        per_byte = (utf8_peak / utf8["bytes"]) / (peaks[largest] / runs[largest]["bytes"])
        ok = per_byte <= 1.0
        row("peak memory of the UTF-8 log, per byte of file",
            cells + [f"{megabytes(utf8_peak)} ({per_byte:.2f}× Shift-JIS per byte)"], "",
            "≤ the Shift-JIS log's per byte", "yes" if ok else "**no**")
        verdicts.append(("UTF-8 peak memory", ok))

    memory_ok = peaks[largest] <= 3 * runs[largest]["bytes"]
    row("peak memory above the empty program",
        [f"{megabytes(peaks[n])} ({peaks[n] / runs[n]['bytes']:.1f}× file)" for n in sizes],
        "", "≤ 3× the file", "yes" if memory_ok else "**no**")
    verdicts.append(("peak memory", memory_ok))
    missed = [name for name, ok in verdicts if not ok]
    print()
    print("Targets missed: " + (", ".join(missed) if missed else "none"))


# What the find benchmark looks for, as the log's bytes: the last entry's text, a word
# common in the log's Japanese, and an ASCII word.
GREP_QUERIES = [
    ("grep_last", "資料999997", False),
    ("grep_common", "会議", False),
    ("grep_ascii", "done", False),
    ("grep_ascii_i", "done", True),
]


def print_grep(path, encoding="cp932", repeats=5):
    env = dict(os.environ, LC_ALL="C")
    for key, text, fold in GREP_QUERIES:
        query = text.encode(encoding)
        command = ["grep", "-c", "-F"] + (["-i"] if fold else []) + ["-e", query, path]
        lines = subprocess.run(command, env=env, capture_output=True).stdout.strip()
        figure = best(repeats, lambda: subprocess.run(command, env=env, capture_output=True))
        print(f"{key}\t{figure:.9f}")
        print(f"{key}_lines\t{int(lines)}")


def print_find_table(folder):
    logs = [("Shift-JIS", "")]
    if os.path.exists(os.path.join(folder, "find-utf8.tsv")):
        logs.append(("UTF-8", "-utf8"))
    print("| search on the 1,000,000-entry log | log | the program | cells found | "
          "LC_ALL=C grep -c -F | lines found | program / grep | target | met |")
    print("|---|---|--:|--:|--:|--:|--:|---|:-:|")
    rows = [
        ("last entry's text, byte for byte (資料999997)", "find_last_exact", None,
         "grep_last", True),
        ("last entry's text, folded (資料９９９９９７)", "find_last_folded", None,
         "grep_last", False),
        ("count cells holding 会議, byte for byte", "count_common_exact",
         "count_common_exact_cells", "grep_common", True),
        ("count cells holding 会議, folded", "count_common_folded",
         "count_common_folded_cells", "grep_common", False),
        ("count cells holding done, byte for byte", "count_ascii_exact",
         "count_ascii_exact_cells", "grep_ascii", True),
        ("count cells holding ＤＯＮＥ, folded (grep -i for done)", "count_ascii_folded",
         "count_ascii_folded_cells", "grep_ascii_i", False),
    ]
    figures = {
        suffix: (read_tsv(os.path.join(folder, f"find{suffix}.tsv")),
                 read_tsv(os.path.join(folder, f"grep{suffix}.tsv")))
        for _, suffix in logs
    }
    missed = []
    for name, key, cells, grep_key, judged in rows:
        # Each search on the Shift-JIS log, with the same on the UTF-8 log under it.
        for log, suffix in logs:
            find, grep = figures[suffix]
            ratio = find[key] / grep[grep_key]
            found = f"{find[cells]:,.0f}" if cells else "1"
            ok = ratio <= 2
            if judged and not ok:
                missed.append(f"{name} ({log})")
            print(f"| {name} | {log} | {seconds(find[key])} | {found} | "
                  f"{seconds(grep[grep_key])} | {grep[grep_key + '_lines']:,.0f} | "
                  f"{ratio:.2f}× | {'≤ 2× grep' if judged else '(beside it)'} | "
                  f"{('yes' if ok else '**no**') if judged else ''} |")
    for log, suffix in logs:
        find = figures[suffix][0]
        step = find["find_longest_step"]
        print(f"| longest the window waited on one step of a search | {log} | "
              f"{seconds(step)} |  |  |  |  | ≤ 50 ms | {'yes' if step <= 0.05 else '**no**'} |")
        if step > 0.05:
            missed.append(f"longest step ({log})")
    print()
    print("Find targets missed: " + (", ".join(missed) if missed else "none"))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "python":
        print_python(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == "table":
        print_table(sys.argv[2], [int(n) for n in sys.argv[3:]])
    elif len(sys.argv) == 3 and sys.argv[1] == "grep":
        print_grep(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "grep" and sys.argv[3] == "utf8":
        print_grep(sys.argv[2], "utf-8")
    elif len(sys.argv) == 3 and sys.argv[1] == "find-table":
        print_find_table(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
