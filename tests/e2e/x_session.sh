# Shared by the end-to-end scripts (sourced, not run): a real X server (Xvfb) of the
# script's own, and the ways they drive the built program in it with real mouse and
# keyboard events (xdotool): its toolbar buttons by their places, the real file dialogs,
# the program's end.
#
# A script sources this with PROGRAM and ARTIFACT_DIR as its first two arguments, then
# calls `run_in_xvfb TOOL...` first thing: outside the X server it checks the tools
# (exit 77 naming the missing ones), starts a server and runs the script again inside
# it, exiting with its status; inside, it returns and the script drives the program.

program=$(realpath "${1:?usage: $(basename "$0") PROGRAM ARTIFACT_DIR}")
artifacts=$(realpath -m "${2:?usage: $(basename "$0") PROGRAM ARTIFACT_DIR}")
e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# run_in_xvfb [TOOL...] : the tools the script needs besides the X tools themselves.
run_in_xvfb() {
    [ -n "${QUILL_E2E_IN_XVFB:-}" ] && return 0
    local missing=() tool
    for tool in Xvfb xauth mcookie xdotool xclip import "$@"; do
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
    local cookie
    cookie=$(mcookie)
    xauth -q -f "$xdir/authority" add :0 . "$cookie" 2>/dev/null
    # -noreset: by default the server resets whenever its last client leaves (the first
    # program's exit, a short xdotool call), and a program connecting meanwhile fails.
    Xvfb -displayfd 3 -auth "$xdir/authority" -screen 0 1024x768x24 -nolisten tcp -noreset \
        3>"$xdir/display" 2>"$artifacts/xvfb.log" &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$xdir"' EXIT
    local deadline=$((SECONDS + 30))
    until grep -q '^[0-9][0-9]*$' "$xdir/display" 2>/dev/null; do
        if ! kill -0 "$xvfb_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
            echo "FAIL: Xvfb did not start" >&2
            cat "$artifacts/xvfb.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    local display
    display=:$(cat "$xdir/display")
    xauth -q -f "$xdir/authority" add "$display" . "$cookie"
    local status=0
    DISPLAY=$display XAUTHORITY="$xdir/authority" QUILL_E2E_IN_XVFB=1 \
        bash "$0" "$program" "$artifacts" || status=$?
    exit $status
}

# ---- inside the X server ----

# Run from the script once inside: a scratch folder, a home of its own and a plain Qt.
begin_session() {
    started=$SECONDS
    work=$(mktemp -d)
    app_pid=""
    main_window=""
    client_top=0
    trap cleanup EXIT
    # A home of its own, so the file dialog's remembered folders and anything else Qt
    # keeps stay out of the user's, and a plain Qt on X: no platform theme, no native
    # dialogs.
    mkdir -p "$work/home" "$work/runtime" "$work/logs"
    chmod 700 "$work/runtime"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share" \
        XDG_RUNTIME_DIR="$work/runtime"
    export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
    unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
    cd "$work/logs"
    # The server accepts clients before this script runs; this names the fault plainly
    # if the display or its cookie did not come through.
    wait_until 30 "answer from the X server" x_server_answers
}

# Scripts that start more helpers add their own ending to this list.
cleanup_steps=()
cleanup() {
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    local step
    for step in "${cleanup_steps[@]}"; do
        $step
    done
    rm -rf "$work"
}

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

# within SECONDS COMMAND... : polls COMMAND until it succeeds; fails after SECONDS.
read_exact() { # FILE: its whole content, trailing line breaks included, into $content
    content=$(cat "$1" && printf x)
    content=${content%x}
}

# FILE REST: the file is one line whose stamp, the only field not typed, is a date
# between $day_before and $day_after with the time of day, quoted, or that date alone
# at exactly midnight; after the stamp come exactly the bytes REST. Sets $content to
# the file, $stamp_field to the stamp as written and $stamp to it unquoted.
expect_stamped_line() {
    read_exact "$1"
    stamp_field=${content%%,*}
    local rest=${content#"$stamp_field"}
    [ "$rest" == "$2" ] ||
        fail "line after the stamp in $1 is $(printf '%q' "$rest"), expected $(printf '%q' "$2")"
    local today="(${day_before}|${day_after})"
    local time_re='([0-9]|1[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]'
    if [[ $stamp_field =~ ^\"${today}\ ${time_re}\"$ ]]; then
        stamp=${stamp_field:1:-1}
    elif [[ $stamp_field =~ ^${today}$ ]]; then
        stamp=$stamp_field
    else
        fail "stamp field $(printf '%q' "$stamp_field") in $1 is not today's date and time"
    fi
}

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
x_server_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }
main_window_or_end() { window_shown '^Quillbook v1\.11$' || program_ended; }

# Any other window of the program (a message box, a dialog still open) tells why a
# command's effect did not come.
other_windows() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$app_pid" --name '' 2>/dev/null); do
        [ "$id" == "$main_window" ] || printf '"%s" ' "$(xdotool getwindowname "$id")"
    done
}

# No window manager hands out the keyboard focus here: give it to the window, as a click
# on a desktop would, so typing never depends on where the pointer rests.
focus_main_window() {
    xdotool windowfocus "$main_window"
    wait_until 30 "keyboard focus on the main window" window_focused "$main_window"
}

# Starts the program without waiting for anything: for a start that shows a question of
# its own, which takes the keyboard focus from the main window whenever it comes.
launch_program() {
    "$program" >>"$artifacts/program.log" 2>&1 &
    app_pid=$!
}

# Waits for the main window (failing if the program ends first) and attaches it.
attach_main_window_when_shown() {
    wait_until 30 "main window" main_window_or_end
    program_ended && fail "the program ended before its window appeared"
    attach_main_window "$(window_of_program '^Quillbook v1\.11$')"
}

start_program() {
    launch_program
    attach_main_window_when_shown
}

# Takes WINDOW as the program's main window: gives it the keyboard focus and finds where
# its client area begins.
attach_main_window() { # WINDOW
    main_window=$1
    focus_main_window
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
btn_new_unstamped=41
btn_open=74
btn_close=107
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

# Saves the log through the save dialog, or opens one through the open dialog.
save_as() { # PATH
    press_button $btn_save
    choose_file "$save_title" "$1"
    wait_until 30 "saved log file $1" file_written "$1"
    wait_until 30 "save dialog closing" window_gone "$save_title"
}

# Presses Save and types the path into the save dialog, without waiting for a file.
press_save_choosing() { # PATH
    press_button $btn_save
    choose_file "$save_title" "$1"
}

open_log() { # PATH
    press_button $btn_open
    choose_file "$open_title" "$1"
    wait_until 30 "open dialog closing" window_gone "$open_title"
}

# Waits for the box with that title, keeps a picture of it, and answers it with KEY
# (Return, the default button, unless told).
answer_box() { # TITLE_REGEX PICTURE [KEY]
    wait_until 30 "box $1" window_shown "$1"
    local box
    box=$(window_of_program "$1")
    import -window "$box" "$artifacts/$2" || fail "no screenshot of $1"
    xdotool windowfocus "$box"
    wait_until 30 "keyboard focus on $1" window_focused "$box"
    xdotool key "${3:-Return}"
    wait_until 30 "$1 closing" window_gone "$1"
}

# A file's bytes against the bytes expected, shown in hex when they differ.
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' '; }
same_bytes() { # EXPECTED_FILE ACTUAL_FILE
    cmp -s "$1" "$2"
}
expect_bytes() { # EXPECTED_FILE ACTUAL_FILE WHAT
    if ! within 10 same_bytes "$1" "$2"; then
        echo "expected:$(hex "$1")" >&2
        echo "found:   $(hex "$2")" >&2
        fail "$3"
    fi
}

exit_program() {
    press_button $btn_exit
    wait_until 30 "program end after the exit button" program_ended
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "program ended with exit code $status"
}

# ---- a screen reader's view: the accessibility bus and an AT-SPI client ----

# Called before run_in_xvfb by a script that reads the window as a screen reader does:
# finds the AT-SPI client's Python and the accessibility bus launcher, or skips (77).
need_atspi() {
    atspi_python=""
    local python candidate
    # The system's Python, which python3-gi belongs to, may stand behind another python3.
    for python in /usr/bin/python3 python3; do
        if "$python" -c 'import gi; gi.require_version("Atspi", "2.0")
from gi.repository import Atspi' 2>/dev/null; then
            atspi_python=$python
            break
        fi
    done
    atspi_launcher=""
    for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
        [ -x "$candidate" ] && atspi_launcher=$candidate && break
    done
    if [ -z "$atspi_python" ] || [ -z "$atspi_launcher" ]; then
        echo "SKIP: no AT-SPI client or bus (Debian: python3-gi gir1.2-atspi-2.0 at-spi2-core)"
        exit 77
    fi
}

# Inside the X server, before the program starts: a session bus with the accessibility
# bus beside it, and the program told to publish itself there (as when a reader runs).
bus_pid=""
launcher_pid=""
stop_buses() {
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null && wait "$launcher_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
    return 0
}
bus_address_written() { grep -q . "$work/bus" 2>/dev/null; }
accessibility_bus_answers() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress 2>/dev/null | grep -q 'unix:'
}
start_accessibility_bus() {
    cleanup_steps+=(stop_buses)
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" \
        >"$artifacts/dbus.log" 2>&1 &
    bus_pid=$!
    wait_until 30 "session bus address" bus_address_written
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
    # The launcher starts the accessibility bus and answers where it is; the registry
    # starts on that bus when the program first registers.
    "$atspi_launcher" --launch-immediately --a11y=1 >"$artifacts/atspi.log" 2>&1 &
    launcher_pid=$!
    wait_until 30 "accessibility bus" accessibility_bus_answers
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# atspi_grid COMMAND [ARGS...] : the AT-SPI client (atspi_grid.py) on the program; its
# complaint, if any, in $work/client.err.
atspi_grid() {
    local command=$1
    shift
    "$atspi_python" "$e2e_dir/atspi_grid.py" "$command" "$app_pid" "$@" 2>"$work/client.err"
}
