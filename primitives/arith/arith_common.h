// Helpers shared by the arith kernel sources. Included after primitives/core/kernel.h and
// after every intrinsics header, so everything here lands in this build's namespace.
#ifndef IP_ARITH_COMMON_H
#define IP_ARITH_COMMON_H

namespace IP_NS {
namespace {

IP_INLINE bool bad_size(IppiSize r) { return r.width < 1 || r.height < 1; }

// A region whose steps all equal its row length is one long row; the result is the same.
IP_INLINE bool is_row_length(int step, size_t rowBytes) { return step > 0 && size_t(step) == rowBytes; }

// A region of h rows of n elements over a source and a destination whose elements take sBytes and
// dBytes bytes: one row of n x h elements when both steps equal their row lengths.
struct Rows {
    size_t n;
    int h;
};
IP_INLINE Rows rows_of(size_t n, int h, int sStep, size_t sBytes, int dStep, size_t dBytes) {
    if (h > 1 && is_row_length(sStep, n * sBytes) && is_row_length(dStep, n * dBytes)) return Rows{n * size_t(h), 1};
    return Rows{n, h};
}
// The same over a single image.
IP_INLINE Rows rows_of(size_t n, int h, int step, size_t bytes) { return rows_of(n, h, step, bytes, step, bytes); }

IP_INLINE Ipp8u clamp_byte(int v) { return Ipp8u(v < 0 ? 0 : v > 255 ? 255 : v); }

// The result of a single-precision operation x op y with the NaN an SSE instruction gives: the
// first operand's, else the second's, quieted. The compiler may swap a scalar sum's operands, so
// without this the generic build's NaN payloads would differ from the vector builds'.
#if IP_ISA >= IP_ISA_SSE2
// The same on four lanes: the compiler may swap the operands of a vector sum or product too.
IP_INLINE __m128 nan_as_sse4(__m128 x, __m128 y, __m128 result) {
    const __m128 quiet = _mm_castsi128_ps(_mm_set1_epi32(0x00400000));
    const __m128 xNan = _mm_cmpunord_ps(x, x);
    const __m128 yNan = _mm_andnot_ps(xNan, _mm_cmpunord_ps(y, y));
    const __m128 nan = _mm_or_ps(_mm_and_ps(xNan, x), _mm_and_ps(yNan, y));
    const __m128 either = _mm_or_ps(xNan, yNan);
    return _mm_or_ps(_mm_andnot_ps(either, result), _mm_and_ps(either, _mm_or_ps(nan, quiet)));
}
#endif

IP_INLINE Ipp32f nan_as_sse(Ipp32f x, Ipp32f y, Ipp32f result) {
    if (x == x && y == y) return result;
    Ipp32u bits;
    __builtin_memcpy(&bits, x != x ? &x : &y, 4);
    bits |= 0x00400000u;
    __builtin_memcpy(&result, &bits, 4);
    return result;
}

#if IP_ISA >= IP_ISA_SSE2
// Whether a fill or conversion that moves `bytes` should bypass the cache: above 0x80000 bytes and
// at least the reported cache size (a failing query keeps ordinary stores).
IP_INLINE bool stream_worthwhile(size_t bytes) {
    if (bytes <= 0x80000) return false;
    int cache = 0;
    if (ippGetMaxCacheSizeB(&cache) != ippStsNoErr || cache <= 0) return false;
    return bytes >= size_t(cache);
}

// 0xFF at the bytes k of a vector at offset `first` where (first + k) mod P == 0: the channel
// bytes of P-byte pixels counted from a pointer at that channel.
template <int P>
IP_INLINE __m128i channel_mask(int first) {
    Ipp8u m[16];
    for (int k = 0; k < 16; ++k) m[k] = (first + k) % P == 0 ? 0xFF : 0;
    return load16(m);
}

#endif

// Copies n bytes between distinct buffers.
IP_INLINE void copy_bytes(Ipp8u* d, const Ipp8u* s, size_t n) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        size_t i = 0;
        for (; i + 64 <= n; i += 64) {
            __m128i a = load16(s + i), b = load16(s + i + 16), c = load16(s + i + 32), e = load16(s + i + 48);
            store16(d + i, a);
            store16(d + i + 16, b);
            store16(d + i + 32, c);
            store16(d + i + 48, e);
        }
        for (; i + 16 <= n; i += 16) store16(d + i, load16(s + i));
        store16(d + n - 16, load16(s + n - 16));
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
}

// Copies bytes 0-2 of w four-byte pixels; byte 3 of every destination pixel is kept.
IP_INLINE void copy_ac4_row(const Ipp8u* s, Ipp8u* d, size_t w) {
#if IP_ISA >= IP_ISA_SSE2
    if (w >= 4) {
        const __m128i keep = alpha_mask();
        for_each_vector(d, w * 4, [&](size_t i) IP_LAMBDA_INLINE { return select(keep, load16(d + i), load16(s + i)); });
        return;
    }
#endif
    for (size_t x = 0; x < w; ++x) {
        d[4 * x] = s[4 * x];
        d[4 * x + 1] = s[4 * x + 1];
        d[4 * x + 2] = s[4 * x + 2];
    }
}

// Fills n bytes with v; the AC4 form writes bytes 0-2 of each pixel from v3 and keeps byte 3.
IP_INLINE void fill_row(Ipp8u* d, size_t n, Ipp8u v) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        const __m128i pattern = _mm_set1_epi8(char(v));
        size_t i = 0;
        for (; i + 64 <= n; i += 64) {
            store16(d + i, pattern);
            store16(d + i + 16, pattern);
            store16(d + i + 32, pattern);
            store16(d + i + 48, pattern);
        }
        for (; i + 16 <= n; i += 16) store16(d + i, pattern);
        store16(d + n - 16, pattern);
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i) d[i] = v;
}

IP_INLINE void fill_row_ac4(Ipp8u* d, size_t n, const Ipp8u v3[3]) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        const __m128i pattern = _mm_set1_epi32(int(Ipp32u(v3[0]) | Ipp32u(v3[1]) << 8 | Ipp32u(v3[2]) << 16));
        const __m128i keep = alpha_mask();
        for_each_vector(d, n, [&](size_t i) IP_LAMBDA_INLINE { return select(keep, load16(d + i), pattern); });
        return;
    }
#endif
    for (size_t i = 0; i < n; i += 4) {
        d[i] = v3[0];
        d[i + 1] = v3[1];
        d[i + 2] = v3[2];
    }
}

// Rows of a binary byte operation: op.s(a, b) per byte, op.v(a, b) per 16 bytes. The AC4 form
// keeps byte 3 of every destination pixel.
template <bool kAc4, class Op>
IP_INLINE void binary_row(const Ipp8u* a, const Ipp8u* b, Ipp8u* d, size_t n, const Op& op) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        if (kAc4) {
            const __m128i keep = alpha_mask();
            for_each_vector(d, n, [&](size_t i) IP_LAMBDA_INLINE {
                return select(keep, load16(d + i), op.v(load16(a + i), load16(b + i)));
            });
        } else {
            for_each_vector(d, n, [&](size_t i) IP_LAMBDA_INLINE { return op.v(load16(a + i), load16(b + i)); });
        }
        return;
    }
#endif
    if (kAc4) {
        for (size_t i = 0; i < n; i += 4) {
            d[i] = op.s(a[i], b[i]);
            d[i + 1] = op.s(a[i + 1], b[i + 1]);
            d[i + 2] = op.s(a[i + 2], b[i + 2]);
        }
    } else {
        for (size_t i = 0; i < n; ++i) d[i] = op.s(a[i], b[i]);
    }
}

template <bool kAc4, class Op>
IP_INLINE void binary_rows(const Ipp8u* a, int aStep, const Ipp8u* b, int bStep, Ipp8u* d, int dStep, size_t n,
                           int h, const Op& op) {
    const Rows r = is_row_length(bStep, n) ? rows_of(n, h, aStep, 1, dStep, 1) : Rows{n, h};
    for (int y = 0; y < r.h; ++y)
        binary_row<kAc4>(row_at(a, aStep, y), row_at(b, bStep, y), row_at(d, dStep, y), r.n, op);
}

} // namespace
} // namespace IP_NS

#endif
