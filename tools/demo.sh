#!/usr/bin/env bash
# Set-up, build and the library's main job: the lximage demo on frames it makes itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target lximage
./build/tools/lximage demo --out "${1:-out/demo}"
