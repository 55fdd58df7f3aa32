#!/usr/bin/env bash
# A ".qbk" log opened as a desktop opens it on a double-click: the program installed by
# `cmake --install` into a prefix under the test's own home, the MIME and launcher
# databases built there as the package's triggers build them in /usr/share, then
# `xdg-open LOG` (outside any desktop environment it reads the same databases).
#
#   1. the type of the log is the program's own, and its launcher is the default for it;
#   2. xdg-open starts the installed program, which shows that log: the save dialog
#      proposes the log's own name with ".csv", and saving writes the log's bytes;
#   3. the program ends without a question, and xdg-open with it, both with code 0.
#
#   e2e_open_from_desktop.sh PROGRAM ARTIFACT_DIR
#
# with QUILL_CMAKE (the cmake to install with) and QUILL_BUILD_DIR in the environment.
# PROGRAM is the built program; the one that runs is its installed copy. Exits 77
# (skipped) when the X tools, xdg-utils, the MIME tools or iconv are not installed.
set -euo pipefail

. "$(dirname "$0")/x_session.sh"
run_in_xvfb xdg-open xdg-mime mimetype update-mime-database update-desktop-database iconv
begin_session

cmake=${QUILL_CMAKE:?QUILL_CMAKE must name cmake}
build=${QUILL_BUILD_DIR:?QUILL_BUILD_DIR must name the build folder}

# ---- the program installed under the test's home, as a desktop finds it ----
prefix=$HOME/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"
export PATH="$prefix/bin:$PATH" XDG_DATA_DIRS="$prefix/share:/usr/share"
# No desktop environment: xdg-open and xdg-mime take their generic way.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
update-mime-database "$prefix/share/mime" || fail "update-mime-database failed"
update-desktop-database "$prefix/share/applications" || fail "update-desktop-database failed"

# A log under a name with a blank and kanji, in the bytes a save writes, so that saving
# it unchanged must give the same bytes.
log="$work/logs/日記 2001.qbk"
printf '"2001/05/12 9:05:33",会議,資料を準備\r\n" ",発注,"部品A 至急"\r\n' |
    iconv -f UTF-8 -t CP932 >"$log"

# ---- 1. the databases ----
type=$(xdg-mime query filetype "$log")
[ "$type" == application/x-quillbook-log ] || fail "xdg-mime takes the log for $type"
default=$(xdg-mime query default application/x-quillbook-log)
[ "$default" == io.github.quillbook.Quillbook.desktop ] ||
    fail "the default for the log type is '$default', not the program's launcher"

# ---- 2. xdg-open starts the program on the log ----
xdg-open "$log" >>"$artifacts/program.log" 2>&1 &
opener_pid=$!
end_opener() { kill "$opener_pid" 2>/dev/null || true; }
cleanup_steps+=(end_opener)

quillbook_window() {
    xdotool search --all --onlyvisible --name '^Quillbook v1\.11$' 2>/dev/null | head -n 1
}
window_or_opener_end() { [ -n "$(quillbook_window)" ] || ! kill -0 "$opener_pid" 2>/dev/null; }
wait_until 30 "main window after xdg-open" window_or_opener_end
window=$(quillbook_window)
[ -n "$window" ] || fail "xdg-open ended without starting the program"
app_pid=$(xdotool getwindowpid "$window")
[ "$(readlink "/proc/$app_pid/exe")" == "$prefix/bin/quillbook" ] ||
    fail "the window belongs to $(readlink "/proc/$app_pid/exe"), not the installed program"
attach_main_window "$window"
others=$(other_windows)
[ -z "$others" ] || fail "windows open beside the main window after the start: $others"

# The header bar shows the log's path (kept as a screenshot, the bar is drawn, not read).
import -window "$main_window" "$artifacts/quillbook.png" || fail "no screenshot of the main window"

# The save dialog proposes the opened log's name with ".csv", in the log's folder.
press_button $btn_save
wait_until 30 "save dialog" window_shown "$save_title"
dialog=$(window_of_program "$save_title")
xdotool windowfocus "$dialog"
wait_until 30 "keyboard focus on the save dialog" window_focused "$dialog"
xdotool key ctrl+a ctrl+c
if ! within 10 clipboard_is "日記 2001.csv"; then
    fail "the save dialog proposes '$(xclip -selection clipboard -o 2>/dev/null)'"
fi
saved="$work/logs/日記 2001.csv"
for attempt in 1 2 3; do
    xdotool key Return
    within 10 window_gone "$save_title" && break
done
wait_until 30 "saved log $saved" file_written "$saved"
cmp "$log" "$saved" || fail "the log saved again differs from the log opened"

# ---- 3. the end ----
press_button $btn_exit
wait_until 30 "program end after the exit button" program_ended
app_pid=""
status=0
wait "$opener_pid" || status=$?
[ "$status" -eq 0 ] || fail "xdg-open ended with code $status"

echo "screenshot: $artifacts/quillbook.png"
echo "e2e open from the desktop passed in $((SECONDS - started))s"
