#!/usr/bin/env bash
# Generates a sample plan into the template in a visible office on a private virtual display and
# writes a picture of one filled slide to docs/generated-slide.png (or the path given).
# Builds nothing; needs generate_demo and the template from a build.
#   tools/screenshot_generated_slide.sh [output.png] [slide]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${DECKWRIGHT_BUILD_DIR:-$top/build}/bin/generate_demo
output=$(realpath -m "${1:-$top/docs/generated-slide.png}")
mkdir -p "$(dirname "$output")"
xvfb-run -a -s "-screen 0 1440x900x24 -nolisten tcp" "$program" "$output" "${2:-12}"
