#!/usr/bin/env bash
# Starts the standalone program as a user would, with its settings folder on a small disk of its
# own (a 64 KB tmpfs), lets it save a change, fills the disk and changes the sound again: the save
# fails, the saved session stays byte for byte, the window shows a strip (it grows by the strip's
# height), stderr names the file and the reason once, and quitting ends with exit status 1.
# Usage: full_disk.sh <program>. Needs an X display, xdotool and root (to mount the disk; CI runs
# as root); exits 77 (skipped) without them.
set -euo pipefail

program="$1"
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "mounting a small disk needs root: skipped"; exit 77; }
source "$(dirname "$0")/x_windows.sh"
source "$(dirname "$0")/user_folders.sh"
source "$(dirname "$0")/session.sh"

# The height of the strip that tells of a failed save, in pixels.
strip_height=28

root="$(mktemp -d)"
program_pid=
disk=
cleanup()
{
    [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    [ -n "$disk" ] && umount -l "$disk" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

export HOME="$root/home" XDG_DATA_HOME="$root/xdg"
disk="$XDG_DATA_HOME/Vantrel/Settings"
settings="$disk/ZaplingStandalone.xml"
log="$root/program.log"
mkdir -p "$HOME" "$disk"
mount -t tmpfs -o size=64k,mode=0755 tmpfs "$disk"
make_user_folders "$disk"

fail() { echo "FAILED: $*"; cat "$log" 2>/dev/null || true; exit 1; }

window_height() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p'; }
failure_line="Could not save $settings: No space left on device"
failure_told() { grep -qF "$failure_line" "$log"; }
cutoff_saved() { [ -n "$(saved_cutoff "$settings")" ]; }

"$program" > "$log" 2>&1 &
program_pid=$!
id="$(find_window '^Zapling$' "$program_pid")" || fail "the program's window did not appear"
turn_cutoff_until "$id" cutoff_saved || fail "the turned knob was not saved"
cp "$settings" "$root/saved.xml"
height="$(window_height "$id")"

# The disk fills up, but for a few kilobytes: less than the session takes.
dd if=/dev/zero of="$disk/filler" bs=4096 2>/dev/null || true
truncate -s -4096 "$disk/filler"

turn_cutoff_until "$id" failure_told || fail "the failed save was not told on stderr"
for _ in $(seq 1 "$window_polls"); do
    [ "$(window_height "$id")" -eq "$((height + strip_height))" ] && break
    sleep 0.1
done
[ "$(window_height "$id")" -eq "$((height + strip_height))" ] || fail "the window shows no strip for the failed save"
cmp -s "$settings" "$root/saved.xml" || fail "the saved session was not kept byte for byte"
[ -z "$(find "$disk" -name '.*' -type f)" ] || fail "a temporary file was left on the disk"

# Quitting saves once more, which fails too: told no second time, and the exit status says so.
kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 1 ] || fail "the program quit with status $status although its session could not be saved"
[ "$(grep -cF "$failure_line" "$log")" -eq 1 ] || fail "the failure was told more than once"
cmp -s "$settings" "$root/saved.xml" || fail "quitting did not keep the saved session byte for byte"
echo "on a full disk the saved session stayed as it was; the window, stderr and the exit status said so"
