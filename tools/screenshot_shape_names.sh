#!/usr/bin/env bash
# Photographs where LibreOffice Impress shows a shape's name, for docs/own-template.md: our
# template open on slide 4 with its body shape selected (the Navigator lists every shape by name,
# the status bar names the selected one), then the Format > Name dialog. Runs a visible office
# with a profile of its own on a private virtual display with openbox, clicking as a person
# would; the positions are those of a 1280x800 screen.
#   tools/screenshot_shape_names.sh [template.pptx] [output folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
template=$(realpath "${1:-$top/resources/marketing_plan.pptx}")
output=$(realpath -m "${2:-$top/docs}")

work=$(mktemp -d)
xvfb_pid=
manager_pid=
office_pid=
cleanup() {
    [[ -n $office_pid ]] && kill "$office_pid" 2>/dev/null && wait "$office_pid" 2>/dev/null || true
    [[ -n $manager_pid ]] && kill "$manager_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"
mkdir -p "$work/wm"
HOME="$work/wm" XDG_CONFIG_HOME="$work/wm" openbox --sm-disable >/dev/null 2>&1 &
manager_pid=$!
timeout 10 sh -c 'until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; do sleep 0.1; done'

# A copy, so the window's title is a plain file name and the template stays untouched.
cp "$template" "$work/our-template.pptx"
office() {
    /usr/lib/libreoffice/program/soffice.bin "-env:UserInstallation=file://$work/profile" --norestore \
        --nologo --impress "$work/our-template.pptx" >/dev/null 2>&1 &
    office_pid=$!
}
# The first start makes the profile and ends itself; the second one stays.
office
wait "$office_pid" || true
office
timeout 60 sh -c 'until xdotool search --onlyvisible --name "our-template" >/dev/null; do sleep 0.5; done'
sleep 3

xdotool mousemove 84 375 click 1          # slide 4 in the slide pane
sleep 1
xdotool mousemove 1260 228 click 1        # the Navigator in the sidebar
sleep 2
xdotool mousemove 1152 408 click --repeat 2 1 # "Rectangle 18" under Slide 4
sleep 1.5
import -window root "$output/own-template-navigator.png"
xdotool mousemove 171 28 click 1          # Format
sleep 1
xdotool mousemove 200 337 click 1         # Name...
sleep 1.5
import -window root "$output/own-template-name.png"
xdotool key Escape
echo "Wrote $output/own-template-navigator.png and $output/own-template-name.png"
