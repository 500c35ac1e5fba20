// The box filter's sums in vector lanes: column sums kept running down the image and, along each
// row, running prefix sums whose differences are the window sums; the means by multiply and shift.
// Included by box.cpp after filter_kernel.h.
#ifndef IP_FILTER_BOX_SUMS_H
#define IP_FILTER_BOX_SUMS_H

namespace IP_NS {
namespace {

// mean = (sum x mul) >> shift, the product modulo 2^32.
struct Scale {
    Ipp32u mul;
    int shift;
};

#if IP_ISA >= IP_ISA_SSE2
// Sums in 16-bit lanes while 255 x cells fits them, else in 32-bit lanes. Lane arithmetic wraps,
// which leaves every difference of sums exact. Along a row the sums are differences of running
// prefix sums P (per channel: P[j] = col[j] + P[j - kCh]): window(j) = P[j + (mw - 1) kCh] - P[j - kCh].
template <bool kWide>
IP_INLINE __m128i add(__m128i a, __m128i b) { return kWide ? _mm_add_epi32(a, b) : _mm_add_epi16(a, b); }

// Prefix sums with stride kCh lanes inside one vector.
template <int kCh, bool kWide>
IP_INLINE __m128i prefix(__m128i v) {
    constexpr int s = kCh * (kWide ? 4 : 2);
    if constexpr (s < 16) v = add<kWide>(v, _mm_slli_si128(v, s));
    if constexpr (2 * s < 16) v = add<kWide>(v, _mm_slli_si128(v, 2 * s));
    if constexpr (4 * s < 16) v = add<kWide>(v, _mm_slli_si128(v, 4 * s));
    return v;
}

// Lane i gets the previous vector's last sum of the same channel: lane n - kCh + i mod kCh.
template <int kCh, bool kWide>
IP_INLINE __m128i carry_of(__m128i p) {
    if constexpr (kWide) {
        if constexpr (kCh == 1) return _mm_shuffle_epi32(p, 0xFF);
        else if constexpr (kCh == 3) return _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 3, 2, 1));
        else return p;
    } else if constexpr (kCh == 1) {
        const __m128i h = _mm_shufflehi_epi16(p, 0xFF);
        return _mm_unpackhi_epi64(h, h);
    } else if constexpr (kCh == 4) {
        return _mm_unpackhi_epi64(p, p);
    } else {
#if IP_ISA >= IP_ISA_SSSE3
        return _mm_shuffle_epi8(p, _mm_setr_epi8(10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13));
#else
        const __m128i t = _mm_srli_si128(p, 10);
        return _mm_or_si128(_mm_or_si128(t, _mm_slli_si128(t, 6)), _mm_slli_si128(t, 12));
#endif
    }
}

// Entering minus leaving bytes as lanes: 16-bit differences, sign-extended for 32-bit lanes.
template <bool kWide>
IP_INLINE void lane_diffs(__m128i in, __m128i out, __m128i (&d)[kWide ? 4 : 2]) {
    const i16x8 lo = _mm_sub_epi16(widen_lo_u8(in), widen_lo_u8(out));
    const i16x8 hi = _mm_sub_epi16(widen_hi_u8(in), widen_hi_u8(out));
    if constexpr (kWide) {
        d[0] = widen_lo_i16(lo);
        d[1] = widen_hi_i16(lo);
        d[2] = widen_lo_i16(hi);
        d[3] = widen_hi_i16(hi);
    } else {
        d[0] = lo;
        d[1] = hi;
    }
}

template <bool kWide>
struct LaneOf {
    using T = Ipp16u;
};
template <>
struct LaneOf<true> {
    using T = Ipp32u;
};
template <bool kWide>
using Lane = typename LaneOf<kWide>::T;

// col += in - out over n bytes (out null: nothing leaves), then pre = running prefix sums of col.
// col and pre are padded with zero lanes to a whole vector.
template <int kCh, bool kWide>
IP_INLINE void sum_columns(Lane<kWide>* col, Lane<kWide>* pre, const Ipp8u* in, const Ipp8u* out, size_t n,
                           bool withPrefix) {
    constexpr int kLanes = kWide ? 4 : 8;
    constexpr int kParts = 16 / kLanes;
    __m128i carry = _mm_setzero_si128();
    size_t j = 0;
    for (; j + 16 <= n; j += 16) {
        __m128i d[kParts];
        lane_diffs<kWide>(load16(in + j), out ? load16(out + j) : _mm_setzero_si128(), d);
#pragma GCC unroll 4
        for (int i = 0; i < kParts; ++i) {
            const __m128i c = add<kWide>(load16(col + j + i * kLanes), d[i]);
            store16(col + j + i * kLanes, c);
            if (!withPrefix) continue;
            carry = add<kWide>(prefix<kCh, kWide>(c), carry_of<kCh, kWide>(carry));
            store16(pre + j + i * kLanes, carry);
        }
    }
    for (size_t i = j; i < n; ++i) col[i] = Lane<kWide>(col[i] + in[i] - (out ? out[i] : 0));
    if (!withPrefix) return;
    for (; j < n; j += kLanes) {
        carry = add<kWide>(prefix<kCh, kWide>(load16(col + j)), carry_of<kCh, kWide>(carry));
        store16(pre + j, carry);
    }
}

// (sum x mul) >> shift per lane. 16-bit lanes: the high half of the product, the multiplier raised
// so that the shift is at least 16 (it stays below 2^16 since mul <= 4096 and shift >= 13).
template <bool kWide>
struct Mul {
    __m128i mul, shift;
    IP_INLINE explicit Mul(Scale s) {
        if (!kWide && s.shift < 16) {
            mul = _mm_set1_epi16(short(s.mul << (16 - s.shift)));
            shift = _mm_cvtsi32_si128(0);
        } else {
            mul = kWide ? _mm_set1_epi32(int(s.mul)) : _mm_set1_epi16(short(s.mul));
            shift = _mm_cvtsi32_si128(kWide ? s.shift : s.shift - 16);
        }
    }
    IP_INLINE __m128i operator()(__m128i sum) const {
        if constexpr (!kWide) {
            return _mm_srl_epi16(_mm_mulhi_epu16(sum, mul), shift);
        } else {
            return _mm_srl_epi32(mullo_i32(sum, mul), shift);
        }
    }
};

// Means of n output bytes into d (four-byte pixels keep d's alpha); span = (mw - 1) kCh.
template <int kCh, bool kWide>
IP_INLINE void emit_means(const Lane<kWide>* pre, Ipp8u* d, size_t n, size_t span, const Mul<kWide>& mul) {
    constexpr int kLanes = kWide ? 4 : 8;
    auto means = [&](const Ipp8u* out, size_t j) IP_LAMBDA_INLINE {
        __m128i r[16 / kLanes];
#pragma GCC unroll 4
        for (int i = 0; i < 16 / kLanes; ++i) {
            const Lane<kWide>* p = pre + j + size_t(i) * kLanes;
            r[i] = mul(kWide ? _mm_sub_epi32(load16(p + span), load16(p - kCh))
                             : _mm_sub_epi16(load16(p + span), load16(p - kCh)));
        }
        __m128i v;
        if constexpr (kWide) v = pack_i32_to_u8(r);
        else v = pack_i16_to_u8(r[0], r[1]);
        return kCh == 4 ? select(alpha_mask(), load16(out), v) : v;
    };
    if (n >= 16) {
        for_each_vector(d, n, [&](size_t j) IP_LAMBDA_INLINE { return means(d + j, j); });
        return;
    }
    alignas(16) Ipp8u tmp[16];
    __builtin_memcpy(tmp, d, n);
    store_partial(d, means(tmp, 0), n);
}
#endif

} // namespace
} // namespace IP_NS

#endif
