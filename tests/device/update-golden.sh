#!/bin/sh
# Rewrites the software device's golden pictures from the current build; look at the changed
# ones (any PPM viewer) before committing them.
set -e
build=${1:-build/dev}
cmake --build "$build" --target device_tests
VEK_UPDATE_GOLDEN=1 "$build/bin/device_tests" --gtest_filter='*GoldenImage*'
