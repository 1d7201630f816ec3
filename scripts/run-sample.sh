#!/usr/bin/env bash
# Builds the engine and its programs (release, no sanitizers) and runs the bundled sample
# script through the vek runner. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEK_BUILD_TESTS=OFF -DVEK_BUILD_BENCH=OFF > /dev/null
cmake --build build/release -j "$(nproc)"

./build/release/bin/vek -C content/samples --until-exit hello.vek
