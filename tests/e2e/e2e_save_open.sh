#!/usr/bin/env bash
# Quillbook as a user meets it: the built program in a real X server (Xvfb), driven by
# real mouse and keyboard events (xdotool) through its toolbar, its grid and the real
# file dialogs.
#
#   1. start, make a stamped entry, type its Log and Memo texts, save through the save
#      dialog, exit (no question may come: nothing is left unsaved);
#   2. start again, open the file through the open dialog;
#   3. check the saved file byte for byte (the stamp against today's date), the grid
#      through a clipboard export read back with xclip, and the grid once more through a
#      second save that must give the same bytes; exit again.
#
# A screenshot of the window with the reopened log is kept as ARTIFACT_DIR/quillbook.png;
# a failure leaves ARTIFACT_DIR/failure.png and the program's output beside it.
#
#   e2e_save_open.sh PROGRAM ARTIFACT_DIR
#
# Exits 77 (skipped) when the X tools it drives the program with are not installed.
set -euo pipefail

. "$(dirname "$0")/x_session.sh"
run_in_xvfb
begin_session

log1="$work/logs/diary.csv"
log2="$work/logs/again.csv"

# ---- 1. a stamped entry, typed, saved, exit ----
day_before=$(date +%Y/%m/%d)
start_program
press_button $btn_new_stamped
# The new entry's Log cell is the current cell, no editor open: a typed character opens
# the editor with it, Enter closes it, Right goes on to the Memo cell.
xdotool type --delay 15 'Call Bob'
xdotool key Return Right
xdotool type --delay 15 're: "Q3", budget'
xdotool key Return
save_as "$log1"
day_after=$(date +%Y/%m/%d)
exit_program

expect_stamped_line "$log1" $',"Call Bob","re: ""Q3"", budget"\r\n'
saved=$content
[ "$(wc -c <"$log1")" -eq $((${#stamp_field} + 34)) ] || fail "saved file has stray bytes"
echo "saved: $(printf '%q' "$saved")"

# ---- 2. start again, open the file ----
start_program
open_log "$log1"

# ---- 3. the grid: a clipboard export under the default settings ----
# Date and time (a one-digit hour gets a blank in front), the Log text padded to the
# longest Log text, the Memo text, four blanks between the fields.
if [[ $stamp == *" "* ]]; then
    stamp_date=${stamp%% *}
    stamp_time=${stamp#* }
else
    stamp_date=$stamp
    stamp_time=0:00:00
fi
[ ${#stamp_time} -eq 7 ] && stamp_time=" $stamp_time"
expected_clip="$stamp_date $stamp_time    Call Bob    re: \"Q3\", budget"$'\r\n'

others=$(other_windows)
[ -z "$others" ] || fail "windows open beside the main window after the open: $others"
press_button $btn_clipboard
# The clipboard still holds the file name typed into the open dialog until the export
# replaces it. (The comparison drops the trailing line break, as $(...) does.)
if ! within 30 clipboard_is "${expected_clip%$'\n'}"; then
    clip=$(xclip -selection clipboard -o 2>/dev/null && printf x) || clip=x
    fail "clipboard holds $(printf '%q' "${clip%x}"), expected $(printf '%q' "$expected_clip")"
fi
clip=$(xclip -selection clipboard -o && printf x)
clip=${clip%x}
[ "$clip" == "$expected_clip" ] ||
    fail "clipboard holds $(printf '%q' "$clip"), expected $(printf '%q' "$expected_clip")"
echo "clipboard: $(printf '%q' "$clip")"

import -window "$main_window" "$artifacts/quillbook.png" ||
    fail "no screenshot of the main window"

# ---- 3b. the grid saved again gives the same bytes ----
save_as "$log2"
cmp "$log1" "$log2" || fail "the reopened log saved again differs from the first save"
exit_program

echo "screenshot: $artifacts/quillbook.png"
echo "e2e save/open passed in $((SECONDS - started))s"
