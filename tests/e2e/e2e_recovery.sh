#!/usr/bin/env bash
# Unsaved work survives a kill: the built program in a real X server (Xvfb), typed into
# with real keyboard events (xdotool), killed with SIGKILL, started again.
#
#   1. start, make a stamped entry, type its Log text and Enter, type its Memo text and
#      leave it in the cell editor; wait two seconds (a change is on disk within one);
#      kill -9;
#   2. the state folder holds one record; start again: the question about the log comes
#      first; Return answers Yes (the default button);
#   3. save through the save dialog and exit (nothing is asked: the log was saved); the
#      file holds the entry byte for byte and the state folder is empty.
#
#   e2e_recovery.sh PROGRAM ARTIFACT_DIR
#
# Exits 77 (skipped) when the X tools it drives the program with are not installed.
set -euo pipefail

. "$(dirname "$0")/x_session.sh"
run_in_xvfb
begin_session
export XDG_STATE_HOME="$work/home/.local/state"
state="$XDG_STATE_HOME/quillbook"
log="$work/logs/restored.csv"

records() { find "$state" -mindepth 1 -maxdepth 1 -name 'rec.*' 2>/dev/null | wc -l; }
one_record() { [ "$(records)" -eq 1 ]; }

# ---- 1. typed, then killed ----
day_before=$(date +%Y/%m/%d)
start_program
press_button $btn_new_stamped
xdotool type --delay 15 'Before crash'
xdotool key Return Right
xdotool type --delay 15 'memo'
wait_until 30 "a recovery record" one_record
sleep 2
kill -KILL "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
day_after=$(date +%Y/%m/%d)

# ---- 2. started again: offered, Yes ----
[ "$(stat -c %a "$state")" == 700 ] || fail "state folder mode is $(stat -c %a "$state")"
# The question may come before or after the main window shows; the main window is
# given the keyboard only once the question is answered.
launch_program
question_title='^ログの復元$'
wait_until 30 "the recovery question" window_shown "$question_title"
question=$(window_of_program "$question_title")
xdotool windowfocus "$question"
wait_until 30 "keyboard focus on the question" window_focused "$question"
xdotool key Return
wait_until 30 "the question closing" window_gone "$question_title"
attach_main_window_when_shown

# ---- 3. saved, exit; the bytes and an empty state folder ----
save_as "$log"
exit_program

expect_stamped_line "$log" $',"Before crash",memo\r\n'
left=$(ls -A "$state")
[ -z "$left" ] || fail "state folder still holds: $left"
echo "restored and saved: $(printf '%q' "$content")"
echo "e2e recovery passed in $((SECONDS - started))s"
