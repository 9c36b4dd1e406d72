#!/usr/bin/env bash
# The computer keys play whenever the program's window is active and no text field has the
# keyboard focus. Under a window manager, in the real window through the X server, and read
# through the program's output probe: the key "a" keeps sounding through a drag on a knob made
# while it is held, and plays again after that drag, after a knob's context menu and the options
# menu closed, and after the Audio/MIDI Settings dialog (opened from the options menu) closed.
# Usage: play_after_clicks.sh <program>. Needs an X display of its own, since it starts a window
# manager there (run it under xvfb-run), openbox, xdotool and ImageMagick; exits 77 (skipped)
# without a display. With ZAPLING_SCREENSHOT_DIR set, the window is saved there during and after
# the drag with the key held.
set -euo pipefail

program="$1"
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
command -v openbox > /dev/null || { echo "FAILED: openbox is not installed (scripts/install-deps.sh installs it)"; exit 1; }
source "$(dirname "$0")/x_windows.sh"
source "$(dirname "$0")/user_folders.sh"

# A held note at full velocity lies far above the first level, a finished release below the second.
sounding=0.01
silent=0.0005
# Probe lines (one per 50 ms of the program's time) that must all sound after a drag made while
# the key is held: a note that the drag ended would be silent from the first of them.
held_lines=10
# Polls of 50 ms before a wait gives up, stretched like every test guard on a slow machine.
guard_polls=$((600 * ${ZAPLING_TEST_GUARD_FACTOR:-1}))

# Design places in the program's window (its editor at scale 1 below the title bar): the Cutoff
# knob's centre, the options button's centre, and a spot inside the menu each of them opens,
# beside where it opens, that is dark without the menu and light with it.
content_x=1 content_y=26
knob_x=70 knob_y=377
knob_menu_x=130 knob_menu_y=395
options_x=697 options_y=25
options_menu_x=650 options_menu_y=50

root="$(mktemp -d)"
pids=()
cleanup()
{
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

fail() { echo "FAILED: $*"; cat "$root/program.log"; tail -n 30 "$ZAPLING_STANDALONE_PROBE" | tr "\n" " "; echo; exit 1; }

openbox > "$root/openbox.log" 2>&1 &
pids+=($!)

export HOME="$root/home" XDG_DATA_HOME="$root/xdg" ZAPLING_STANDALONE_PROBE="$root/probe.txt"
make_user_folders

"$program" > "$root/program.log" 2>&1 &
pids+=($!)
program_pid=$!

window="$(focus_window '^Zapling$' "$program_pid")" || fail "the program's window did not appear or take the focus"
for _ in $(seq 1 "$guard_polls"); do [ -s "$ZAPLING_STANDALONE_PROBE" ] && break; sleep 0.05; done
[ -s "$ZAPLING_STANDALONE_PROBE" ] || fail "the output probe wrote nothing"

# Screen position of a design point of the window.
at() { eval "$(xdotool getwindowgeometry --shell "$window")"; echo "$((X + content_x + $1)) $((Y + content_y + $2))"; }

lines() { wc -l < "$ZAPLING_STANDALONE_PROBE"; }

# Waits until a probe line after line $1 reads above $2 ("above") or the newest reads below it
# ("below"); answers whether it came.
wait_level()
{
    local from="$1" level="$2" side="$3"
    for _ in $(seq 1 "$guard_polls"); do
        if [ "$side" = above ]; then
            tail -n +"$((from + 1))" "$ZAPLING_STANDALONE_PROBE" | awk -v l="$level" '$2 > l { f = 1 } END { exit !f }' && return 0
        else
            tail -n 1 "$ZAPLING_STANDALONE_PROBE" | awk -v l="$level" '$2 < l { f = 1 } END { exit !f }' && return 0
        fi
        sleep 0.05
    done
    return 1
}

# The quietest of the $2 probe lines after line $1, once they are there.
quietest_of()
{
    local from="$1" count="$2"
    for _ in $(seq 1 "$guard_polls"); do [ "$(lines)" -ge "$((from + count))" ] && break; sleep 0.05; done
    tail -n +"$((from + 1))" "$ZAPLING_STANDALONE_PROBE" | head -n "$count" \
        | awk 'NR == 1 || $2 < m { m = $2 } END { printf "%f\n", m + 0 }'
}

# Mean lightness (0 to 1) of the 20 x 10 pixels of the screen at design point ($1, $2).
lightness()
{
    local x y
    read -r x y <<< "$(at "$1" "$2")"
    import -window root -crop "20x10+$x+$y" -colorspace gray -format "%[fx:mean]" info: 2> /dev/null
}

# Waits until the spot ($1, $2) is light ("shown") or dark ("gone"): a menu open or closed.
wait_menu()
{
    for _ in $(seq 1 "$guard_polls"); do
        local light
        light="$(lightness "$1" "$2")"
        if [ "$3" = shown ]; then awk -v l="$light" 'BEGIN { exit !(l > 0.6) }' && return 0
        else awk -v l="$light" 'BEGIN { exit !(l < 0.4) }' && return 0; fi
        sleep 0.05
    done
    return 1
}

# Holds "a" until it sounds, lets it go and waits for the silence; fails with $1 when it plays
# nothing.
key_plays()
{
    local from
    from="$(lines)"
    xdotool keydown a
    wait_level "$from" "$sounding" above || { xdotool keyup a; fail "key a played nothing $1"; }
    xdotool keyup a
    wait_level 0 "$silent" below || fail "the note of key a still sounds after its release $1"
    echo "key a plays $1"
}

wait_level 0 "$silent" below || fail "output before any key"

# The window may take the focus a moment after the server gives it; a press that lands before is
# lost, so a silent press is released and tried again, a few times.
played=no
for attempt in 1 2 3; do
    from="$(lines)"
    xdotool keydown a
    if wait_level "$from" "$sounding" above; then played=yes; xdotool keyup a; break; fi
    xdotool keyup a
    focus_window '^Zapling$' "$program_pid" > /dev/null || fail "the program's window cannot take the focus"
done
[ "$played" = yes ] || fail "key a played nothing at the start"
wait_level 0 "$silent" below || fail "the first note does not end"

# 1. A drag on the Cutoff knob (upwards: the filter stays open) while "a" is held.
from="$(lines)"
xdotool keydown a
wait_level "$from" "$sounding" above || fail "key a played nothing before the drag"
read -r x y <<< "$(at "$knob_x" "$knob_y")"
xdotool mousemove "$x" "$y" mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove "$x" "$((y - step * 8))"; done
[ -n "${ZAPLING_SCREENSHOT_DIR:-}" ] && import -window root "$ZAPLING_SCREENSHOT_DIR/standalone-knob-drag-key-held.png"
xdotool mouseup 1
from="$(lines)"
quietest="$(quietest_of "$from" "$held_lines")"
[ -n "${ZAPLING_SCREENSHOT_DIR:-}" ] && import -window root "$ZAPLING_SCREENSHOT_DIR/standalone-after-knob-drag-key-held.png"
xdotool keyup a
awk -v q="$quietest" -v l="$sounding" 'BEGIN { exit !(q > l) }' \
    || fail "the held key a stopped sounding with the drag on the knob (quietest level after it: $quietest)"
echo "key a held through the drag on the knob: quietest level after it $quietest"
wait_level 0 "$silent" below || fail "the note of key a still sounds after its release after the drag"
key_plays "after the drag on the knob"

# 2. The knob's context menu, closed with Escape.
read -r x y <<< "$(at "$knob_x" "$knob_y")"
xdotool mousemove "$x" "$y" click 3
wait_menu "$knob_menu_x" "$knob_menu_y" shown || fail "the knob's menu did not open"
xdotool key Escape
wait_menu "$knob_menu_x" "$knob_menu_y" gone || fail "the knob's menu did not close"
key_plays "after the knob's menu"

# 3. The options menu, closed with Escape.
read -r x y <<< "$(at "$options_x" "$options_y")"
xdotool mousemove "$x" "$y" click 1
wait_menu "$options_menu_x" "$options_menu_y" shown || fail "the options menu did not open"
xdotool key Escape
wait_menu "$options_menu_x" "$options_menu_y" gone || fail "the options menu did not close"
key_plays "after the options menu"

# 4. The Audio/MIDI Settings dialog, its first item, closed with Escape; the window manager gives
# the focus back to the program's window.
xdotool mousemove "$x" "$y" click 1
wait_menu "$options_menu_x" "$options_menu_y" shown || fail "the options menu did not open again"
xdotool key Down Return
dialog="$(find_window '^Audio/MIDI Settings$' "$program_pid")" || fail "the settings dialog did not open"
timeout 30 xdotool windowfocus --sync "$dialog" || fail "the settings dialog cannot take the focus"
xdotool key Escape
for _ in $(seq 1 "$guard_polls"); do
    [ -z "$(xdotool search --onlyvisible --name '^Audio/MIDI Settings$' 2> /dev/null || true)" ] && break
    sleep 0.05
done
[ -z "$(xdotool search --onlyvisible --name '^Audio/MIDI Settings$' 2> /dev/null || true)" ] || fail "the settings dialog did not close"
for _ in $(seq 1 "$guard_polls"); do [ "$(xdotool getwindowfocus)" = "$window" ] && break; sleep 0.05; done
[ "$(xdotool getwindowfocus)" = "$window" ] || fail "the window manager did not give the focus back to the program's window"
key_plays "after the settings dialog closed"

kill -0 "$program_pid" || fail "the program ended by itself"
echo "the standalone program played key a after a knob drag, two menus and the settings dialog"
