#!/usr/bin/env bash
# Builds and runs a project that adds the library's source tree with add_subdirectory().
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# No optimisation: the library is compiled once more here, only to prove that it builds and links.
cmake -S "$src/tests/package/subdir_consumer" -B "$tmp/build" -G Ninja -DCMAKE_BUILD_TYPE= \
      -DIP_SOURCE_DIR="$src" >/dev/null
cmake --build "$tmp/build" --target subdir_consumer >/dev/null
"$tmp/build/subdir_consumer"
# Nor does the library add install rules to its user's project.
cmake --install "$tmp/build" --prefix "$tmp/prefix" >/dev/null
if [ -e "$tmp/prefix" ]; then
    echo "installing the user's project installs the library's files:"; find "$tmp/prefix" | head; exit 1
fi
echo "the library builds and runs inside another project"
