// Work buffers and owned states of primitives. Include after primitives/core/kernel.h.
//
// A primitive that needs memory beyond its images takes it one of three ways, fixed by its
// published interface:
//
// 1. Size query, caller's buffer (ippiCannyGetSize, ippiResizeGetBufSize).
//    <Name>GetSize(..., int* pSize) checks its arguments in the published order, builds the
//    count as WorkBytes and ends with `return write_size(bytes, pSize);`. The caller
//    allocates that many bytes with ippMalloc (or ippsMalloc_8u inside the library), passes
//    the block and frees it. The primitive allocates nothing: it aligns the block's start
//    itself (align_ptr) and carves it with the same arithmetic as the size query - one
//    layout function serves both - because a block of exactly the returned size must do.
//    Nothing in the buffer outlives the call, so two concurrent calls need two buffers.
//
// 2. Owned state (ippiMorphAdvInitAlloc / ippiMorphAdvFree, ippsDFTInitAlloc_R_64f /
//    ippsDFTFree_R_64f). InitAlloc(State** ppState, ...) checks the result pointer first
//    (-8), then the rest in the published order, which may place an allocation between two
//    checks (the DFT allocates its record before checking the flag). The record comes from
//    new_state<State>() (zero-filled, so every part pointer starts null), each part from
//    alloc_block(). When a step fails after the record exists, the record goes to the
//    family's own free routine, which frees the parts that are not null and then the
//    record; the step's status is returned (-9 for an allocation) and *ppState is not
//    written. Free(state): null is -8; a state with an identity word checks it (-17) and
//    clears it before freeing, so a later use of the freed record is caught while its
//    memory is not reused.
//    A state is a plain record with one layout for all five builds, and whatever it holds
//    is computed the same way in every build: ippStaticInitCpu may switch builds between
//    InitAlloc and the calls that use the state. Tables that do not depend on the
//    parameters (twiddles, filter weights) belong in the family's SHARED sources instead.
//
// 3. Internal work memory (in-place FilterBox, FilterMax, Sobel, ImageRamp): alloc_block()
//    into a ScopedBlock, which frees it on every path; a null block returns -9 before
//    anything is written.
//
// Every count is 64-bit and saturating, and a count the aligned allocators cannot return
// (their length is a 32-bit signed int) is refused: write_size() answers ippStsSizeErr
// (-6, nothing written) rather than a wrapped size that would make the caller's block too
// small, and alloc_block() answers null.
#ifndef IP_CORE_WORKBUF_H
#define IP_CORE_WORKBUF_H

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "primitives/core/kernel.h"

namespace IP_NS {
namespace {

// The largest block ippMalloc hands out.
constexpr std::int64_t kMaxWorkBytes = 0x7fffffff;

// A byte count built from sums and products of parameters. It saturates at kSaturated,
// far above kMaxWorkBytes, instead of wrapping, so one fits() at the end covers every step;
// a negative operand saturates too.
class WorkBytes {
public:
    static constexpr std::int64_t kSaturated = std::int64_t(1) << 62;

    constexpr WorkBytes() = default;
    constexpr explicit WorkBytes(std::int64_t n) : m_n(n < 0 || n > kSaturated ? kSaturated : n) {}

    friend IP_INLINE WorkBytes operator+(WorkBytes a, WorkBytes b) {
        std::int64_t r;
        return WorkBytes(__builtin_add_overflow(a.m_n, b.m_n, &r) ? kSaturated : r);
    }
    friend IP_INLINE WorkBytes operator*(WorkBytes a, std::int64_t k) {
        std::int64_t r;
        return WorkBytes(__builtin_mul_overflow(a.m_n, k, &r) ? kSaturated : r);
    }
    friend IP_INLINE WorkBytes operator*(std::int64_t k, WorkBytes a) { return a * k; }

    // Rounded up to a multiple of `align`, a power of two (A16(n), A32(n) ... of the formulas).
    IP_INLINE WorkBytes aligned(std::int64_t align) const {
        return m_n >= kSaturated ? *this : WorkBytes((m_n + align - 1) & ~(align - 1));
    }

    IP_INLINE bool fits() const { return m_n <= kMaxWorkBytes; }
    IP_INLINE std::int64_t value() const { return m_n; }

private:
    std::int64_t m_n = 0;
};

// n elements of `elementBytes` each.
IP_INLINE WorkBytes work_bytes(std::int64_t n, std::int64_t elementBytes = 1) {
    return WorkBytes(n) * elementBytes;
}

// The end of a size query: the count through pSize, or -6 with nothing written when the
// allocators could not return a block that large. pSize was checked by the caller.
IP_INLINE IppStatus write_size(WorkBytes bytes, int* pSize) {
    if (!bytes.fits()) return ippStsSizeErr;
    *pSize = int(bytes.value());
    return ippStsNoErr;
}

// A 32-byte aligned block of `bytes`, or null when it is empty, too large or not available.
IP_INLINE void* alloc_block(WorkBytes bytes) {
    if (bytes.value() < 1 || !bytes.fits()) return nullptr;
    return ippMalloc(int(bytes.value()));
}

// p rounded up to a multiple of `align` (a power of two); a caller's buffer may start anywhere.
template <class T = Ipp8u>
IP_INLINE T* align_ptr(void* p, std::uintptr_t align = 32) {
    return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(p) + align - 1) & ~(align - 1));
}

// Owns one block from alloc_block() and frees it when it goes out of scope.
class ScopedBlock {
public:
    IP_INLINE explicit ScopedBlock(WorkBytes bytes) : m_p(alloc_block(bytes)) {}
    IP_INLINE ~ScopedBlock() { ippFree(m_p); }
    ScopedBlock(const ScopedBlock&) = delete;
    ScopedBlock& operator=(const ScopedBlock&) = delete;

    IP_INLINE explicit operator bool() const { return m_p != nullptr; }
    template <class T = Ipp8u>
    IP_INLINE T* get() const {
        return static_cast<T*>(m_p);
    }

private:
    void* m_p;
};

// A zero-filled State record from the aligned allocator, or null. No constructor or
// destructor ever runs on a state: Free releases it with ippFree.
template <class State>
IP_INLINE State* new_state() {
    static_assert(std::is_trivially_copyable<State>::value && std::is_trivially_destructible<State>::value,
                  "a state is a plain record: one layout in all builds, released by ippFree");
    void* p = alloc_block(WorkBytes(sizeof(State)));
    if (p) std::memset(p, 0, sizeof(State));
    return static_cast<State*>(p);
}

} // namespace
} // namespace IP_NS

#endif
