#!/usr/bin/env bash
# Builds the engine and its programs (release, no sanitizers) and runs the main job on the
# bundled sample: Dunmoor's headless lightmap command lights content/dunmoor/samples/valley.bmp
# and writes its lightmap into build/release/sample/, with a picture of the lit terrain drawn
# by the engine's software renderer (no display needed). Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEK_BUILD_TESTS=OFF -DVEK_BUILD_BENCH=OFF > /dev/null
cmake --build build/release -j "$(nproc)"

mkdir -p build/release/sample
cp content/dunmoor/samples/valley.bmp build/release/sample/valley.bmp
{ read -r lightmap; read -r preview; } < <(./build/release/bin/dunmoor --lightmap build/release/sample/valley.bmp \
    --blur 3 --preview build/release/sample/valley_preview.bmp)
echo "The lightmap of the sample heightmap is in $lightmap"
echo "The lit terrain as Dunmoor first shows it is in $preview"
