#!/usr/bin/env bash
# Set-up, build and every test: the normal build with its gates, the primitive layer
# built for 32-bit x86 with its gates, then the unit tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

# The primitive layer and its tests on 32-bit x86, the library's platform, with their gates.
cmake -S . -B build-m32 -G Ninja --toolchain cmake/i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DIP_PRIMITIVES_ONLY=ON -DIP_GTEST_SOURCE_DIR=/usr/src/googletest >/dev/null
cmake --build build-m32 -j "$jobs"
ctest --test-dir build-m32 -j "$jobs" --output-on-failure

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIP_SANITIZE=ON -DIP_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure

# The thread check in its own ThreadSanitizer build (the library and one program only),
# failing on any report.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIP_TSAN=ON -DIP_BUILD_TESTS=OFF -DIP_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target thread_check
TSAN_OPTIONS=halt_on_error=1:exitcode=66 build-tsan/thread_check 3
