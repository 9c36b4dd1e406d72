#!/usr/bin/env bash
# Every shared library a plug-in module names as needed must be the only one of them to give it
# some symbol: a library it does not need still costs the host its loading time and memory at
# every load (one that merely carries a copy of a symbol another needed library gives counts as
# not needed).
# Usage: check_linked_libraries.sh <module>...
set -euo pipefail

status=0
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

symbols() { awk '{ print $NF }' | sed 's/@.*//' | sort -u; }

for module in "$@"; do
    name="$(basename "$module")"
    nm -D --undefined-only "$module" | symbols > "$scratch/wanted"
    libraries=()

    # each needed library's file, as the dynamic loader finds it, and the wanted symbols it gives
    ldd "$module" > "$scratch/found"
    while read -r library; do
        path="$(awk -v l="$library" '$1 == l { print $3 }' "$scratch/found")"
        [ -n "$path" ] || continue
        nm -D --defined-only "$path" | symbols | comm -12 - "$scratch/wanted" > "$scratch/gives.$library"
        libraries+=("$library")
    done < <(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')

    for library in "${libraries[@]}"; do
        others=()
        for other in "${libraries[@]}"; do
            [ "$other" = "$library" ] || others+=("$scratch/gives.$other")
        done
        # (Read whole: with pipefail, a reader that stops at the first line would fail the
        # pipeline whenever the writer is still writing, at random.)
        only_here="$(sort -u "${others[@]}" /dev/null | comm -23 "$scratch/gives.$library" -)"
        if [ -z "$only_here" ]; then
            echo "FAIL $name needs $library, which gives it nothing the others do not"
            status=1
        fi
    done

    [ $status -eq 0 ] && echo "ok   $name needs only libraries it uses"
done

exit $status
