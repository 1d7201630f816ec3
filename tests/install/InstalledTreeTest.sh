#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds and runs a tiny host against the
# installed tree twice: through find_package(VekEngine) and through pkg-config.
#
#     InstalledTreeTest.sh BUILD_DIR SOURCE_DIR CXX [EXTRA_CXX_FLAGS]
set -euo pipefail

build=$1
source=$2
compiler=$3
flags=${4:-}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

step() { echo "== $*"; }

step "install into $prefix"
cmake --install "$build" --prefix "$prefix/usr" > "$prefix/install.log"
for file in bin/vek bin/dunmoor share/man/man1/vek.1 share/man/man1/dunmoor.1 share/applications/dunmoor.desktop \
            share/icons/hicolor/scalable/apps/dunmoor.svg share/dunmoor/Dunmoor.vek share/vek/samples/hello.vek \
            include/vek/Engine.h; do
    [[ -e $prefix/usr/$file ]] || { echo "not installed: $file"; exit 1; }
done
if find "$prefix/usr/include" -type f ! -path '*/include/vek/*' | grep -q .; then
    echo "headers outside include/vek were installed"; exit 1
fi
library=$(find "$prefix/usr" -name 'libVekEngine.so.*.*.*' -type f)
[[ -n $library ]] || { echo "no versioned libVekEngine.so"; exit 1; }
readelf -d "$library" | grep -q 'Library soname: \[libVekEngine\.so\.[0-9][0-9]*\]' || { echo "no soname"; exit 1; }

step "installed programs answer --version"
"$prefix/usr/bin/vek" --version
"$prefix/usr/bin/dunmoor" --version

step "installed programs find their library and content under the prefix"
(
    unset LD_LIBRARY_PATH
    cd "$prefix"
    "$prefix/usr/bin/vek" -q -C "$prefix/usr/share/vek/samples" hello.vek
    cp "$prefix/usr/share/dunmoor/samples/valley.bmp" "$prefix/valley.bmp"
    "$prefix/usr/bin/dunmoor" -q --lightmap "$prefix/valley.bmp" --blur 0
    [[ -s $prefix/valley_lightmap.bmp ]] || { echo "no lightmap"; exit 1; }
)

step "host through find_package(VekEngine)"
cmake -S "$source/tests/install/host" -B "$prefix/host-cmake" -DCMAKE_PREFIX_PATH="$prefix/usr" \
      -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags" > "$prefix/host-cmake.log" \
    || { cat "$prefix/host-cmake.log"; exit 1; }
cmake --build "$prefix/host-cmake" > "$prefix/host-build.log" || { cat "$prefix/host-build.log"; exit 1; }
"$prefix/host-cmake/vek_install_host"

step "host through pkg-config --cflags --libs vekengine"
export PKG_CONFIG_PATH=$(dirname "$(find "$prefix/usr" -name vekengine.pc)")
# shellcheck disable=SC2046,SC2086
"$compiler" -std=c++20 $flags "$source/tests/install/host/VekHost.cpp" -o "$prefix/host-pkg-config" \
    $(pkg-config --cflags --libs vekengine)
LD_LIBRARY_PATH="$(pkg-config --variable=libdir vekengine)" "$prefix/host-pkg-config"
echo "installed tree works"
