#!/usr/bin/env bash
# Photographs the main window of a built Deckwright on a private virtual display and writes the
# picture to docs/form1.png (or the path given second). Builds nothing; the plan is an empty one
# in a throwaway configuration folder, so the window shows its first-run state. A scale factor
# given third enlarges everything as a desktop set to that scale does, on a screen large enough.
# Where openbox is installed the window gets its title bar, and the picture shows it.
# PLAN=file.md starts from that plan file instead of an empty plan; MENU_AT=x,y clicks at that
# point of the window (pixels from its inside's top left) and opens the menu there from the
# keyboard, which shows it below the line, so the picture has both the word and its menu.
#   tools/screenshot_form.sh [program] [output.png] [scale]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-${DECKWRIGHT_BUILD_DIR:-$top/build}/bin/deckwright}
output=${2:-$top/docs/form1.png}
scale=${3:-1}
case $scale in
1) screen=1280x1024 ;;
2) screen=2560x1600 ;;
*) screen=1920x1200 ;;
esac

work=$(mktemp -d)
xvfb_pid=
program_pid=
manager_pid=
cleanup() {
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
    [[ -n $manager_pid ]] && kill "$manager_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd lets the server pick a free display number and tell us which one it took.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"

if command -v openbox >/dev/null; then
    mkdir -p "$work/wm"
    HOME="$work/wm" XDG_CONFIG_HOME="$work/wm" openbox --sm-disable >/dev/null 2>&1 &
    manager_pid=$!
    timeout 10 sh -c 'until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; do sleep 0.1; done'
fi

mkdir -m 700 "$work/runtime"
if [[ -n ${PLAN:-} ]]; then
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" "$program" --import-plan "$PLAN" >/dev/null
fi
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" \
    "$program" &
program_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Deckwright$' | head -n 1)
# The window is given the keyboard focus directly; the caret then shows where a user would find it.
if [[ -n $manager_pid ]]; then
    xdotool windowactivate --sync "$window" || true
else
    xdotool windowfocus --sync "$window" || true
fi
# Give the window time to be placed and to paint everything once.
sleep 1.5
if [[ -n ${MENU_AT:-} ]]; then
    xdotool mousemove --window "$window" "${MENU_AT%,*}" "${MENU_AT#*,}" click 1 mousemove_relative 300 300 key Menu
    sleep 1
fi
# xwininfo, not xdotool, for the position: under a window manager xdotool counts the frame twice.
read -r X Y WIDTH HEIGHT < <(xwininfo -id "$window" | awk -F: '
    /Absolute upper-left X/ {x = $2} /Absolute upper-left Y/ {y = $2}
    /Width/ {w = $2} /Height/ {h = $2} END {print x, y, w, h}')
# The frame around it: left, right, top, bottom; none without a window manager.
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS |
    sed -n 's/.*= *//p' | tr -d ',' || true)
left=${left:-0} right=${right:-0} top=${top:-0} bottom=${bottom:-0}
X=$((X - left)) Y=$((Y - top)) WIDTH=$((WIDTH + left + right)) HEIGHT=$((HEIGHT + top + bottom))
mkdir -p "$(dirname "$output")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$output"
echo "wrote $output (${WIDTH}x${HEIGHT})"
