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

program=$(realpath "${1:?usage: e2e_save_open.sh PROGRAM ARTIFACT_DIR}")
artifacts=$(realpath -m "${2:?usage: e2e_save_open.sh PROGRAM ARTIFACT_DIR}")

# ---- outside the X server: check the tools, start one, run this script again in it ----
if [ -z "${QUILL_E2E_IN_XVFB:-}" ]; then
    missing=()
    for tool in Xvfb xauth mcookie xdotool xclip import; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "SKIP: not installed: ${missing[*]} (Debian: xvfb xauth xdotool xclip imagemagick)"
        exit 77
    fi
    mkdir -p "$artifacts"
    rm -f "$artifacts"/quillbook.png "$artifacts"/failure.png "$artifacts"/*.log
    # The server picks a free display itself (-displayfd) and writes its number once it
    # accepts clients: no race for a display number with other servers starting or
    # ending beside it. It admits only holders of a cookie made for this run; it takes
    # the cookie from its authority file whatever display the entry names.
    xdir=$(mktemp -d)
    cookie=$(mcookie)
    xauth -q -f "$xdir/authority" add :0 . "$cookie" 2>/dev/null
    # -noreset: by default the server resets whenever its last client leaves (the first
    # program's exit, a short xdotool call), and a program connecting meanwhile fails.
    Xvfb -displayfd 3 -auth "$xdir/authority" -screen 0 1024x768x24 -nolisten tcp -noreset \
        3>"$xdir/display" 2>"$artifacts/xvfb.log" &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$xdir"' EXIT
    deadline=$((SECONDS + 30))
    until grep -q '^[0-9][0-9]*$' "$xdir/display" 2>/dev/null; do
        if ! kill -0 "$xvfb_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
            echo "FAIL: Xvfb did not start" >&2
            cat "$artifacts/xvfb.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    display=:$(cat "$xdir/display")
    xauth -q -f "$xdir/authority" add "$display" . "$cookie"
    status=0
    DISPLAY=$display XAUTHORITY="$xdir/authority" QUILL_E2E_IN_XVFB=1 \
        bash "$0" "$program" "$artifacts" || status=$?
    exit $status
fi

# ---- inside the X server ----
started=$SECONDS
work=$(mktemp -d)
app_pid=""

cleanup() {
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$app_pid" ] && [ -n "$main_window" ] && kill -0 "$app_pid" 2>/dev/null; then
        echo "other windows of the program: $(other_windows)" >&2
    fi
    [ -s "$work/xclip.err" ] && echo "xclip: $(cat "$work/xclip.err")" >&2
    import -window root "$artifacts/failure.png" 2>/dev/null || true
    echo "--- program output ---" >&2
    cat "$artifacts/program.log" >&2 2>/dev/null || true
    exit 1
}

# A home of its own, so the file dialog's remembered folders and anything else Qt keeps
# stay out of the user's, and a plain Qt on X: no platform theme, no native dialogs.
mkdir -p "$work/home" "$work/runtime" "$work/logs"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
cd "$work/logs"

log1="$work/logs/diary.csv"
log2="$work/logs/again.csv"

# within SECONDS COMMAND... : polls COMMAND until it succeeds; fails after SECONDS.
within() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# wait_until SECONDS WHAT COMMAND... : the same, ending the test when time runs out.
wait_until() {
    local limit=$1 what=$2
    shift 2
    within "$limit" "$@" || fail "no $what after ${limit}s"
}

# Titles Qt's file dialogs take when the program gives them none, in Japanese when
# Qt's translations are loaded (they should be), in English otherwise.
save_title='^(名前を付けて保存|Save As)$'
open_title='^(開く|Open)$'

window_of_program() { # TITLE_REGEX: the program's visible window with that title
    xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null | head -n 1
}
window_shown() { [ -n "$(window_of_program "$1")" ]; }
window_gone() { [ -z "$(window_of_program "$1")" ]; }
program_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
file_written() { [ -s "$1" ]; }
window_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]; }

main_window=""
client_top=0

# The server accepts clients before this script runs; this names the fault plainly if
# the display or its cookie did not come through.
x_server_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }
wait_until 30 "answer from the X server" x_server_answers

main_window_or_end() { window_shown '^Quillbook v1\.11$' || program_ended; }

# Any other window of the program (a message box, a dialog still open) tells why a
# command's effect did not come.
other_windows() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$app_pid" --name '' 2>/dev/null); do
        [ "$id" == "$main_window" ] || printf '"%s" ' "$(xdotool getwindowname "$id")"
    done
}

start_program() {
    "$program" >>"$artifacts/program.log" 2>&1 &
    app_pid=$!
    wait_until 30 "main window" main_window_or_end
    program_ended && fail "the program ended before its window appeared"
    main_window=$(window_of_program '^Quillbook v1\.11$')
    # No window manager hands out the keyboard focus here: give it to the window, as a
    # click on a desktop would, so typing never depends on where the pointer rests.
    xdotool windowfocus "$main_window"
    wait_until 30 "keyboard focus on the main window" window_focused "$main_window"
    # The window is the menu bar over a 232-pixel client area; the toolbar buttons sit
    # at fixed places in that client area.
    local height
    height=$(xdotool getwindowgeometry --shell "$main_window" | sed -n 's/^HEIGHT=//p')
    client_top=$((height - 232))
    [ "$client_top" -gt 0 ] && [ "$client_top" -lt 80 ] ||
        fail "main window is $height pixels high: no menu bar over a 232-pixel client area"
}

# Toolbar buttons by their left edge in the client area: 33 x 23 pixels at top 2.
btn_new_stamped=8
btn_open=74
btn_save=140
btn_clipboard=206
btn_exit=239

press_button() {
    xdotool mousemove --window "$main_window" $(($1 + 16)) $((client_top + 2 + 11)) click 1
}

# Types a full path into the file dialog's name field and confirms it. On a loaded
# machine a dialog can be mapped before it holds the keyboard focus, and keys typed then
# go elsewhere; so the dialog gets the focus first, and the field's text is read back
# (select all, copy, xclip) before it is confirmed, and typed again if it differs.
clipboard_is() { [ "$(xclip -selection clipboard -o 2>"$work/xclip.err")" == "$1" ]; }

choose_file() { # TITLE_REGEX PATH
    wait_until 30 "file dialog" window_shown "$1"
    local dialog attempt
    dialog=$(window_of_program "$1")
    xdotool windowfocus "$dialog"
    wait_until 30 "keyboard focus on the file dialog" window_focused "$dialog"
    for attempt in 1 2 3 4; do
        xdotool key ctrl+a
        xdotool type --delay 15 "$2"
        xdotool key ctrl+a ctrl+c
        if within 5 clipboard_is "$2"; then
            # The name field's completion list may take the first Return for itself.
            for attempt in 1 2 3; do
                xdotool key Return
                within 10 window_gone "$1" && return 0
            done
            fail "file dialog still open after Return"
        fi
    done
    fail "could not type $2 into the file dialog"
}

exit_program() {
    press_button $btn_exit
    wait_until 30 "program end after the exit button" program_ended
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "program ended with exit code $status"
}

read_exact() { # FILE: its whole content, trailing line breaks included, into $content
    content=$(cat "$1" && printf x)
    content=${content%x}
}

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
press_button $btn_save
choose_file "$save_title" "$log1"
wait_until 30 "saved log file $log1" file_written "$log1"
wait_until 30 "save dialog closing" window_gone "$save_title"
day_after=$(date +%Y/%m/%d)
exit_program

# The stamp is the only field that is not typed: today's date and the time of day, or
# the date alone at exactly midnight.
read_exact "$log1"
saved=$content
stamp_field=${saved%%,*}
rest=${saved#"$stamp_field"}
expected_rest=$',"Call Bob","re: ""Q3"", budget"\r\n'
[ "$rest" == "$expected_rest" ] ||
    fail "saved line after the stamp is $(printf '%q' "$rest"), expected $(printf '%q' "$expected_rest")"
today="(${day_before}|${day_after})"
time_re='([0-9]|1[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]'
if [[ $stamp_field =~ ^\"${today}\ ${time_re}\"$ ]]; then
    stamp=${stamp_field:1:-1}
elif [[ $stamp_field =~ ^${today}$ ]]; then
    stamp=$stamp_field
else
    fail "saved stamp field $(printf '%q' "$stamp_field") is not today's date and time"
fi
[ "$(wc -c <"$log1")" -eq $((${#stamp_field} + 34)) ] || fail "saved file has stray bytes"
echo "saved: $(printf '%q' "$saved")"

# ---- 2. start again, open the file ----
start_program
press_button $btn_open
choose_file "$open_title" "$log1"
wait_until 30 "open dialog closing" window_gone "$open_title"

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
press_button $btn_save
choose_file "$save_title" "$log2"
wait_until 30 "saved log file $log2" file_written "$log2"
wait_until 30 "save dialog closing" window_gone "$save_title"
cmp "$log1" "$log2" || fail "the reopened log saved again differs from the first save"
exit_program

echo "screenshot: $artifacts/quillbook.png"
echo "e2e save/open passed in $((SECONDS - started))s"
