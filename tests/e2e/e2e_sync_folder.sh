#!/usr/bin/env bash
# A log kept in a folder a sync tool keeps the same on two machines, changed by other
# programs while the window holds it: the built program in a real X server (Xvfb), typed
# into with real keyboard and mouse events (xdotool), its grid and its note read by an
# AT-SPI client as a screen reader reads them (tests/e2e/atspi_grid.py).
#
#   1. a shell appends a line to the open log's file: the entry shows, nothing is asked,
#      the note tells of it, and the log stays saved (closing it asks nothing);
#   2. an entry typed and left unsaved, the file replaced by a rename as a sync tool
#      delivers it (another entry added, a memo changed): both sides' changes are in the
#      grid, the file is left as it is, the log is unsaved (closing it asks); Ctrl+Z takes
#      the merge back in one step, Ctrl+Y brings it again;
#   3. the file changed while the save dialog is open (the grid must not change under
#      it): the save asks about the changed file, Return (統合, the default) merges and
#      writes both sides' entries;
#   4. a Syncthing conflict copy appears beside the log: asked about, Return (Yes) merges
#      its entry; the save writes it and moves the copy to the trash of the test's own
#      home ($XDG_DATA_HOME/Trash).
#
# After each save the note at the window's foot may no longer call the log unsaved nor
# send the user to marks the save took off; such a wrong note is told at the end, after
# the other steps have run. Screenshots of the questions are kept in ARTIFACT_DIR; a
# failure leaves ARTIFACT_DIR/failure.png and the program's output beside it.
#
#   e2e_sync_folder.sh PROGRAM ARTIFACT_DIR
#
# Exits 77 (skipped) when the X tools, the buses or the AT-SPI client are not installed.
set -euo pipefail

. "$(dirname "$0")/x_session.sh"
need_atspi
run_in_xvfb dbus-daemon dbus-send
begin_session
start_accessibility_bus

log="$work/logs/diary.csv"
copy_name=diary.sync-conflict-20261218-093000-ABCDEFG.csv
trash="$XDG_DATA_HOME/Trash"
question_title='^保存の確認$'
copies_title='^競合コピー$'

# What the reader last got, for the failure message.
read_back=""
grid_is() { read_back=$(atspi_grid rows) && [ "$read_back" == "$1" ]; }
note_is() { read_back=$(atspi_grid note) && [ "$read_back" == "$1" ]; }
expect_read() { # grid_is|note_is WHAT EXPECTED
    within 30 "$1" "$3" ||
        fail "$(printf '%s: the reader got\n%s\n--- expected ---\n%s\n%s' "$2" "$read_back" \
            "$3" "$(cat "$work/client.err")")"
}
expect_grid() { expect_read grid_is "$@"; }
expect_note() { expect_read note_is "$@"; }

# The log has unsaved changes: the close button asks about them; Escape (Cancel) keeps
# the log open.
expect_unsaved() { # PICTURE
    press_button $btn_close
    within 30 window_shown "$question_title" ||
        fail "closing the log asked nothing: it was taken for saved"
    answer_box "$question_title" "$1" Escape
    focus_main_window
}

# Writes a whole file as a sync tool delivers it: under a temporary name in the same
# folder, then renamed over the old one.
deliver() { # PATH BYTES
    local temporary
    temporary="$(dirname "$1")/.syncthing.$(basename "$1").tmp"
    printf '%b' "$2" >"$temporary"
    mv -f "$temporary" "$1"
}

# ---- 1. a line appended by a shell: read in, nothing asked, still saved ----
printf '"2001/05/10 8:00:00",a,x\r\n"2001/05/11 8:00:00",b,y\r\n"2001/05/12 8:00:00",c,z\r\n' \
    >"$log"
start_program
open_log "$log"
expect_grid "the opened log" '2001/05/10 8:00:00|a|x
2001/05/11 8:00:00|b|y
2001/05/12 8:00:00|c|z'

printf '"2001/05/13 8:00:00",d,w\r\n' >>"$log"
four_rows='2001/05/10 8:00:00|a|x
2001/05/11 8:00:00|b|y
2001/05/12 8:00:00|c|z
2001/05/13 8:00:00|d|w'
expect_grid "the log after a line was appended to its file" "$four_rows"
expect_note "the note after the append" \
    '他のプログラムによる変更を読み込みました（追加 1 件、変更 0 件、削除 0 件）'
others=$(other_windows)
[ -z "$others" ] || fail "windows open after the append, where nothing may be asked: $others"
import -window "$main_window" "$artifacts/read-in.png" || fail "no screenshot of the main window"
# Still saved: the close button empties the window (one empty row) without a question.
press_button $btn_close
within 30 grid_is '||' ||
    fail "the log did not close without a question after the append: $(other_windows)"
open_log "$log"
expect_grid "the log opened again after the append" "$four_rows"

# ---- 2. unsaved typing, the file replaced by a rename: merged, undone, redone ----
day_before=$(date +%Y/%m/%d)
focus_main_window
press_button $btn_new_stamped
# The new entry's Log cell is the current cell: a typed character opens the editor, and
# Return closes it (the watch waits while it is open).
xdotool type --delay 15 'typed'
xdotool key Return
day_after=$(date +%Y/%m/%d)
typed_row_re="^(${day_before}|${day_after}) ([0-9]|1[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\|typed\|$"
typed_entry_shown() {
    read_back=$(atspi_grid rows) && [ "$(wc -l <<<"$read_back")" -eq 5 ] &&
        [[ $(tail -n 1 <<<"$read_back") =~ $typed_row_re ]]
}
within 30 typed_entry_shown ||
    fail "$(printf 'the typed entry is not the fifth row, stamped today; the reader got\n%s' \
        "$read_back")"
typed_row=$(tail -n 1 <<<"$read_back")
stamp=${typed_row%%|*}
mine_rows="$four_rows
$typed_row"

their_file='"2001/05/10 8:00:00",a,x\r\n"2001/05/11 8:00:00",b,Y2\r\n"2001/05/12 8:00:00",c,z\r\n"2001/05/13 8:00:00",d,w\r\n"2001/05/14 8:00:00",theirs,t\r\n'
printf '%b' "$their_file" >"$work/theirs.csv"
deliver "$log" "$their_file"
merged_rows="2001/05/10 8:00:00|a|x
2001/05/11 8:00:00|b|Y2
2001/05/12 8:00:00|c|z
2001/05/13 8:00:00|d|w
2001/05/14 8:00:00|theirs|t
$typed_row"
expect_grid "the typed entry merged with the file's new version" "$merged_rows"
expect_note "the note after the merge" \
    '他のプログラムによる変更を統合しました（追加 1 件、変更 1 件、削除 0 件）。ログはまだ保存されていません。'
others=$(other_windows)
[ -z "$others" ] || fail "windows open after the merge, where nothing may be asked: $others"
import -window "$main_window" "$artifacts/merged.png" || fail "no screenshot of the main window"
same_bytes "$work/theirs.csv" "$log" || fail "the merge wrote the log's file"
expect_unsaved close-after-merge.png
expect_grid "the merged log after closing it was cancelled" "$merged_rows"

xdotool key ctrl+z
expect_grid "the log after Ctrl+Z (the merge taken back)" "$mine_rows"
xdotool key ctrl+y
expect_grid "the log after Ctrl+Y (the merge again)" "$merged_rows"

# ---- 3. the file changed under the save dialog: asked at the save, merged, written ----
press_button $btn_save
wait_until 30 "save dialog" window_shown "$save_title"
printf '"2001/05/15 8:00:00",late,l\r\n' >>"$log"
# The change settles within half a second; while the dialog is open it must wait, not
# change the grid under it. Nothing shows that it waits: give it the time, then look.
sleep 1.5
# (The save has filled the empty Memo cell with the blank it writes, so the typed row
# is not compared here.)
read_back=$(atspi_grid rows) || fail "AT-SPI client: $(cat "$work/client.err")"
[ "$(wc -l <<<"$read_back")" -eq 6 ] && ! grep -q '|late|' <<<"$read_back" ||
    fail "$(printf 'the grid changed while the save dialog was open:\n%s' "$read_back")"
choose_file "$save_title" "$log"
within 30 window_shown "$question_title" ||
    fail "the save over a changed file asked nothing; other windows: $(other_windows)"
answer_box "$question_title" changed-file-question.png
[[ $stamp == *" "* ]] && stamp_field="\"$stamp\"" || stamp_field=$stamp
both_file="\"2001/05/10 8:00:00\",a,x\r\n\"2001/05/11 8:00:00\",b,Y2\r\n\"2001/05/12 8:00:00\",c,z\r\n\"2001/05/13 8:00:00\",d,w\r\n\"2001/05/14 8:00:00\",theirs,t\r\n\"2001/05/15 8:00:00\",late,l\r\n$stamp_field,typed,\" \"\r\n"
printf '%b' "$both_file" >"$work/expected-both.csv"
expect_bytes "$work/expected-both.csv" "$log" "the save answered 統合 did not write both sides' entries"
saved_rows="2001/05/10 8:00:00|a|x
2001/05/11 8:00:00|b|Y2
2001/05/12 8:00:00|c|z
2001/05/13 8:00:00|d|w
2001/05/14 8:00:00|theirs|t
2001/05/15 8:00:00|late|l
$stamp|typed| "
expect_grid "the log saved with the file's change merged" "$saved_rows"
# The log is saved now: a note may tell of the merge, but not that the log is unsaved.
note_after_save=$(atspi_grid note) || fail "AT-SPI client: $(cat "$work/client.err")"
if [[ $note_after_save == *ログはまだ保存されていません* ]]; then
    import -window "$main_window" "$artifacts/saved-note.png" || true
    fail "after the save answered 統合 wrote the file, the note still says: $note_after_save"
fi

# ---- 4. a conflict copy beside the log: asked, merged, saved, put in the trash ----
# The other machine's save of the log before the first change reached it, with an entry
# of its own.
copy_file='"2001/05/10 8:00:00",a,x\r\n"2001/05/10 12:00:00",other,o\r\n"2001/05/11 8:00:00",b,Y2\r\n'
printf '%b' "$copy_file" >"$work/copy.csv"
deliver "$work/logs/$copy_name" "$copy_file"
answer_box "$copies_title" copies-question.png
expect_grid "the log with the conflict copy merged" "2001/05/10 8:00:00|a|x
2001/05/10 12:00:00|other|o
${saved_rows#*$'\n'}"
expect_note "the note after the copy was merged" \
    '競合コピー 1 件を統合しました（コピーにだけあった行 1 件、競合する行 0 件）。保存すると、統合したコピーはごみ箱へ移します。印の付いた行 1 件（2 行目）。F8 で次の印へ移動します。'
[ -f "$work/logs/$copy_name" ] || fail "the conflict copy left its folder before the save"
press_save_choosing "$log"
printf '%b' "\"2001/05/10 8:00:00\",a,x\r\n\"2001/05/10 12:00:00\",other,o\r\n${both_file#*\\r\\n}" \
    >"$work/expected-with-copy.csv"
expect_bytes "$work/expected-with-copy.csv" "$log" "the save did not write the conflict copy's entry"
copy_trashed() { [ -f "$trash/files/$copy_name" ] && [ ! -e "$work/logs/$copy_name" ]; }
within 30 copy_trashed ||
    fail "the conflict copy is not in $trash/files after the save; the log's folder: $(ls -A "$work/logs")"
same_bytes "$work/copy.csv" "$trash/files/$copy_name" || fail "the trashed copy's bytes changed"
grep -qx "Path=$work/logs/$copy_name" "$trash/info/$copy_name.trashinfo" ||
    fail "the trash does not say where the copy came from: $(cat "$trash/info/$copy_name.trashinfo")"
# The save took the marks off: the note may not still send the user to a marked row.
note_after_save=$(atspi_grid note) || fail "AT-SPI client: $(cat "$work/client.err")"
if [[ $note_after_save == *印の付いた行*F8* ]]; then
    import -window "$main_window" "$artifacts/saved-copy-note.png" || true
    fail "after the save that wrote the merged copy, the note still says: $note_after_save"
fi
# F8 finds no mark left.
focus_main_window
xdotool key F8
expect_note "the note after F8 in a log without marks" '印の付いた行はありません。'
left=$(ls -A "$work/logs")
[ "$left" == diary.csv ] || fail "the log's folder holds more than the log: $left"
import -window "$main_window" "$artifacts/quillbook.png" || fail "no screenshot of the main window"
exit_program

echo "saved: $(printf '%q' "$(cat "$log")")"
echo "e2e sync folder passed in $((SECONDS - started))s"
