#!/usr/bin/env bash
# Object-code gates on the five processor builds.
#  1. The generic (px) and SSE2 (w7) objects, and the shared objects compiled once for all
#     builds (ipk_<family>_shared), contain no SSE3, SSSE3 or SSE4.1 instruction.
#  2. No weak (shared inline or template) symbol of a build lives outside that build's
#     namespace, so the linker cannot hand one build's copy to another build. Shared objects
#     define nothing inside any build's namespace.
#  3. Every exported dispatcher of the library is a tail jump through its table.
set -u
build_dir=$1
library=$2
fail=0

forbidden='\b(fisttp|haddp[sd]|hsubp[sd]|addsubp[sd]|lddqu|movddup|movs[hl]dup|monitor|mwait|pshufb|palignr|pabs[bwd]|phadd[wd]|phaddsw|phsub[wd]|phsubsw|pmaddubsw|pmulhrsw|psign[bwd]|pminsb|pminsd|pminuw|pminud|pmaxsb|pmaxsd|pmaxuw|pmaxud|pmulld|pmuldq|ptest|pblendvb|pblendw|blendp[sd]|blendvp[sd]|pmovzx[a-z]*|pmovsx[a-z]*|pextrb|pextrd|pextrq|pinsrb|pinsrd|pinsrq|extractps|insertps|rounds[sd]|roundp[sd]|packusdw|pcmpeqq|phminposuw|mpsadbw|dpp[sd]|movntdqa)\b'

objects() { find "$build_dir" -path "*ipk_*_$1.dir*" -name '*.o' | sort; }

n=0
for build in px w7 shared; do
    while IFS= read -r obj; do
        n=$((n + 1))
        hits=$(objdump -d --no-show-raw-insn "$obj" | grep -E "$forbidden" | head -5)
        if [ -n "$hits" ]; then
            echo "FAIL: $obj ($build) contains later instructions:"; echo "$hits"; fail=1
        fi
    done < <(objects $build)
done
echo "instruction scan: $n generic/SSE2/shared objects checked"
# A 32-bit generic build, and the shared objects that every build runs, serve processors
# without SSE: no MMX or SSE register and no instruction of those sets that works on
# other registers.
no_simd='%x?mm[0-9]|\b(prefetch(nta|t[012])|[slm]fence|movnti|maskmovq|ldmxcsr|stmxcsr|clflush)\b'
n=0
while IFS= read -r obj; do
    objdump -f "$obj" | grep -q 'elf32-i386' || continue
    n=$((n + 1))
    hits=$(objdump -d --no-show-raw-insn "$obj" | grep -E "$no_simd" | head -5)
    if [ -n "$hits" ]; then
        echo "FAIL: $obj (32-bit generic or shared) uses MMX or SSE:"; echo "$hits"; fail=1
    fi
done < <(objects px; objects shared)
if [ $n -gt 0 ]; then
    echo "32-bit generic/shared objects without MMX or SSE: $n checked"
    seen=0
    while IFS= read -r obj; do
        if objdump -d --no-show-raw-insn "$obj" | grep -qE "$no_simd"; then seen=1; break; fi
    done < <(objects w7)
    if [ $seen -eq 0 ]; then echo "FAIL: the MMX/SSE scan finds nothing in any SSE2 object"; fail=1; fi
fi
# The scan must see the SSE4.1 instructions of the test-only probe, or it is blind.
seen=0
while IFS= read -r obj; do
    if objdump -d --no-show-raw-insn "$obj" | grep -qE "$forbidden"; then seen=1; fi
done < <(objects p8)
if [ $seen -eq 0 ]; then echo "FAIL: the scan finds no later instruction in any SSE4.1 object"; fail=1; fi

for build in px w7 t7 v8 p8; do
    ns="ip_$build"
    while IFS= read -r obj; do
        bad=$(nm "$obj" | awk 'NF == 3 && $2 ~ /^[WVu]$/ { print $3 }' | c++filt | grep -v "^$ns::" || true)
        if [ -n "$bad" ]; then
            echo "FAIL: $obj has weak symbols outside $ns:"; echo "$bad" | head -5; fail=1
        fi
    done < <(objects $build)
done

while IFS= read -r obj; do
    bad=$(nm "$obj" | awk 'NF == 3 { print $3 }' | c++filt | grep -E '^(ip_)?(px|w7|t7|v8|p8)(::|_)' || true)
    if [ -n "$bad" ]; then
        echo "FAIL: shared object $obj defines symbols of a build:"; echo "$bad" | head -5; fail=1
    fi
done < <(objects shared)

# Dispatchers: each exported function that has an _arraddr table ends in an indirect jump
# and makes no call. On 32-bit, position-independent code reads its own address through a
# call to a thunk that returns at once; that call leaves the stack as the caller gave it.
tables=$(nm -D --defined-only "$library" | awk '{print $3}' | grep '_arraddr$' | sed 's/_arraddr$//')
count=0
for fn in $tables; do
    count=$((count + 1))
    body=$(objdump -d --no-show-raw-insn --disassemble="$fn" "$library" | sed -n '/<'"$fn"'>:/,/^$/p')
    if ! echo "$body" | grep -q 'jmp[q]* *\*'; then
        echo "FAIL: dispatcher $fn does not jump through its table"; echo "$body" | head -12; fail=1
    elif echo "$body" | grep '\bcall' | grep -qv '<__x86\.get_pc_thunk\.[a-z]*>'; then
        echo "FAIL: dispatcher $fn makes a nested call"; fail=1
    fi
done
echo "dispatchers: $count checked"

if [ $fail -ne 0 ]; then exit 1; fi
echo "build gates passed"
