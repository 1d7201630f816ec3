#!/usr/bin/env bash
# Makes the README's pictures in docs/images from the release build that run-sample.sh
# leaves: the sample's lightmap and preview, and the showcase through the software renderer.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/run-sample.sh
mkdir -p docs/images
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ALSOFT_DRIVERS=null ./build/release/bin/vek -q --image 800x600 -C content/samples --frames 20 --frame-time 0.05 \
    --screenshot "$scratch/showcase.bmp" showcase_image.vek
python3 scripts/bmp_to_png.py build/release/sample/valley_lightmap.bmp docs/images/valley_lightmap.png
python3 scripts/bmp_to_png.py build/release/sample/valley_preview.bmp docs/images/valley_preview.png
python3 scripts/bmp_to_png.py "$scratch/showcase.bmp" docs/images/showcase.png
echo "README pictures written to docs/images"
