#!/usr/bin/env bash
# Japanese typed through a real input method: the built program in a real X server
# (Xvfb) with ibus and its mozc engine in hiragana mode, romaji typed with xdotool, the
# conversion made with Space and committed with Return, the log saved through the save
# dialog and checked byte for byte.
#
#   1. a stamped entry: "kaigi", Space, Return typed straight into its Log cell (no
#      editor open), Return to close the editor, Right, the same into its Memo cell:
#      both cells hold 会議 (89 EF 8B 63);
#   2. a second stamped entry: "~", Return into its Log cell: mozc writes the wave dash
#      U+301C, saved as the code page's 81 60;
#   3. save through the dialog, exit, compare the file;
#   4. open a UTF-8 log another program wrote: its 資料 reads back through the clipboard;
#      会議 typed into its memo through mozc is saved as UTF-8 (E4 BC 9A E8 AD B0), the
#      file keeping its LF line end.
#
# mozc_server refuses to run as root, so as root everything (the X server, the session
# bus, ibus-daemon, mozc and the program) runs as an unused uid, given a passwd entry by
# libnss-wrapper. Each run starts from a fresh home: mozc learns from every conversion.
#
#   e2e_input_method.sh PROGRAM ARTIFACT_DIR
#
# Exits 77 (skipped) when a tool it needs is not installed.
set -euo pipefail

test_uid=4242
mozc_engine=/usr/lib/ibus-mozc/ibus-engine-mozc

# ---- as the caller: check what the X session does not, then run again as a user mozc
# serves, from a folder of that user's ----
if [ -z "${QUILL_E2E_USER_DIR:-}" ]; then
    program=$(realpath "${1:?usage: e2e_input_method.sh PROGRAM ARTIFACT_DIR}")
    artifacts=$(realpath -m "${2:?usage: e2e_input_method.sh PROGRAM ARTIFACT_DIR}")
    missing=()
    [ -x "$mozc_engine" ] || missing+=("$mozc_engine")
    compgen -G '/usr/lib/*/qt6/plugins/platforminputcontexts/*ibus*' >/dev/null ||
        missing+=("Qt's ibus input context plugin")
    run_as=()
    if [ "$(id -u)" -eq 0 ]; then
        command -v setpriv >/dev/null 2>&1 || missing+=(setpriv)
        nss_wrapper=$(ldconfig -p | sed -n 's/.*libnss_wrapper\.so .*=> //p' | head -n 1)
        [ -n "$nss_wrapper" ] || missing+=(libnss_wrapper.so)
        if getent passwd "$test_uid" >/dev/null; then
            echo "SKIP: uid $test_uid, meant to be unused, belongs to" \
                "$(getent passwd "$test_uid" | cut -d: -f1)"
            exit 77
        fi
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "SKIP: not installed: ${missing[*]} (Debian: ibus-mozc libqt6gui6 util-linux" \
            "libnss-wrapper)"
        exit 77
    fi
    user_dir=$(mktemp -d)
    trap 'rm -rf "$user_dir"' EXIT
    mkdir -p "$user_dir/artifacts" "$artifacts"
    # The program and these scripts run from this folder: the checkout and the build
    # tree may be closed to that user (a clone under /root).
    install -m 755 "$program" "$user_dir/quillbook"
    install -m 644 "$0" "$(dirname "$0")/x_session.sh" "$user_dir/"
    # A sanitizer-built program reads its leak suppressions from the checkout too.
    sanitizer_options=()
    if [[ ${LSAN_OPTIONS:-} =~ (^|:)suppressions=([^:]*) ]]; then
        install -m 644 "${BASH_REMATCH[2]}" "$user_dir/lsan.supp"
        sanitizer_options+=(LSAN_OPTIONS="${LSAN_OPTIONS/suppressions=${BASH_REMATCH[2]}/suppressions=$user_dir/lsan.supp}")
    fi
    if [ "$(id -u)" -eq 0 ]; then
        printf 'quilltest:x:%d:%d:Quillbook test:%s:/bin/sh\n' \
            "$test_uid" "$test_uid" "$user_dir" >"$user_dir/passwd"
        printf 'quilltest:x:%d:\n' "$test_uid" >"$user_dir/group"
        chown "$test_uid:$test_uid" "$user_dir" "$user_dir/artifacts"
        # An ASan-built program insists on its runtime coming first among the preloaded
        # libraries, where the wrapper, preloaded into every process of the run, comes;
        # and it refuses the wrapper's loading of the C library with RTLD_DEEPBIND.
        run_as=(setpriv --reuid="$test_uid" --regid="$test_uid" --clear-groups
            env LD_PRELOAD="$nss_wrapper" NSS_WRAPPER_PASSWD="$user_dir/passwd"
            NSS_WRAPPER_GROUP="$user_dir/group" NSS_WRAPPER_DISABLE_DEEPBIND=1
            ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
    fi
    status=0
    "${run_as[@]}" env "${sanitizer_options[@]}" QUILL_E2E_USER_DIR="$user_dir" \
        bash "$user_dir/$(basename "$0")" "$user_dir/quillbook" "$user_dir/artifacts" ||
        status=$?
    cp -r "$user_dir/artifacts/." "$artifacts/" 2>/dev/null || true
    exit $status
fi

# ---- as that user: an X server, a session bus, ibus with mozc ----
. "$(dirname "$0")/x_session.sh"
run_in_xvfb dbus-daemon dbus-send ibus-daemon ibus
begin_session
# GSettings in memory: ibus reads its settings there and no dconf service is needed.
export GSETTINGS_BACKEND=memory
unset IBUS_ADDRESS DBUS_SESSION_BUS_ADDRESS GTK_IM_MODULE QT_IM_MODULE XMODIFIERS

# Every process of this run inherits the marker; mozc_server, which leaves the engine's
# process group, is found by it at the end.
run_marker=$$-$RANDOM
export QUILL_E2E_RUN=$run_marker
session_pids=()
marked_pids() {
    grep -lsz "^QUILL_E2E_RUN=$run_marker\$" /proc/[0-9]*/environ | cut -d/ -f3
}
none_marked() { [ -z "$(marked_pids)" ]; }
stop_input_method() {
    local pid
    # The tools started from here on must not count among the processes to end.
    unset QUILL_E2E_RUN
    # ibus-daemon asked to end ends its engines first.
    [ -z "${IBUS_ADDRESS:-}" ] || ibus exit >/dev/null 2>&1 || true
    for pid in "${session_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    # The run ends with its processes: mozc's server and renderer take a moment.
    for pid in $(marked_pids); do
        kill "$pid" 2>/dev/null || true
    done
    within 5 none_marked && return
    for pid in $(marked_pids); do
        echo "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null)) ignored SIGTERM" >&2
        kill -KILL "$pid" 2>/dev/null || true
    done
}
cleanup_steps+=(stop_input_method)

# The session bus, which ibus-daemon and its tools use.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" \
    >"$artifacts/dbus.log" 2>&1 &
session_pids+=($!)
bus_answers() {
    dbus-send --session --dest=org.freedesktop.DBus / org.freedesktop.DBus.Peer.Ping 2>/dev/null
}
wait_until 30 "answer from the session bus" bus_answers

# mozc 2.28 starts each input context in direct input unless told otherwise here.
mkdir -p "$XDG_CONFIG_HOME/mozc"
cat >"$XDG_CONFIG_HOME/mozc/ibus_config.textproto" <<'CONFIG'
engines {
  name : "mozc-jp"
  longname : "Mozc"
  layout : "default"
  layout_variant : ""
  layout_option : ""
  rank : 80
}
active_on_launch: True
CONFIG

# ibus-daemon stays in the foreground of this shell: it ends when the shell does. No
# panel, no emoji picker, no config service: the settings live in memory.
ibus-daemon --panel=disable --emoji-extension=disable --config=disable --verbose \
    >"$artifacts/ibus.log" 2>&1 &
session_pids+=($!)
ibus_answers() {
    local address
    address=$(ibus address 2>/dev/null) && [ -n "$address" ] && [ "$address" != "(null)" ]
}
wait_until 30 "answer from ibus-daemon" ibus_answers
export IBUS_ADDRESS
IBUS_ADDRESS=$(ibus address)
engine_is() { # ENGINE: made the engine of every input context, and answering as it
    ibus engine "$1" >/dev/null 2>&1 || true
    [ "$(ibus engine 2>/dev/null)" == "$1" ]
}
wait_until 30 "mozc as the ibus engine" engine_is mozc-jp

# The program, and every field in it, takes part in the input method.
export QT_IM_MODULE=ibus XMODIFIERS=@im=ibus

# Romaji into mozc: converted with Space when asked, committed with Return.
compose() { # ROMAJI [convert]
    xdotool type --delay 40 "$1"
    [ "${2:-}" != convert ] || xdotool key --delay 100 space
    xdotool key --delay 100 Return
}

# mozc is started with the first field that takes part in the input method, and keys
# typed before it is ready pass through raw. It is woken in the new entry's Memo cell
# (with F2, the editor open), and the cell emptied again: "a" committed must read back
# as "あ".
mozc_composes() {
    xdotool key ctrl+a BackSpace
    compose a
    xdotool key ctrl+a ctrl+c
    within 3 clipboard_is あ
}

# ---- 1. a stamped entry, 会議 typed into its Log and Memo cells ----
log="$work/logs/kaigi.csv"
start_program
press_button $btn_new_stamped
xdotool key Right F2
wait_until 30 "composition by mozc" mozc_composes
xdotool key ctrl+a BackSpace Return Left
# Straight into the cell, no editor open: the first key already goes to mozc.
compose kaigi convert
xdotool key --delay 100 Return Right
compose kaigi convert
xdotool key --delay 100 Return

# ---- 2. a second entry, the wave dash typed into its Log cell ----
press_button $btn_new_stamped
compose '~'
xdotool key --delay 100 Return

# ---- 3. saved through the dialog ----
# The input method is on in the file dialog's name field too and would compose the
# typed path into kana: a plain keyboard engine takes over for it.
wait_until 30 "a plain keyboard as the ibus engine" engine_is xkb:us::eng
save_as "$log"
import -window "$main_window" "$artifacts/quillbook.png" || fail "no screenshot of the main window"
exit_program

# The stamps are not typed: each is checked for a date and time, then the whole file
# against the expected bytes.
mapfile -t stamps < <(LC_ALL=C cut -d, -f1 "$log")
[ ${#stamps[@]} -eq 2 ] || fail "saved file has ${#stamps[@]} lines, expected 2"
for stamp in "${stamps[@]}"; do
    [[ $stamp =~ ^(\"[0-9]{4}/[0-9]{2}/[0-9]{2}\ [0-9]{1,2}:[0-9]{2}:[0-9]{2}\"|[0-9]{4}/[0-9]{2}/[0-9]{2})$ ]] ||
        fail "saved stamp field $(printf '%q' "$stamp") is not a date and time"
done
printf '%s,\x89\xEF\x8B\x63,\x89\xEF\x8B\x63\r\n%s,\x81\x60," "\r\n' \
    "${stamps[0]}" "${stamps[1]}" >"$work/expected.csv"
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' '; }
if ! cmp -s "$work/expected.csv" "$log"; then
    echo "expected:$(hex "$work/expected.csv")" >&2
    echo "saved:   $(hex "$log")" >&2
    fail "the saved log differs from what was typed"
fi
echo "saved:$(hex "$log")"

# ---- 4. a UTF-8 log another program wrote: its Japanese shows, and 会議 typed into it
# through mozc is saved as UTF-8 ----
utf8_log="$work/logs/utf8.csv"
# 資料 in UTF-8, lines ended with LF alone, as a text editor writes them.
printf '"2026/12/16 9:05:33",\xe8\xb3\x87\xe6\x96\x99,x\n' >"$utf8_log"
start_program
open_log "$utf8_log"
# Readable: the clipboard export carries the cell decoded as UTF-8.
press_button $btn_clipboard
# (The line's CR stays; $(...) drops only its LF.)
expected_clip=$'2026/12/16  9:05:33    資料    x\r'
if ! within 30 clipboard_is "$expected_clip"; then
    fail "clipboard holds $(printf '%q' "$(xclip -selection clipboard -o 2>/dev/null)"), expected $(printf '%q' "$expected_clip")"
fi
# Into the Memo cell of the one entry, in place of its x.
wait_until 30 "mozc as the ibus engine" engine_is mozc-jp
xdotool key Right F2 ctrl+a BackSpace
compose kaigi convert
xdotool key --delay 100 Return
wait_until 30 "a plain keyboard as the ibus engine" engine_is xkb:us::eng
save_as_own() { # PATH: the log's own file, which exists already
    press_button $btn_save
    choose_file "$save_title" "$1"
}
save_as_own "$utf8_log"
printf '"2026/12/16 9:05:33",\xe8\xb3\x87\xe6\x96\x99,\xe4\xbc\x9a\xe8\xad\xb0\n' \
    >"$work/expected-utf8.csv"
same_as_expected() { cmp -s "$work/expected-utf8.csv" "$utf8_log"; }
if ! within 10 same_as_expected; then
    echo "expected:$(hex "$work/expected-utf8.csv")" >&2
    echo "saved:   $(hex "$utf8_log")" >&2
    fail "the UTF-8 log was not saved as UTF-8 with 会議 typed in"
fi
import -window "$main_window" "$artifacts/utf8-log.png" || fail "no screenshot of the main window"
exit_program
echo "UTF-8 log saved:$(hex "$utf8_log")"
echo "e2e input method passed in $((SECONDS - started))s"
