# Turning a knob of the standalone program's window and reading the session it saved; sourced by
# the checks that start the program (after x_windows.sh).

# The centre of the Cutoff knob in the window: its design place (30, 337) and half its size (40),
# below the window's own title bar (26 pixels) and border (1 pixel), at the default scale.
cutoff_knob_x=71
cutoff_knob_y=404

# The Cutoff value the settings file $1 holds; nothing when it holds none. The state is the
# framework's binary XML chunk (an 8-byte header, then the text) in the framework's own Base64
# form: "<size>.<text>", six bits a character from ".A-Za-z0-9+", the lowest bits first.
saved_cutoff()
{
    [ -f "$1" ] || return 0
    python3 - "$1" <<'PYTHON'
import re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
found = re.search(r'name="filterState" val="(\d+)\.([^"]*)"', text)
if found:
    table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    bits, count, data = 0, 0, bytearray()
    for c in found.group(2):
        bits |= table.index(c) << count
        count += 6
        while count >= 8:
            data.append(bits & 255)
            bits >>= 8
            count -= 8
    state = bytes(data[: int(found.group(1))])[8:].split(b"\0")[0].decode("utf-8", "replace")
    cutoff = re.search(r' Cutoff="([^"]*)"', state)
    if cutoff:
        print(cutoff.group(1))
PYTHON
}

# Turns the Cutoff knob of window $1 down with the mouse wheel, a notch at a time, until
# condition $2 (a command) holds; each notch gets a generous while for the program to answer
# (the window may still be showing its loading overlay, which takes the first notches).
turn_cutoff_until()
{
    local id="$1" condition="$2"
    for _ in $(seq 1 20); do
        xdotool mousemove --window "$id" "$cutoff_knob_x" "$cutoff_knob_y" click 5
        for _ in $(seq 1 50); do
            if $condition; then return 0; fi
            sleep 0.1
        done
    done
    return 1
}
