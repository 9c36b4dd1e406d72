#!/usr/bin/env bash
# Starts the standalone program as a user would, in a private data folder whose ALSA configuration
# makes the null device the default output, and checks through the program's output probe that:
# the key "a" (a real key event through the X server) plays a note, and that the note ends when
# another window takes the focus while the key is still held down.
# Usage: play_from_keys.sh <program>. Needs an X display, xdotool and xlogo; exits 77 (skipped)
# without a display.
set -euo pipefail

program="$1"
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
source "$(dirname "$0")/x_windows.sh"
source "$(dirname "$0")/user_folders.sh"

# A held note at full velocity lies far above the first level, a finished release below the second.
sounding=0.01
silent=0.0005

root="$(mktemp -d)"
pids=()
cleanup()
{
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

export HOME="$root/home" XDG_DATA_HOME="$root/xdg" ZAPLING_STANDALONE_PROBE="$root/probe.txt"
make_user_folders

"$program" > "$root/program.log" 2>&1 &
pids+=($!)
program_pid=$!

# The loudest probe reading over the next $1 seconds.
peak_over()
{
    local before
    before="$(wc -l < "$ZAPLING_STANDALONE_PROBE")"
    sleep "$1"
    tail -n +"$((before + 1))" "$ZAPLING_STANDALONE_PROBE" | awk '{ if ($2 > m) m = $2 } END { printf "%f\n", m + 0 }'
}

below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

fail() { echo "FAILED: $*"; cat "$root/program.log"; tail -n 30 "$ZAPLING_STANDALONE_PROBE" | tr "\n" " "; exit 1; }

focus_window '^Zapling$' "$program_pid" > /dev/null || fail "the program's window did not appear or take the focus"
for _ in $(seq 1 600); do [ -s "$ZAPLING_STANDALONE_PROBE" ] && break; sleep 0.05; done
[ -s "$ZAPLING_STANDALONE_PROBE" ] || fail "the output probe wrote nothing"

level="$(peak_over 0.5)"
below "$level" "$silent" || fail "output before any key: $level"

# Without a window manager the program may take the focus a moment after the server gives it;
# a press that lands before is lost, so a silent press is released and tried again, a few times.
played=no
for attempt in 1 2 3; do
    xdotool keydown a
    level="$(peak_over 0.5)"
    echo "level while a is held (press $attempt): $level"
    if below "$sounding" "$level"; then played=yes; break; fi
    xdotool keyup a
    focus_window '^Zapling$' "$program_pid" > /dev/null || fail "the program's window cannot take the focus"
    sleep 0.3
done
[ "$played" = yes ] || fail "key a played nothing: $level"

# Another window takes the focus; the key stays down.
xlogo &
pids+=($!)
other_pid=$!
focus_window '^xlogo$' "$other_pid" > /dev/null || fail "the second window did not appear or take the focus"

ended=no
for _ in $(seq 1 50); do
    level="$(peak_over 0.2)"
    if below "$level" "$silent"; then ended=yes; break; fi
done
xdotool keyup a
[ "$ended" = yes ] || fail "the note still sounds after the focus moved away: $level"
echo "level after the focus moved away: $level"

kill -0 "$program_pid" || fail "the program ended by itself"
echo "the standalone program played key a and ended the note when it lost the focus"
