#!/usr/bin/env bash
# Installs the library into a temporary prefix and builds a consumer against the
# installed CMake package and against the pkg-config file.
set -euo pipefail
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
cmake -S "$src/tests/package/consumer" -B "$tmp/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/prefix" >/dev/null
cmake --build "$tmp/consumer" >/dev/null
# The installed libraries carry no run path to each other.
export LD_LIBRARY_PATH="$tmp/prefix/lib:$tmp/prefix/lib/x86_64-linux-gnu${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
"$tmp/consumer/consumer"
PKG_CONFIG_PATH="$tmp/prefix/lib/pkgconfig:$tmp/prefix/lib/x86_64-linux-gnu/pkgconfig" \
    bash -c 'c++ -std=c++17 -x c++ - -o "$0/pc_consumer" $(pkg-config --cflags --libs ImageProcessor) \
             -Wl,-rpath,"$(pkg-config --variable=libdir ImageProcessor)"' "$tmp" <<'CPP'
#include <ImageProcessor/primitives.h>
int main() { return ippGetStatusString(0) ? 0 : 1; }
CPP
"$tmp/pc_consumer"
# A C compiler sees the same flat API.
echo '#include <ImageProcessor/primitives.h>
int main(void) { void* p = ippMalloc(64); ippFree(p); return 0; }' > "$tmp/c_consumer.c"
cc -std=c99 -I"$tmp/prefix/include" -I"$tmp/prefix/include/ImageProcessor" -c "$tmp/c_consumer.c" -o "$tmp/c.o"
echo "consumer builds and runs against the installed package"
