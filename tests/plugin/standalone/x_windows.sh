# Finding and focusing the standalone program's window under an X server; sourced by the checks
# that start the program. Every wait is for the event itself, with a generous guard for a busy
# machine.

# Polls for a window, at most this many times, 0.1 s apart.
window_polls=600

# Prints the id of a mapped window whose name matches $1 and, when $2 is given, that belongs to
# process $2 (the framework names its process on its windows). Waits for one to appear.
find_window()
{
    local name="$1" pid="${2:-}" id
    local -a owner=()
    [ -n "$pid" ] && owner=(--pid "$pid")
    for _ in $(seq 1 "$window_polls"); do
        # Only mapped windows: one that is not shown yet, or already gone, cannot take the focus.
        id="$(xdotool search --onlyvisible "${owner[@]}" --name "$name" 2>/dev/null | tail -1 || true)"
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    return 1
}

# Gives the keyboard focus to the window that find_window finds for $1 (and process $2) and
# prints its id. A window can vanish between the search and the focus (a program that is
# starting may replace its window); the focus request then fails and the search starts again.
focus_window()
{
    local id
    for _ in $(seq 1 20); do
        id="$(find_window "$@")" || return 1
        if timeout 30 xdotool windowfocus --sync "$id" 2>/dev/null; then echo "$id"; return 0; fi
        sleep 0.2
    done
    return 1
}
