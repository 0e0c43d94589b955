#!/usr/bin/env bash
# Photographs a slide that the statement placement filled in a visible office on a private
# virtual display, and writes the picture to docs/filled-slide.png (or the path given).
# Builds nothing; needs office_fill_demo from a build.
#   tools/screenshot_filled_slide.sh [output.png]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${DECKWRIGHT_BUILD_DIR:-$top/build}/bin/office_fill_demo
output=$(realpath -m "${1:-$top/docs/filled-slide.png}")
mkdir -p "$(dirname "$output")"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$program" "$output"
