#!/usr/bin/env bash
# Renders a template's seventeen slides into one contact sheet: by default ours into
# docs/template-slides.png; the light one with
#   tools/render_template_slides.sh resources/marketing_plan_light.pptx docs/template-slides-light.png
# The office runs headless with a profile of its own, so no office the user runs is touched.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
template=$(realpath "${1:-$top/resources/marketing_plan.pptx}")
output=$(realpath -m "${2:-$top/docs/template-slides.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$template" "$work/template.pptx"
/usr/lib/libreoffice/program/soffice "-env:UserInstallation=file://$work/profile" --headless \
    --convert-to pdf --outdir "$work" "$work/template.pptx" >/dev/null
pdftoppm -r 45 -png "$work/template.pdf" "$work/slide"
montage "$work"/slide-*.png -tile 4x -geometry +8+8 -background '#8a8f98' "$output"
echo "$output"
