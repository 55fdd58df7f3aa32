#!/usr/bin/env bash
# The log as a screen reader reads it: the built program in a real X server (Xvfb) on a
# session bus with the accessibility bus of at-spi2-core beside it, publishing itself
# there (QT_LINUX_ACCESSIBILITY_ALWAYS_ON, as when a reader runs), and an AT-SPI client
# (tests/e2e/atspi_grid.py, libatspi through python3-gi) in the reader's place.
#
#   1. a log written in the code page is opened through the open dialog; the client
#      finds the table under the main window and reads its headers, every cell's text
#      and the current cell;
#   2. an entry is added and typed, the log saved through the save dialog, closed and
#      opened again: the client reads the saved log back, blanks filled in by the save;
#   3. the user moves the current cell with the keyboard; the client follows it through
#      the focus events, waiting for each key's until it names the cell the key leads to,
#      and reads each cell it lands on;
#   4. a log of 20,000 entries is opened; the client asks for the Log cells of its last
#      10,000 rows, far below the screen, one at a time, and for each one's text right
#      after: every text must come back, though the program keeps only so many cells.
#
#   e2e_screen_reader.sh PROGRAM ARTIFACT_DIR
#
# Exits 77 (skipped) when the X tools, the buses or the AT-SPI client are not installed.
set -euo pipefail

. "$(dirname "$0")/x_session.sh"
need_atspi
run_in_xvfb dbus-daemon dbus-send iconv
begin_session
start_accessibility_bus

# reads COMMAND ARGS... EXPECTED : the client's output must be exactly EXPECTED.
reads() {
    local expected=${!#} out
    out=$(atspi_grid "${@:1:$#-1}") ||
        fail "AT-SPI client: $(cat "$work/client.err")"
    [ "$out" == "$expected" ] ||
        fail "$(printf 'the reader got\n%s\n--- expected ---\n%s' "$out" "$expected")"
    echo "$out"
}

# ---- 1. a log in the code page, opened ----
log1="$work/logs/diary.csv"
log2="$work/logs/again.csv"
printf '%s\r\n' '"2026/12/16 9:05:33",会議,資料を準備' '" ","発注, ""至急""",' \
    '2026/12/17,R&D,メモ～' | iconv -f UTF-8 -t CP932 >"$log1"
start_program
open_log "$log1"
focus_main_window
reads cells "table 3x3
headers デート|ログ|メモ
0:0=2026/12/16 9:05:33
0:1=会議
0:2=資料を準備
1:0= 
1:1=発注, \"至急\"
1:2=
2:0=2026/12/17
2:1=R&D
2:2=メモ～
current 0:1=会議"

# ---- 2. a new entry typed, saved, closed, opened again ----
press_button $btn_new_unstamped
focus_main_window
# The new entry's Log cell is the current cell: a typed character opens the editor.
xdotool type --delay 15 'Lunch 12:30'
xdotool key Return
save_as "$log2"
press_button $btn_close
open_log "$log2"
focus_main_window
reads cells "table 4x3
headers デート|ログ|メモ
0:0=2026/12/16 9:05:33
0:1=会議
0:2=資料を準備
1:0= 
1:1=発注, \"至急\"
1:2= 
2:0=2026/12/17
2:1=R&D
2:2=メモ～
3:0= 
3:1=Lunch 12:30
3:2= 
current 0:1=会議"

# ---- 3. the reader follows the current cell ----
focus_main_window
reads follow Down=1:1 Right=1:2 Down=2:2 Left=2:1 ctrl+End=3:1 Up=2:1 "Down -> 1:1=発注, \"至急\"
Right -> 1:2= 
Down -> 2:2=メモ～
Left -> 2:1=R&D
ctrl+End -> 3:1=Lunch 12:30
Up -> 2:1=R&D"

# ---- 4. far from the screen, every cell answers ----
# Row r of the log holds "ログr" in its Log cell.
log3="$work/logs/long.csv"
awk 'BEGIN { for (r = 0; r < 20000; r++) printf "2026/12/16,ログ%d,\r\n", r }' |
    iconv -f UTF-8 -t CP932 >"$log3"
awk 'BEGIN { for (r = 10000; r < 20000; r++) printf "%d:1=ログ%d\n", r, r }' >"$work/far.expected"
open_log "$log3"
atspi_grid column 1 10000 20000 >"$work/far.read" || fail "AT-SPI client: $(cat "$work/client.err")"
diff "$work/far.expected" "$work/far.read" >"$work/far.diff" ||
    fail "$(printf '%s of 10000 far cells read wrong:\n%s' "$(grep -c '^>' "$work/far.diff")" \
        "$(head -n 20 "$work/far.diff")")"
echo "10000 cells far from the screen read back"

import -window "$main_window" "$artifacts/quillbook.png" ||
    fail "no screenshot of the main window"
exit_program
echo "e2e screen reader passed in $((SECONDS - started))s"
