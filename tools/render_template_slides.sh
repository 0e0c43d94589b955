#!/usr/bin/env bash
# Renders the template's seventeen slides into one contact sheet, docs/template-slides.png.
# The office runs headless with a profile of its own, so no office the user runs is touched.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/lib/libreoffice/program/soffice "-env:UserInstallation=file://$work/profile" --headless \
    --convert-to pdf --outdir "$work" "$top/resources/marketing_plan.pptx" >/dev/null
pdftoppm -r 45 -png "$work/marketing_plan.pdf" "$work/slide"
montage "$work"/slide-*.png -tile 4x -geometry +8+8 -background '#8a8f98' "$top/docs/template-slides.png"
echo "$top/docs/template-slides.png"
