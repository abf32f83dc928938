#!/bin/bash
# Takes a screenshot of the main window after opening route-1550.sor with route-1310.sor (the
# JDSU samples, copied to a temporary folder) and analysing it (K), on a screen of its own size,
# as docs/screenshot.png shows it. Starts from no settings at all.
# Needs xvfb-run, xauth, xdotool and ImageMagick's import.
# Usage: tools/screenshot-main-window.sh PATH/TO/velkrin OUT.png [WIDTHxHEIGHT] [KEYS...]
#   WIDTHxHEIGHT  the window's size, 1214x800 when not given
#   KEYS          xdotool key names sent after K, e.g. shift+k
# VELKRIN_SCREEN=WxH gives a larger screen than the window, e.g. to show the window held at its
# minimum size when a smaller one is asked for.
set -eu
app=$(realpath "$1")
out=$(realpath -m "$2")
size=${3:-1214x800}
shift $(($# < 3 ? $# : 3))
samples=${VELKRIN_SOR_SAMPLES:-$(dirname "$0")/../../shared/sor-samples}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$samples/moosler__JDSU_MTS6000_1550_G.sor" "$work/route-1550.sor"
cp "$samples/moosler__JDSU_MTS6000_1310_G.sor" "$work/route-1310.sor"
export XDG_CONFIG_HOME="$work/config" LANG=C.UTF-8 TZ=UTC
xvfb-run -a -s "-screen 0 ${VELKRIN_SCREEN:-$size}x24" bash -c '
    set -eu
    "$0" "$1/route-1550.sor" &
    pid=$!
    for _ in $(seq 50); do
        win=$(xdotool search --name "OTDR Analyse SoftWare" 2>/dev/null | head -1) && [ -n "$win" ] && break
        sleep 0.2
    done
    xdotool windowmove "$win" 0 0 windowsize "$win" "${2%x*}" "${2#*x}"
    sleep 1
    xdotool windowfocus "$win" key k
    for k in "${@:4}"; do xdotool key "$k"; done
    sleep 1
    import -window root "$3"
    kill "$pid"
' "$app" "$work" "$size" "$out" "$@"
