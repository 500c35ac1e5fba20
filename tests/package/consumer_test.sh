#!/usr/bin/env bash
# Installs the library into a temporary prefix, moves the prefix, and runs what a user would
# build on it: the lximage tool, a CMake consumer, a pkg-config consumer and a C program. No
# LD_LIBRARY_PATH: installed files find each other through run paths relative to themselves.
set -euo pipefail
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset LD_LIBRARY_PATH
cmake --install "$build" --prefix "$tmp/installed" >/dev/null
mv "$tmp/installed" "$tmp/prefix"
prefix=$tmp/prefix
libdir=$(dirname "$(find "$prefix" -name libImageProcessor.so)")

"$prefix/bin/lximage" cpu >/dev/null

cmake -S "$src/tests/package/consumer" -B "$tmp/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/consumer" >/dev/null
"$tmp/consumer/consumer"

PKG_CONFIG_PATH="$libdir/pkgconfig" \
    bash -c 'c++ -std=c++17 -x c++ - -o "$0/pc_consumer" $(pkg-config --cflags --libs ImageProcessor) \
             -Wl,-rpath,"$(pkg-config --variable=libdir ImageProcessor)"' "$tmp" <<'CPP'
#include <ImageProcessor/primitives.h>
int main() { return ippGetStatusString(0) ? 0 : 1; }
CPP
"$tmp/pc_consumer"

# A C program sees the same flat API and links the library alone: libSharedKit, which the
# library needs, is found through the library's own run path.
cat > "$tmp/c_consumer.c" <<'C'
#include <ImageProcessor/primitives.h>
int main(void) {
    Ipp8u a[4] = {1, 2, 3, 250}, b[4] = {4, 5, 6, 10}, d[4] = {0};
    IppiSize roi = {4, 1};
    void* p = ippMalloc(64);
    int ok = p && ippiAdd_8u_C1RSfs(a, 4, b, 4, d, 4, roi, 0) == ippStsNoErr && d[0] == 5 && d[3] == 255;
    ippFree(p);
    return ok ? 0 : 1;
}
C
cc -std=c99 -Wall -Wextra -Werror -I"$prefix/include" -I"$prefix/include/ImageProcessor" "$tmp/c_consumer.c" \
    -o "$tmp/c_consumer" -L"$libdir" -lImageProcessor -Wl,-rpath,"$libdir"
"$tmp/c_consumer"
echo "consumers build and run against the installed package"
