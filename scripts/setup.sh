#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, everything needed to build the
# engine and its programs, run the tests and the fuzzers.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build pkg-config
    # tests, benchmarks, fuzzers
    googletest libgtest-dev libbenchmark-dev clang libclang-rt-dev
    # the desktop program and its tests under a virtual display
    qt6-base-dev xvfb xauth libx11-dev libxi-dev libxtst-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
    # CreateFont: faces found by Fontconfig, rasterised by FreeType, and the fonts the tests use
    libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation
    # the DIRECTSOUND backend over OpenAL Soft
    libopenal-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    sudo=""
    if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
