#!/usr/bin/env bash
# Logs as other programs leave them, opened and saved through the real window (Xvfb,
# real mouse and keyboard events through xdotool, the real file dialogs and boxes):
#
#   1. a log of three entries whose lines end with LF alone, as git or a text editor
#      leaves it: opens as three rows and is saved back as three LF lines (its empty memo
#      written as one blank, as the program writes every empty cell);
#   2. a spreadsheet's export with a header and five columns: the open says what it left
#      out; Save over it asks first, and No (the default button) leaves it byte for byte;
#   3. Save choosing the first log, another existing file: the program asks before
#      replacing it; No goes back to the dialog, where another name is then saved.
#
# Screenshots of the notice and the questions are kept in ARTIFACT_DIR.
#
#   e2e_other_programs.sh PROGRAM ARTIFACT_DIR
#
# Exits 77 (skipped) when the X tools it drives the program with are not installed.
set -euo pipefail

. "$(dirname "$0")/x_session.sh"
run_in_xvfb
begin_session

notice_title='^ログの読み込み$'
question_title='^保存の確認$'

# ---- 1. LF alone ----
lf_log="$work/logs/diary.csv"
# 朝会, 資料, 発注 in Shift-JIS.
printf '"2026/12/14 9:05:33",\x92\xa9\x89\xef,\x8e\x91\x97\xbf\n"2026/12/15 13:20:00",\x94\xad\x92\x8d,""\n" ",Callback,x\n' \
    >"$lf_log"
printf '"2026/12/14 9:05:33",\x92\xa9\x89\xef,\x8e\x91\x97\xbf\n"2026/12/15 13:20:00",\x94\xad\x92\x8d," "\n" ",Callback,x\n' \
    >"$work/expected-lf.csv"
start_program
open_log "$lf_log"
press_save_choosing "$lf_log"
expect_bytes "$work/expected-lf.csv" "$lf_log" "the LF log did not come back as its three LF lines"
import -window "$main_window" "$artifacts/lf-log.png" || fail "no screenshot of the main window"
echo "LF log saved:$(hex "$lf_log")"

# ---- 2. five columns: told at the open, asked at the save ----
sheet="$work/logs/sheet.csv"
printf 'Date,Log,Memo,Who,Where\r\n2026/12/16,call,ok,Sato,Tokyo\r\n' >"$sheet"
cp "$sheet" "$work/sheet-before.csv"
open_log "$sheet"
answer_box "$notice_title" notice.png
press_save_choosing "$sheet"
# No is the default button: Return keeps the file.
answer_box "$question_title" left-out-question.png
sleep 0.5
expect_bytes "$work/sheet-before.csv" "$sheet" "a save answered No changed the five-column file"

# ---- 3. another existing log chosen in the save dialog ----
cp "$lf_log" "$work/lf-before.csv"
elsewhere="$work/logs/elsewhere.csv"
press_save_choosing "$lf_log"
answer_box "$question_title" replace-question.png
# No goes back to the save dialog, which then takes another name.
choose_file "$save_title" "$elsewhere"
wait_until 30 "the log saved under the other name" file_written "$elsewhere"
printf 'Date,Log,Memo\r\n2026/12/16,call,ok\r\n' >"$work/expected-elsewhere.csv"
expect_bytes "$work/expected-elsewhere.csv" "$elsewhere" "the log saved elsewhere is not the sheet's three columns"
same_bytes "$work/lf-before.csv" "$lf_log" || fail "the log the question protected was replaced"
exit_program

echo "screenshots: $artifacts"
echo "e2e logs from other programs passed in $((SECONDS - started))s"
