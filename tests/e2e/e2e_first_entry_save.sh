#!/usr/bin/env bash
# Text typed into the empty log's first row, kept by the first new entry, can be saved
# with the save button: the built program in a real X server (Xvfb), driven by real
# mouse and keyboard events (xdotool).
#
#   1. start; type into the empty first row's Log cell, Return; press 日付入り新規項目,
#      which makes that row the first entry, stamped;
#   2. press 保存 (it must open the save dialog: the log has an entry now), save through
#      the dialog, exit (no question may come: nothing is left unsaved);
#   3. check the file byte for byte: one line, the stamp against today's date, the typed
#      text, the blank Memo cell as the save writes it.
#
# A failure leaves ARTIFACT_DIR/failure.png and the program's output beside it.
#
#   e2e_first_entry_save.sh PROGRAM ARTIFACT_DIR
#
# Exits 77 (skipped) when the X tools it drives the program with are not installed.
set -euo pipefail

. "$(dirname "$0")/x_session.sh"
run_in_xvfb
begin_session

log="$work/logs/first.csv"

# ---- 1. typed into the first row, then a stamped entry ----
day_before=$(date +%Y/%m/%d)
start_program
# The empty log's first row's Log cell is the current cell: a typed character opens the
# editor with it, Return closes it.
xdotool type --delay 15 'abc'
xdotool key Return
press_button $btn_new_stamped

# ---- 2. saved with the save button, exit ----
press_button $btn_save
within 30 window_shown "$save_title" ||
    fail "no save dialog 30s after the save button: saving is still off after the new entry"
choose_file "$save_title" "$log"
wait_until 30 "saved log file $log" file_written "$log"
day_after=$(date +%Y/%m/%d)
exit_program

# ---- 3. the bytes on disk ----
expect_stamped_line "$log" $',abc," "\r\n'
echo "saved: $(printf '%q' "$content")"
echo "e2e first entry save passed in $((SECONDS - started))s"
