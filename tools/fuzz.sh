#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, ASan + UBSan, in build-fuzz) and runs each for the
# given time in one process, merging new inputs into a work corpus (build-fuzz/corpus/<target>).
#
#   tools/fuzz.sh [TARGET|all] [SECONDS] [--seed]
#
# TARGET is a family with a tests/fuzz/fuzz_<family>.cpp (default all), SECONDS per target
# (default 300). --seed also merges a minimised set into the checked-in seeds
# (tests/fuzz/corpus/<target>). Findings go to build-fuzz/findings/<target>/. IP_FUZZ_SKIP
# (case-name prefixes, comma separated) skips known findings to fuzz on past them.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-all}
seconds=${2:-300}
seed=${3:-}

for tool in clang++-14 clang-14; do
    command -v "$tool" >/dev/null || { echo "need $tool (Debian: clang-14 libfuzzer-14-dev)" >&2; exit 1; }
done
asan_so=$(clang++-14 -print-file-name=libclang_rt.asan-x86_64.so)
[ -f "$asan_so" ] || { echo "clang's sanitizer runtime is missing (Debian: libclang-rt-14-dev)" >&2; exit 1; }
[ -f "$(dirname "$asan_so")/libclang_rt.fuzzer-x86_64.a" ] ||
    { echo "libFuzzer is missing (Debian: libfuzzer-14-dev)" >&2; exit 1; }

if [ "$target" = all ]; then
    targets=$(ls tests/fuzz/fuzz_*.cpp | sed 's#.*/fuzz_##; s#\.cpp$##')
else
    targets=$target
fi

# The whole library is instrumented for coverage and the sanitizers; the shared libraries take
# the sanitizer runtime as a shared library too, since they link with --no-undefined.
rpath="-shared-libsan -Wl,-rpath,$(dirname "$asan_so")"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DIP_SANITIZE=ON -DIP_BUILD_BENCH=OFF -DIP_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
    -DCMAKE_EXE_LINKER_FLAGS="$rpath" -DCMAKE_SHARED_LINKER_FLAGS="$rpath" >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target $(for t in $targets; do echo "fuzz_$t"; done)

# libFuzzer puts the C++ library ahead of the shared sanitizer runtime, which still loads before libc.
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:verify_asan_link_order=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in $targets; do
    seeds=tests/fuzz/corpus/$t work=build-fuzz/corpus/$t findings=build-fuzz/findings/$t
    mkdir -p "$seeds" "$work" "$findings"
    echo "== fuzz_$t for ${seconds}s"
    log=build-fuzz/fuzz_$t.log
    rc=0
    build-fuzz/tests/fuzz/fuzz_$t "$work" "$seeds" -max_total_time="$seconds" -max_len=512 \
        -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || rc=$?
    grep -E '^#[0-9]+ +(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)|^fuzz:|ERROR|SUMMARY|Test unit written' "$log" || true
    [ "$rc" -eq 0 ] || { echo "fuzz_$t stopped on a finding (exit $rc): see $log and $findings"; status=1; }
    if [ "$seed" = --seed ]; then
        fresh=$(mktemp -d)
        build-fuzz/tests/fuzz/fuzz_$t -merge=1 "$fresh" "$seeds" "$work" >/dev/null 2>&1
        rm -f "$seeds"/*
        cp "$fresh"/* "$seeds"/
        rm -rf "$fresh"
        echo "seeds of $t: $(ls "$seeds" | wc -l) files"
    fi
done
exit $status
