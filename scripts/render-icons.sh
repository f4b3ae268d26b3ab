#!/usr/bin/env bash
# Renders the app's icon (packaging/icons/kestrova.svg) into the PNG sizes that are installed
# beside it. Run it after changing the SVG and commit the PNGs: builds do not need librsvg.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"

command -v rsvg-convert >/dev/null || ../../scripts/install-deps.sh librsvg2-bin

for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" kestrova.svg --output "kestrova-$size.png"
done
