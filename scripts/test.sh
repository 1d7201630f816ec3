#!/usr/bin/env bash
# Builds the engine, its programs and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs each fuzz target for a short bounded time, then runs the
# whole test suite. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc)
fuzz_seconds=${VEK_FUZZ_SECONDS:-20}

echo "== Building with sanitizers"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_SANITIZE=ON -DVEK_WERROR=ON
cmake --build build/asan -j "$jobs"

echo "== ThreadSanitizer run of the threaded lightmap generator, blur, page filling and software device"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_BUILD_TOOL=OFF -DVEK_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
    -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread -DVEK_WERROR=ON
cmake --build build/tsan -j "$jobs" --target terrain_tests assets_tests platform_tests device_tests
TSAN_OPTIONS=halt_on_error=1 build/tsan/bin/terrain_tests --gtest_filter='LightmapGenerator.*:CreateLightmap*'
TSAN_OPTIONS=halt_on_error=1 build/tsan/bin/assets_tests --gtest_filter='TextureBlur.*'
TSAN_OPTIONS=halt_on_error=1 build/tsan/bin/platform_tests --gtest_filter='LargePages.*'
TSAN_OPTIONS=halt_on_error=1 build/tsan/bin/device_tests --gtest_filter='*GoldenImage*'

echo "== Building the fuzz targets"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVEK_BUILD_FUZZERS=ON -DVEK_BUILD_TESTS=OFF -DVEK_BUILD_TOOL=OFF -DVEK_BUILD_BENCH=OFF -DVEK_WERROR=ON
cmake --build build/fuzz -j "$jobs"

echo "== Fuzzing each target for ${fuzz_seconds}s"
for fuzzer in build/fuzz/bin/*_fuzzer; do
    name=$(basename "$fuzzer")
    scratch=$(mktemp -d)
    seeds=()
    if [[ -d "fuzz/corpus/$name" ]]; then seeds+=("fuzz/corpus/$name"); fi
    # New inputs go to the scratch corpus; the committed seeds are only read.
    "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        "$scratch" "${seeds[@]}" > "$scratch.log" 2>&1 &
    fuzzer_pid=$!
    if ! wait "$fuzzer_pid"; then
        tail -n 60 "$scratch.log"
        echo "fuzz target $name failed" >&2
        exit 1
    fi
    # The targets name their scratch files after their process id and remove them again.
    leftovers=$(compgen -G "/tmp/vek_*fuzzer_${fuzzer_pid}[._]*" || true)
    if [[ -n "$leftovers" ]]; then
        echo "fuzz target $name left files behind: $leftovers" >&2
        exit 1
    fi
    grep -E '^stat::number_of_executed_units' "$scratch.log" | sed "s/^/$name: /" || true
    rm -rf "$scratch" "$scratch.log"
done

echo "== Running the tests"
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 300
