#!/usr/bin/env bash
# Starts the standalone program as a user would, in a private data folder whose ALSA configuration
# makes the null device the default output, turns the Cutoff knob with the mouse wheel and waits
# until the program has saved the change by itself; then kills it with SIGKILL (as a crash or a
# power cut would end it, with no chance to save): the settings file holds the change, and the
# next start reads it. Starting alone writes nothing.
# Usage: kill_after_change.sh <program>. Needs an X display and xdotool; exits 77 (skipped)
# without a display.
set -euo pipefail

program="$1"
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
source "$(dirname "$0")/x_windows.sh"
source "$(dirname "$0")/user_folders.sh"
source "$(dirname "$0")/session.sh"

root="$(mktemp -d)"
program_pid=
cleanup()
{
    [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

export HOME="$root/home" XDG_DATA_HOME="$root/xdg"
settings="$XDG_DATA_HOME/Vantrel/Settings/ZaplingStandalone.xml"
log="$root/program.log"
make_user_folders

fail() { echo "FAILED: $*"; cat "$log" 2>/dev/null || true; exit 1; }

# A Cutoff below its default of 1: the knob was turned and the change saved.
cutoff_turned_and_saved() { local v; v="$(saved_cutoff "$settings")"; [ -n "$v" ] && [ "${v#1}" = "$v" ]; }

"$program" > "$log" 2>&1 &
program_pid=$!
id="$(find_window '^Zapling$' "$program_pid")" || fail "the program's window did not appear"
[ ! -e "$settings" ] || fail "the settings file was written before anything changed"

turn_cutoff_until "$id" cutoff_turned_and_saved || fail "the turned knob was not saved while the program ran"
saved="$(saved_cutoff "$settings")"
echo "saved while running: Cutoff=$saved"

kill -KILL "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=

[ "$(saved_cutoff "$settings")" = "$saved" ] || fail "after SIGKILL the settings file does not hold the change"

# The next start reads the file (a file it refused would be set aside as .bad) and, quitting,
# keeps the change.
"$program" > "$log" 2>&1 &
program_pid=$!
find_window '^Zapling$' "$program_pid" > /dev/null || fail "the program's window did not appear at the second start"
kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || fail "the second run ended with status $status"
[ ! -e "$settings.bad" ] || fail "the second start refused the saved file"
[ "$(saved_cutoff "$settings")" = "$saved" ] || fail "the second start did not keep the saved Cutoff"
echo "the change was saved while the program ran, survived SIGKILL and was read at the next start"
