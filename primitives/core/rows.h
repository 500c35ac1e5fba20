// Rows of an image and the row-tail rule of the vector kernels.
//
// A vector kernel runs a row in blocks (one vector, or the 16 pixels a vector of bytes covers)
// and ends it by running the last full block once more over an overlapping range, instead of a
// scalar tail written apart: the end of the row computes exactly like the rest, and no build
// can round differently there. The last block is computed before anything of the row is stored,
// so an operation in place still reads only original elements, and the overlap is stored twice
// with the same values.
//
// That needs an operation whose block at i reads only the elements it writes (or elements
// nobody writes). Where a block reads what an earlier one wrote elsewhere in the row (in-place
// reversal, recursive filters ...), and for rows shorter than one block, the row is finished by
// the scalar per-pixel function instead: the same function that is the generic build.
#ifndef IP_CORE_ROWS_H
#define IP_CORE_ROWS_H

#ifndef IP_NS
#error "include primitives/core/kernel.h"
#endif

namespace IP_NS {
namespace {

template <class T>
IP_INLINE const T* row_at(const T* p, int step, int y) {
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(p) + std::ptrdiff_t(step) * y);
}
template <class T>
IP_INLINE T* row_at(T* p, int step, int y) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(p) + std::ptrdiff_t(step) * y);
}

// Blocks of kStep elements over n >= kStep elements: compute(i) returns the result of elements
// i .. i + kStep - 1, store(i, result) writes it.
template <size_t kStep, class Compute, class Store>
IP_INLINE void for_each_block(size_t n, Compute compute, Store store) {
    const auto last = compute(n - kStep);
    size_t i = 0;
    for (; i + kStep < n; i += kStep) store(i, compute(i));
    store(n - kStep, last);
}

#if IP_ISA >= IP_ISA_SSE2
IP_INLINE void store_vector(Ipp8u* p, __m128i v) { store16(p, v); }
IP_INLINE void store_vector(Ipp32f* p, __m128 v) { store4f(p, v); }

// The same for one vector of bytes or floats per block, stored at d + i. f(i) returns the vector
// of elements i ...; with a pattern that repeats every P elements (P = 3, or a divisor of the
// vector's length), f(i, i mod P) gets the phase, a constant inside the loop.
template <int P = 1, class T, class F>
IP_INLINE void for_each_vector(T* d, size_t n, F f) {
    constexpr size_t L = 16 / sizeof(T);
    static_assert(L % P == 0 || (P == 3 && L % 3 == 1), "each vector moves the phase by 0 or 1");
    auto at = [&](size_t i, int phase) IP_LAMBDA_INLINE {
        if constexpr (P == 1) return f(i);
        else return f(i, phase);
    };
    const auto last = at(n - L, int((n - L) % P));
    size_t i = 0;
    // Two or three vectors are computed before they are stored: the compiler may not move a load
    // above a store to a row it could alias, so this keeps more than one vector in flight.
    if constexpr (P == 3) {
        for (; i + 3 * L < n; i += 3 * L) {
            const auto r0 = at(i, 0), r1 = at(i + L, 1), r2 = at(i + 2 * L, 2);
            store_vector(d + i, r0);
            store_vector(d + i + L, r1);
            store_vector(d + i + 2 * L, r2);
        }
        if (i + L < n) {
            store_vector(d + i, at(i, 0));
            if (i + 2 * L < n) store_vector(d + i + L, at(i + L, 1));
        }
    } else {
        for (; i + 2 * L < n; i += 2 * L) {
            const auto r0 = at(i, 0), r1 = at(i + L, 0);
            store_vector(d + i, r0);
            store_vector(d + i + L, r1);
        }
        if (i + L < n) store_vector(d + i, at(i, 0));
    }
    store_vector(d + n - L, last);
}
#endif

} // namespace
} // namespace IP_NS

#endif
