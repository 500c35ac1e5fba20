// The vector layer of the kernels: 16-byte registers and the operations on them, each written
// once with its instruction-set ladder (the SSE2 form of a later instruction sits beside it and
// IP_ISA picks one). Included through kernel.h, so every definition lands in this build's
// namespace and is always inlined: no build can end up calling another build's copy.
//
// A lane type names how a register is read (u8x16: sixteen unsigned bytes ...); the types are
// one register type, so the lane is spelt in each operation's name (min_u8, min_i16 ...).
// Operations of one SSE2 instruction with a plain name (_mm_add_epi16 ...) are used as they are.
#ifndef IP_CORE_VEC_H
#define IP_CORE_VEC_H

#ifndef IP_NS
#error "include primitives/core/kernel.h"
#endif

namespace IP_NS {
namespace {

// A sample read or written where the row step may leave it misaligned for its type: steps are
// counts of bytes and need not be multiples of the sample size. Compiles to a plain move.
template <class T>
IP_INLINE T load_sample(const T* p) {
    T v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
IP_INLINE void store_sample(T* p, T v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// x * y / 255 in fixed point, (p + (p >> 8) + 1) >> 8 with p = x * y; every step fits 16 bits
// for 8-bit x and y.
IP_INLINE int mul255(int x, int y) {
    const int p = x * y;
    return (p + (p >> 8) + 1) >> 8;
}

#if IP_ISA >= IP_ISA_SSE2

using u8x16 = __m128i;
using i8x16 = __m128i;
using u16x8 = __m128i;
using i16x8 = __m128i;
using u32x4 = __m128i;
using i32x4 = __m128i;
using f32x4 = __m128;

// ---- Memory. Loads and stores take any address; the stream forms need a 16-byte aligned one
// and bypass the cache.

IP_INLINE __m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
IP_INLINE void store16(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
IP_INLINE void stream16(void* p, __m128i v) { _mm_stream_si128(static_cast<__m128i*>(p), v); }

// The low 8 or 4 bytes; a load clears the rest.
IP_INLINE __m128i load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
IP_INLINE void store8(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }
IP_INLINE __m128i load4(const void* p) {
    int w;
    __builtin_memcpy(&w, p, 4);
    return _mm_cvtsi32_si128(w);
}
IP_INLINE void store4(void* p, __m128i v) {
    const int w = _mm_cvtsi128_si32(v);
    __builtin_memcpy(p, &w, 4);
}
IP_INLINE void store12(void* p, __m128i v) {
    store8(p, v);
    store4(static_cast<char*>(p) + 8, _mm_srli_si128(v, 8));
}

// The first n < 16 bytes, for rows shorter than a vector; the other lanes load as 0.
IP_INLINE __m128i load_partial(const void* p, size_t n) {
    alignas(16) unsigned char b[16] = {};
    __builtin_memcpy(b, p, n);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(b));
}
IP_INLINE void store_partial(void* p, __m128i v, size_t n) {
    alignas(16) unsigned char b[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(b), v);
    __builtin_memcpy(p, b, n);
}

IP_INLINE __m128 load4f(const float* p) { return _mm_loadu_ps(p); }
IP_INLINE void store4f(float* p, __m128 v) { _mm_storeu_ps(p, v); }
IP_INLINE void stream4f(float* p, __m128 v) { _mm_stream_ps(p, v); }

// Byte 3 of every four-byte pixel: the alpha byte that AC4 operations keep.
IP_INLINE u8x16 alpha_mask() { return _mm_set1_epi32(int(0xFF000000u)); }

// ---- Select. One order everywhere: select(mask, a, b) is mask ? a : b, mask lanes all ones or
// all zeros (the integer form selects bytes, so any lane width works).

IP_INLINE __m128i select(__m128i mask, __m128i a, __m128i b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_blendv_epi8(b, a, mask);
#else
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
#endif
}
IP_INLINE __m128 select(__m128 mask, __m128 a, __m128 b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_blendv_ps(b, a, mask);
#else
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
#endif
}
IP_INLINE __m128d select(__m128d mask, __m128d a, __m128d b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_blendv_pd(b, a, mask);
#else
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
#endif
}

// Float lane k from b where bit k of kLanes is set, else from a: a constant select.
template <int kLanes>
IP_INLINE f32x4 blend_f32(f32x4 a, f32x4 b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_blend_ps(a, b, kLanes);
#else
    const __m128 m = _mm_castsi128_ps(_mm_set_epi32(kLanes & 8 ? -1 : 0, kLanes & 4 ? -1 : 0,
                                                    kLanes & 2 ? -1 : 0, kLanes & 1 ? -1 : 0));
    return _mm_or_ps(_mm_andnot_ps(m, a), _mm_and_ps(m, b));
#endif
}

// ---- Widening: lo takes the low half of the lanes, hi the high half.

IP_INLINE u16x8 widen_lo_u8(u8x16 v) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_cvtepu8_epi16(v);
#else
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
#endif
}
IP_INLINE u16x8 widen_hi_u8(u8x16 v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
IP_INLINE i16x8 widen_lo_i8(i8x16 v) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_cvtepi8_epi16(v);
#else
    return _mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8);
#endif
}
IP_INLINE i16x8 widen_hi_i8(i8x16 v) { return _mm_srai_epi16(_mm_unpackhi_epi8(v, v), 8); }

IP_INLINE u32x4 widen_lo_u16(u16x8 v) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_cvtepu16_epi32(v);
#else
    return _mm_unpacklo_epi16(v, _mm_setzero_si128());
#endif
}
IP_INLINE u32x4 widen_hi_u16(u16x8 v) { return _mm_unpackhi_epi16(v, _mm_setzero_si128()); }
IP_INLINE i32x4 widen_lo_i16(i16x8 v) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_cvtepi16_epi32(v);
#else
    return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
#endif
}
IP_INLINE i32x4 widen_hi_i16(i16x8 v) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_cvtepi16_epi32(_mm_unpackhi_epi64(v, v));
#else
    return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
#endif
}

// 32-bit lane Q moved to lane 0 (nothing to do for Q = 0).
template <int Q>
IP_INLINE __m128i lane_to_front(__m128i v) {
    if constexpr (Q == 0) return v;
    else return _mm_shuffle_epi32(v, Q);
}

// Bytes 4Q .. 4Q + 3 as 32-bit lanes.
template <int Q>
IP_INLINE i32x4 widen_u8_to_i32(u8x16 v) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_cvtepu8_epi32(lane_to_front<Q>(v));
#else
    const __m128i z = _mm_setzero_si128();
    const __m128i w = Q < 2 ? _mm_unpacklo_epi8(v, z) : _mm_unpackhi_epi8(v, z);
    return Q % 2 == 0 ? _mm_unpacklo_epi16(w, z) : _mm_unpackhi_epi16(w, z);
#endif
}
template <int Q>
IP_INLINE i32x4 widen_i8_to_i32(i8x16 v) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_cvtepi8_epi32(lane_to_front<Q>(v));
#else
    const __m128i w = Q < 2 ? _mm_unpacklo_epi8(v, v) : _mm_unpackhi_epi8(v, v);
    return _mm_srai_epi32(Q % 2 == 0 ? _mm_unpacklo_epi16(w, w) : _mm_unpackhi_epi16(w, w), 24);
#endif
}
template <int Q>
IP_INLINE f32x4 widen_u8_to_f32(u8x16 v) { return _mm_cvtepi32_ps(widen_u8_to_i32<Q>(v)); }

IP_INLINE void widen_u8_to_f32(u8x16 v, f32x4 out[4]) {
    out[0] = widen_u8_to_f32<0>(v);
    out[1] = widen_u8_to_f32<1>(v);
    out[2] = widen_u8_to_f32<2>(v);
    out[3] = widen_u8_to_f32<3>(v);
}

// Four bytes from memory as 32-bit lanes.
IP_INLINE i32x4 load4_u8_to_i32(const void* p) { return widen_u8_to_i32<0>(load4(p)); }

// Sixteen bytes from memory as four float vectors: SSE4.1 widens straight from memory.
IP_INLINE void load16_u8_to_f32(const Ipp8u* p, f32x4 out[4]) {
#if IP_ISA >= IP_ISA_SSE41
    out[0] = _mm_cvtepi32_ps(load4_u8_to_i32(p));
    out[1] = _mm_cvtepi32_ps(load4_u8_to_i32(p + 4));
    out[2] = _mm_cvtepi32_ps(load4_u8_to_i32(p + 8));
    out[3] = _mm_cvtepi32_ps(load4_u8_to_i32(p + 12));
#else
    widen_u8_to_f32(load16(p), out);
#endif
}

// ---- Narrowing. pack_* saturate to the narrower type; low_bytes_* keep the low byte of each
// lane, as a byte store of an int would.

IP_INLINE i16x8 pack_i32_to_i16(i32x4 a, i32x4 b) { return _mm_packs_epi32(a, b); }
IP_INLINE u16x8 pack_i32_to_u16(i32x4 a, i32x4 b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_packus_epi32(a, b);
#else
    // Negatives to 0 first, so that the bias below cannot wrap; then a signed pack of v - 32768.
    const __m128i z = _mm_setzero_si128(), bias = _mm_set1_epi32(32768);
    a = _mm_sub_epi32(_mm_andnot_si128(_mm_cmpgt_epi32(z, a), a), bias);
    b = _mm_sub_epi32(_mm_andnot_si128(_mm_cmpgt_epi32(z, b), b), bias);
    return _mm_xor_si128(_mm_packs_epi32(a, b), _mm_set1_epi16(short(0x8000)));
#endif
}
IP_INLINE u8x16 pack_i16_to_u8(i16x8 a, i16x8 b) { return _mm_packus_epi16(a, b); }
IP_INLINE i8x16 pack_i16_to_i8(i16x8 a, i16x8 b) { return _mm_packs_epi16(a, b); }
IP_INLINE u8x16 pack_i32_to_u8(i32x4 a, i32x4 b, i32x4 c, i32x4 d) {
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}
IP_INLINE u8x16 pack_i32_to_u8(const i32x4 v[4]) { return pack_i32_to_u8(v[0], v[1], v[2], v[3]); }

IP_INLINE u8x16 low_bytes_i16(i16x8 a, i16x8 b) {
    const __m128i m = _mm_set1_epi16(0xFF);
    return _mm_packus_epi16(_mm_and_si128(a, m), _mm_and_si128(b, m));
}
IP_INLINE u8x16 low_bytes_i32(i32x4 a, i32x4 b, i32x4 c, i32x4 d) {
    const __m128i m = _mm_set1_epi32(0xFF);
    return pack_i32_to_u8(_mm_and_si128(a, m), _mm_and_si128(b, m), _mm_and_si128(c, m), _mm_and_si128(d, m));
}
IP_INLINE u8x16 low_bytes_i32(const i32x4 v[4]) { return low_bytes_i32(v[0], v[1], v[2], v[3]); }

// ---- Minimum, maximum, absolute values.

IP_INLINE u8x16 min_u8(u8x16 a, u8x16 b) { return _mm_min_epu8(a, b); }
IP_INLINE u8x16 max_u8(u8x16 a, u8x16 b) { return _mm_max_epu8(a, b); }
IP_INLINE i16x8 min_i16(i16x8 a, i16x8 b) { return _mm_min_epi16(a, b); }
IP_INLINE i16x8 max_i16(i16x8 a, i16x8 b) { return _mm_max_epi16(a, b); }

IP_INLINE i8x16 min_i8(i8x16 a, i8x16 b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_min_epi8(a, b);
#else
    return select(_mm_cmpgt_epi8(a, b), b, a);
#endif
}
IP_INLINE i8x16 max_i8(i8x16 a, i8x16 b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_max_epi8(a, b);
#else
    return select(_mm_cmpgt_epi8(a, b), a, b);
#endif
}
// a - (a -sat b) is min(a, b); (a -sat b) + b is max(a, b).
IP_INLINE u16x8 min_u16(u16x8 a, u16x8 b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_min_epu16(a, b);
#else
    return _mm_sub_epi16(a, _mm_subs_epu16(a, b));
#endif
}
IP_INLINE u16x8 max_u16(u16x8 a, u16x8 b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_max_epu16(a, b);
#else
    return _mm_add_epi16(_mm_subs_epu16(a, b), b);
#endif
}
IP_INLINE i32x4 min_i32(i32x4 a, i32x4 b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_min_epi32(a, b);
#else
    return select(_mm_cmpgt_epi32(a, b), b, a);
#endif
}
IP_INLINE i32x4 max_i32(i32x4 a, i32x4 b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_max_epi32(a, b);
#else
    return select(_mm_cmpgt_epi32(a, b), a, b);
#endif
}
// Unsigned order is signed order with the sign bits flipped.
IP_INLINE u32x4 min_u32(u32x4 a, u32x4 b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_min_epu32(a, b);
#else
    const __m128i s = _mm_set1_epi32(int(0x80000000u));
    return select(_mm_cmpgt_epi32(_mm_xor_si128(a, s), _mm_xor_si128(b, s)), b, a);
#endif
}
IP_INLINE u32x4 max_u32(u32x4 a, u32x4 b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_max_epu32(a, b);
#else
    const __m128i s = _mm_set1_epi32(int(0x80000000u));
    return select(_mm_cmpgt_epi32(_mm_xor_si128(a, s), _mm_xor_si128(b, s)), a, b);
#endif
}

// |v|, the most negative value unchanged (as its own unsigned magnitude).
IP_INLINE i8x16 abs_i8(i8x16 v) {
#if IP_ISA >= IP_ISA_SSSE3
    return _mm_abs_epi8(v);
#else
    return _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v));
#endif
}
IP_INLINE i16x8 abs_i16(i16x8 v) {
#if IP_ISA >= IP_ISA_SSSE3
    return _mm_abs_epi16(v);
#else
    const __m128i s = _mm_srai_epi16(v, 15);
    return _mm_sub_epi16(_mm_xor_si128(v, s), s);
#endif
}
IP_INLINE i32x4 abs_i32(i32x4 v) {
#if IP_ISA >= IP_ISA_SSSE3
    return _mm_abs_epi32(v);
#else
    const __m128i s = _mm_srai_epi32(v, 31);
    return _mm_sub_epi32(_mm_xor_si128(v, s), s);
#endif
}

IP_INLINE u8x16 abs_diff_u8(u8x16 a, u8x16 b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }
IP_INLINE u16x8 abs_diff_u16(u16x8 a, u16x8 b) { return _mm_or_si128(_mm_subs_epu16(a, b), _mm_subs_epu16(b, a)); }

// ---- Multiplication.

// mul255 on 16-bit lanes holding 8-bit values: (p + (p >> 8) + 1) >> 8 equals
// ((p + 1) x 257) >> 16 for every p in 0 .. 255 x 255, one add and one high multiply.
IP_INLINE u16x8 mul255_u16(u16x8 x, u16x8 y) {
    const __m128i p = _mm_mullo_epi16(x, y);
    return _mm_mulhi_epu16(_mm_add_epi16(p, _mm_set1_epi16(1)), _mm_set1_epi16(257));
}

// Lanes 2k and 2k + 1 multiplied pairwise and summed into 32-bit lane k.
IP_INLINE i32x4 madd_i16(i16x8 a, i16x8 b) { return _mm_madd_epi16(a, b); }

// Unsigned bytes of a times signed bytes of b, pairs summed into 16-bit lanes with saturation.
IP_INLINE i16x8 madd_u8_i8(u8x16 a, i8x16 b) {
#if IP_ISA >= IP_ISA_SSSE3
    return _mm_maddubs_epi16(a, b);
#else
    // Each product fits 16 bits; only the sum of a pair can saturate.
    const __m128i lo = _mm_set1_epi16(0xFF);
    const __m128i even = _mm_mullo_epi16(_mm_and_si128(a, lo), _mm_srai_epi16(_mm_slli_epi16(b, 8), 8));
    const __m128i odd = _mm_mullo_epi16(_mm_srli_epi16(a, 8), _mm_srai_epi16(b, 8));
    return _mm_adds_epi16(even, odd);
#endif
}

// The low 32 bits of each 32-bit product.
IP_INLINE i32x4 mullo_i32(i32x4 a, i32x4 b) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_mullo_epi32(a, b);
#else
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
#endif
}

// a x b + c, rounded twice: the product, then the sum (never fused).
IP_INLINE f32x4 mul_add(f32x4 a, f32x4 b, f32x4 c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }

// ---- Float to integer. round_to_i32 rounds by MXCSR, which rounding.h makes nearest-even;
// every form gives 0x80000000 for NaN and values out of range.

IP_INLINE i32x4 round_to_i32(f32x4 v) { return _mm_cvtps_epi32(v); }
IP_INLINE i32x4 trunc_to_i32(f32x4 v) { return _mm_cvttps_epi32(v); }
IP_INLINE i32x4 floor_to_i32(f32x4 v) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_cvttps_epi32(_mm_floor_ps(v));
#else
    // Truncation rounds negative fractions up: one less where v lies below it. The step is taken
    // in float so that values below -2^31 stay at 0x80000000 instead of wrapping.
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    return _mm_cvttps_epi32(_mm_sub_ps(t, _mm_and_ps(_mm_cmplt_ps(v, t), _mm_set1_ps(1.0f))));
#endif
}

// ---- Across lanes.

// Byte k of the result is byte N + k of the 32 bytes lo:hi (lo first, as in memory).
template <int N>
IP_INLINE __m128i bytes_at(__m128i lo, __m128i hi) {
    static_assert(N > 0 && N < 16, "offset inside the first vector");
#if IP_ISA >= IP_ISA_SSSE3
    return _mm_alignr_epi8(hi, lo, N);
#else
    return _mm_or_si128(_mm_srli_si128(lo, N), _mm_slli_si128(hi, 16 - N));
#endif
}

#if IP_ISA >= IP_ISA_SSSE3
// Byte k of the result is byte m[k] of v, or 0 where m[k] is negative. No SSE2 form: each SSE2
// kernel spells out its own fixed pattern instead.
IP_INLINE __m128i shuffle_bytes(__m128i v, __m128i m) { return _mm_shuffle_epi8(v, m); }
#endif

// Sums of the four lanes. The float sum is (v0 + v1) + (v2 + v3) in every build, so the result
// does not depend on the build's instructions.
IP_INLINE Ipp32s sum_i32(i32x4 v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    return _mm_cvtsi128_si32(_mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1)));
}
IP_INLINE Ipp32f sum_f32(f32x4 v) {
#if IP_ISA >= IP_ISA_SSE3
    v = _mm_hadd_ps(v, v);
    return _mm_cvtss_f32(_mm_hadd_ps(v, v));
#else
    v = _mm_add_ps(v, _mm_shuffle_ps(v, v, 0xB1));
    return _mm_cvtss_f32(_mm_add_ss(v, _mm_movehl_ps(v, v)));
#endif
}

#endif // IP_ISA >= IP_ISA_SSE2

} // namespace
} // namespace IP_NS

#endif
