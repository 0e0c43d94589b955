#!/usr/bin/env bash
# Photographs the main window of a built Deckwright on a private virtual display and writes the
# picture to docs/form1.png (or the path given second). Builds nothing; the plan is an empty one
# in a throwaway configuration folder, so the window shows its first-run state.
#   tools/screenshot_form.sh [program] [output.png]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-${DECKWRIGHT_BUILD_DIR:-$top/build}/bin/deckwright}
output=${2:-$top/docs/form1.png}

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd lets the server pick a free display number and tell us which one it took.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"

XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$program" &
program_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Deckwright$' | head -n 1)
# No window manager runs here, so the window is given the keyboard focus directly; the caret
# then shows where a user would find it.
xdotool windowfocus --sync "$window" || true
# Give the window time to paint everything once.
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$window")"
mkdir -p "$(dirname "$output")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$output"
echo "wrote $output (${WIDTH}x${HEIGHT})"
