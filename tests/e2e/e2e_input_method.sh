#!/usr/bin/env bash
# Japanese typed through a real input method: the built program in a real X server
# (Xvfb) with ibus and its mozc engine in hiragana mode, romaji typed with xdotool, the
# conversion made with Space and committed with Return, the log saved through the save
# dialog and checked byte for byte.
#
#   1. a stamped entry: "kaigi", Space, Return into its Log cell, Return to close the
#      editor, Right, the same into its Memo cell: both cells hold 会議 (89 EF 8B 63);
#   2. a second stamped entry: "~", Return into its Log cell: mozc writes the wave dash
#      U+301C, saved as the code page's 81 60;
#   3. save through the dialog, exit, compare the file.
#
# mozc_server refuses to run as root, so as root everything (the X server, the session
# bus, ibus-daemon, mozc and the program) runs as an unused uid, given a passwd entry by
# libnss-wrapper. Each run starts from a fresh home: mozc learns from every conversion.
#
#   e2e_input_method.sh PROGRAM ARTIFACT_DIR
#
# Exits 77 (skipped) when a tool it needs is not installed.
set -euo pipefail

program=$(realpath "${1:?usage: e2e_input_method.sh PROGRAM ARTIFACT_DIR}")
artifacts=$(realpath -m "${2:?usage: e2e_input_method.sh PROGRAM ARTIFACT_DIR}")

test_uid=4242
mozc_engine=/usr/lib/ibus-mozc/ibus-engine-mozc
qt_ibus_plugin=$(find /usr/lib/*/qt6/plugins/platforminputcontexts -name '*ibus*' 2>/dev/null |
    head -n 1) || true

# ---- as the caller: check the tools, then run again as a user mozc serves ----
if [ -z "${QUILL_E2E_WORK:-}" ]; then
    missing=()
    for tool in Xvfb xauth mcookie xdotool xclip import dbus-daemon ibus-daemon ibus; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    [ -x "$mozc_engine" ] || missing+=("$mozc_engine")
    [ -n "$qt_ibus_plugin" ] || missing+=("Qt's ibus input context plugin")
    nss_wrapper=""
    if [ "$(id -u)" -eq 0 ]; then
        command -v setpriv >/dev/null 2>&1 || missing+=(setpriv)
        nss_wrapper=$(ldconfig -p | sed -n 's/.*libnss_wrapper\.so .*=> //p' | head -n 1)
        [ -n "$nss_wrapper" ] || missing+=(libnss_wrapper.so)
        if getent passwd "$test_uid" >/dev/null; then
            echo "SKIP: uid $test_uid, meant to be unused, belongs to $(getent passwd "$test_uid" | cut -d: -f1)"
            exit 77
        fi
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "SKIP: not installed: ${missing[*]} (Debian: xvfb xauth xdotool xclip" \
            "imagemagick dbus ibus ibus-mozc libqt6gui6 util-linux libnss-wrapper)"
        exit 77
    fi
    mkdir -p "$artifacts"
    rm -f "$artifacts"/*.png "$artifacts"/*.log
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/artifacts"
    # The program runs from the work folder: the build tree may be closed to that user.
    install -m 755 "$program" "$work/quillbook"
    status=0
    if [ "$(id -u)" -eq 0 ]; then
        printf 'quilltest:x:%d:%d:Quillbook test:%s/home:/bin/sh\n' \
            "$test_uid" "$test_uid" "$work" >"$work/passwd"
        printf 'quilltest:x:%d:\n' "$test_uid" >"$work/group"
        chmod 755 "$work"
        chown -R "$test_uid:$test_uid" "$work/artifacts"
        mkdir -m 700 "$work/user"
        chown "$test_uid:$test_uid" "$work/user"
        setpriv --reuid="$test_uid" --regid="$test_uid" --clear-groups \
            env LD_PRELOAD="$nss_wrapper" NSS_WRAPPER_PASSWD="$work/passwd" \
            NSS_WRAPPER_GROUP="$work/group" QUILL_E2E_WORK="$work" \
            bash "$0" "$work/quillbook" "$work/artifacts" || status=$?
    else
        mkdir -m 700 "$work/user"
        QUILL_E2E_WORK="$work" bash "$0" "$work/quillbook" "$work/artifacts" || status=$?
    fi
    cp -r "$work/artifacts/." "$artifacts/" 2>/dev/null || true
    exit $status
fi

# ---- as the user: a fresh home, an X server, a session bus, ibus with mozc ----
started=$SECONDS
user_dir=$QUILL_E2E_WORK/user
mkdir -p "$user_dir/home" "$user_dir/runtime" "$user_dir/logs" "$user_dir/x"
chmod 700 "$user_dir/runtime"
export HOME="$user_dir/home" XDG_CONFIG_HOME="$user_dir/home/.config" \
    XDG_CACHE_HOME="$user_dir/home/.cache" XDG_DATA_HOME="$user_dir/home/.local/share" \
    XDG_RUNTIME_DIR="$user_dir/runtime"
# GSettings in memory: ibus reads its settings there and no dconf service is needed.
export GSETTINGS_BACKEND=memory LC_ALL=C.UTF-8
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS \
    IBUS_ADDRESS DBUS_SESSION_BUS_ADDRESS GTK_IM_MODULE QT_IM_MODULE XMODIFIERS
cd "$user_dir/logs"

app_pid=""
main_window=""
pids=()

cleanup() {
    local pid
    [ -n "$app_pid" ] && pids+=("$app_pid")
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    # mozc_server leaves the engine's process group; it is found by the marker every
    # process of this run inherits.
    for pid in $(grep -lsz "^QUILL_E2E_RUN=$run_marker\$" /proc/[0-9]*/environ |
        cut -d/ -f3); do
        kill "$pid" 2>/dev/null || true
    done
}
run_marker=$$-$RANDOM
export QUILL_E2E_RUN=$run_marker
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -n "${DISPLAY:-}" ] && import -window root "$artifacts/failure.png" 2>/dev/null || true
    local log
    for log in program ibus; do
        echo "--- $log output ---" >&2
        cat "$artifacts/$log.log" >&2 2>/dev/null || true
    done
    exit 1
}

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

# The X server: a free display of its own choosing, admitting holders of this run's
# cookie only; -noreset keeps it from resetting whenever its last client leaves.
cookie=$(mcookie)
xauth -q -f "$user_dir/x/authority" add :0 . "$cookie" 2>/dev/null
Xvfb -displayfd 3 -auth "$user_dir/x/authority" -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$user_dir/x/display" 2>"$artifacts/xvfb.log" &
pids+=($!)
display_written() { grep -q '^[0-9][0-9]*$' "$user_dir/x/display" 2>/dev/null; }
wait_until 30 "display number from Xvfb" display_written
export DISPLAY=:$(cat "$user_dir/x/display") XAUTHORITY="$user_dir/x/authority"
xauth -q add "$DISPLAY" . "$cookie"
x_server_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }
wait_until 30 "answer from the X server" x_server_answers

# The session bus, which ibus-daemon and its tools use.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" \
    >"$artifacts/dbus.log" 2>&1 &
pids+=($!)
bus_answers() { dbus-send --session --dest=org.freedesktop.DBus / org.freedesktop.DBus.Peer.Ping 2>/dev/null; }
wait_until 30 "answer from the session bus" bus_answers

# mozc 2.28 starts each input context in direct input unless told otherwise here.
mkdir -p "$XDG_CONFIG_HOME/mozc"
cat >"$XDG_CONFIG_HOME/mozc/ibus_config.textproto" <<'EOF'
engines {
  name : "mozc-jp"
  longname : "Mozc"
  layout : "default"
  layout_variant : ""
  layout_option : ""
  rank : 80
}
active_on_launch: True
EOF

# ibus-daemon stays in the foreground of this shell: it ends when the shell does. No
# panel, no emoji picker, no config service: the settings live in memory.
ibus-daemon --panel=disable --emoji-extension=disable --config=disable --verbose \
    >"$artifacts/ibus.log" 2>&1 &
pids+=($!)
ibus_answers() { ibus address >/dev/null 2>&1 && [ "$(ibus address)" != "(null)" ]; }
wait_until 30 "answer from ibus-daemon" ibus_answers
export IBUS_ADDRESS
IBUS_ADDRESS=$(ibus address)
engine_is_mozc() { ibus engine mozc-jp >/dev/null 2>&1 || true; [ "$(ibus engine 2>/dev/null)" == mozc-jp ]; }
wait_until 30 "mozc as the ibus engine" engine_is_mozc

window_of_program() { # TITLE_REGEX: the program's visible window with that title
    xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null | head -n 1
}
window_shown() { [ -n "$(window_of_program "$1")" ]; }
window_gone() { [ -z "$(window_of_program "$1")" ]; }
program_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
file_written() { [ -s "$1" ]; }
window_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]; }
main_window_or_end() { window_shown '^Quillbook v1\.11$' || program_ended; }

client_top=0
start_program() {
    QT_QPA_PLATFORM=xcb QT_IM_MODULE=ibus XMODIFIERS=@im=ibus \
        "$program" >>"$artifacts/program.log" 2>&1 &
    app_pid=$!
    wait_until 30 "main window" main_window_or_end
    program_ended && fail "the program ended before its window appeared"
    main_window=$(window_of_program '^Quillbook v1\.11$')
    xdotool windowfocus "$main_window"
    wait_until 30 "keyboard focus on the main window" window_focused "$main_window"
    local height
    height=$(xdotool getwindowgeometry --shell "$main_window" | sed -n 's/^HEIGHT=//p')
    client_top=$((height - 232))
    [ "$client_top" -gt 0 ] && [ "$client_top" -lt 80 ] ||
        fail "main window is $height pixels high: no menu bar over a 232-pixel client area"
}

btn_new_stamped=8
btn_save=140
btn_exit=239

press_button() {
    xdotool mousemove --window "$main_window" $(($1 + 16)) $((client_top + 2 + 11)) click 1
}

clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" == "$1" ]; }

# The input method is on in every field, the file dialog's too, and would compose a typed
# path into kana: the path goes in through the clipboard instead.
choose_file() { # TITLE_REGEX PATH
    wait_until 30 "file dialog" window_shown "$1"
    local dialog attempt
    dialog=$(window_of_program "$1")
    xdotool windowfocus "$dialog"
    wait_until 30 "keyboard focus on the file dialog" window_focused "$dialog"
    printf '%s' "$2" | xclip -selection clipboard -i
    wait_until 10 "path on the clipboard" clipboard_is "$2"
    for attempt in 1 2 3 4; do
        xdotool key ctrl+a ctrl+v
        printf 'x' | xclip -selection clipboard -i
        xdotool key ctrl+a ctrl+c
        if within 5 clipboard_is "$2"; then
            for attempt in 1 2 3; do
                xdotool key Return
                within 10 window_gone "$1" && return 0
            done
            fail "file dialog still open after Return"
        fi
        printf '%s' "$2" | xclip -selection clipboard -i
    done
    fail "could not paste $2 into the file dialog"
}

exit_program() {
    press_button $btn_exit
    wait_until 30 "program end after the exit button" program_ended
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "program ended with exit code $status"
}

# Romaji into mozc: converted with Space, committed with Return.
compose() { # ROMAJI [convert]
    xdotool type --delay 40 "$1"
    [ "${2:-}" == convert ] && xdotool key --delay 100 space
    xdotool key --delay 100 Return
}

# ---- 1. a stamped entry, 会議 typed into its Log and Memo cells ----
log="$user_dir/logs/kaigi.csv"
start_program
press_button $btn_new_stamped
xdotool key F2
compose kaigi convert
xdotool key --delay 100 Return Right F2
compose kaigi convert
xdotool key --delay 100 Return

# ---- 2. a second entry, the wave dash typed into its Log cell ----
press_button $btn_new_stamped
xdotool key F2
compose '~'
xdotool key --delay 100 Return

# ---- 3. saved through the dialog ----
press_button $btn_save
choose_file '^(名前を付けて保存|Save As)$' "$log"
wait_until 30 "saved log file $log" file_written "$log"
import -window "$main_window" "$artifacts/quillbook.png" || fail "no screenshot of the main window"
exit_program

# The stamps are not typed: each is checked for a date and time, then the whole file
# against the expected bytes.
mapfile -t stamps < <(LC_ALL=C cut -d, -f1 "$log")
[ ${#stamps[@]} -eq 2 ] || fail "saved file has ${#stamps[@]} lines, expected 2"
for stamp in "${stamps[@]}"; do
    [[ $stamp =~ ^\"?[0-9]{4}/[0-9]{2}/[0-9]{2}(\ [0-9]{1,2}:[0-9]{2}:[0-9]{2}\")?$ ]] ||
        fail "saved stamp field $(printf '%q' "$stamp") is not a date and time"
done
printf '%s,\x89\xEF\x8B\x63,\x89\xEF\x8B\x63\r\n%s,\x81\x60," "\r\n' \
    "${stamps[0]}" "${stamps[1]}" >"$user_dir/expected.csv"
if ! cmp -s "$user_dir/expected.csv" "$log"; then
    echo "expected: $(od -An -tx1 -v "$user_dir/expected.csv" | tr -s ' \n' ' ')" >&2
    echo "saved:    $(od -An -tx1 -v "$log" | tr -s ' \n' ' ')" >&2
    fail "the saved log differs from what was typed"
fi
echo "saved: $(od -An -tx1 -v "$log" | tr -s ' \n' ' ')"
echo "e2e input method passed in $((SECONDS - started))s"
