#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, everything needed to build the
# engine and its programs, run the tests and the fuzzers. Prints one line per step; the
# package manager's output is shown only when a step fails.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build pkg-config
    # the manual pages, made from the programs' --help
    help2man
    # tests, benchmarks, fuzzers
    googletest libgtest-dev libbenchmark-dev clang libclang-rt-dev
    # the desktop program and its tests under a virtual display
    qt6-base-dev xvfb xauth libx11-dev libxi-dev libxtst-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
    # CreateFont: faces found by Fontconfig, rasterised by FreeType, and the fonts the tests use
    libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation
    # the DIRECTSOUND backend over OpenAL Soft
    libopenal-dev
)

# Runs a command quietly under a one-line description; on failure shows what it printed.
step() {
    local description=$1
    shift
    echo "setup: $description"
    local output
    if ! output=$("$@" 2>&1); then
        printf '%s\n' "$output" >&2
        echo "setup: failed: $description" >&2
        return 1
    fi
}

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    echo "setup: all ${#packages[@]} packages are installed"
    exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
step "updating the package lists" "${sudo[@]}" apt-get update
step "installing ${missing[*]}" "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
echo "setup: done"
