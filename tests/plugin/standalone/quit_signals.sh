#!/usr/bin/env bash
# Starts the standalone program as a user would, in a private data folder whose ALSA configuration
# makes the null device the default output, and ends it with SIGTERM (a session manager, `kill`, a
# desktop logging out) and, in a second run, with SIGHUP (its terminal gone): each time the
# program quits through its message loop, as the close button makes it, exits with status 0 and
# leaves its settings file with its state.
# Usage: quit_signals.sh <program>. Needs an X display and xdotool; exits 77 (skipped) without a
# display.
set -euo pipefail

program="$1"
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
source "$(dirname "$0")/x_windows.sh"
source "$(dirname "$0")/user_folders.sh"

root="$(mktemp -d)"
program_pid=
cleanup()
{
    [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

fail() { echo "FAILED: $*"; cat "$log" 2>/dev/null || true; exit 1; }

for signal in TERM HUP; do
    export HOME="$root/$signal/home" XDG_DATA_HOME="$root/$signal/xdg"
    settings="$XDG_DATA_HOME/Vantrel/Settings/ZaplingStandalone.xml"
    log="$root/$signal/program.log"
    make_user_folders

    "$program" > "$log" 2>&1 &
    program_pid=$!
    find_window '^Zapling$' "$program_pid" > /dev/null || fail "the program's window did not appear"
    [ ! -e "$settings" ] || fail "the settings file was written before the program ended"

    kill -"$signal" "$program_pid"
    for _ in $(seq 1 "$window_polls"); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$program_pid" 2>/dev/null && fail "SIG$signal did not end the program"
    status=0
    wait "$program_pid" || status=$?
    program_pid=

    [ "$status" -eq 0 ] || fail "after SIG$signal the program's exit status is $status (ended by the signal)"
    [ -f "$settings" ] || fail "after SIG$signal there is no settings file: the session was thrown away"
    grep -q 'name="filterState"' "$settings" || fail "after SIG$signal the settings file holds no state"
    echo "SIG$signal: the program quit with status 0 and saved its settings"
done
