// RGB <-> CIE L*u*v* (D65 white), each component mapped onto 0 .. 255.
#include "primitives/color/color_kernel.h"

namespace IP_NS {
namespace {

// L from the lightness tables: below Y = 31.5 the quarter-step table keeps the dark end smooth.
IP_INLINE int luv_lightness(const IpLuvLightness* t, int i, int j) { return i < 32 ? (t->t4[j] + 2) >> 2 : t->t1[i]; }

// clamp(trunc(x)) to 0 .. 255 without converting values that do not fit an int.
IP_INLINE Ipp8u clamp_trunc(float x) { return x >= 255.0f ? 255 : x > 0.0f ? Ipp8u(int(x)) : 0; }
IP_INLINE Ipp8u clamp_trunc(double x) { return x >= 255.0 ? 255 : x > 0.0 ? Ipp8u(int(x)) : 0; }

// Forward conversion: the sRGB weights give XYZ, L comes from the lightness tables, then u' and v'
// are scaled and offset to bytes. pixel() handles one pixel and block() sixteen with the same
// arithmetic.
struct RgbToLuv {
    // Fetched once per functor; both pixel() and block() index these lightness tables.
    const IpLuvLightness* t = ip_color_luv_lightness();
    IP_INLINE void pixel(const Ipp8u* s, Ipp8u* d) const {
        float R = s[0], G = s[1], B = s[2];
        // X and Z are normalised to 0 .. 1, while Yf stays on the 0 .. 255 scale so it can index
        // the tables. Its weights sum to 1, so R = G = B = 255 gives Yf = 255.
        float X = (0.412453f * R + 0.35758f * G + 0.180423f * B) / 255.0f;
        float Yf = 0.212671f * R + 0.71516f * G + 0.072169f * B;
        float Z = (0.019334f * R + 0.119193f * G + 0.950227f * B) / 255.0f;
        // i rounds Yf to the whole-step index and j rounds it to the quarter-step index used below
        // 32; for Yf = 10.3, i = 10 and j = 41.
        int i = int(Yf + 0.5f);
        int j = int(4.0f * Yf + 0.5f);
        int L = luv_lightness(t, i, j);
        // u' and v' need the normalised y, not the byte-scale Yf.
        float y = Yf / 255.0f;
        float up = 0.0f, vp = 0.0f;
        // u' and v' stay 0 when the chosen index is 0, which covers black, where X + 15y + 3Z is
        // 0. Below 32 the test uses j, so Yf = 0.1 (j = 0) gets zero chroma but Yf = 0.2 (j = 1)
        // does not.
        if ((i < 32 ? j : i) != 0) {
            up = 4.0f * X / (X + 15.0f * y + 3.0f * Z);
            vp = 9.0f * y / (X + 15.0f * y + 3.0f * Z);
        }
        float fl = float(L);
        d[0] = Ipp8u(L);
        // Inverts LuvToRgb's u = U * 354 / 255 - 134. With L* = fl * 100 / 255, 13 * L* * 255 /
        // 354 = 3.6723 * fl, and 134 * 255 / 354 plus 0.5 for rounding is 97.025. For white, u' is
        // about 0.19784, so U = 97.
        d[1] = Ipp8u(int(3.6723163f * fl * (up - 0.197839f) + 97.02543f));
        // Same construction with range 262 and offset 140; white gives v' of about 0.46834 and V =
        // 136.
        d[2] = Ipp8u(int(fl * 4.961832f * (vp - 0.468342f) + 136.75955f));
    }
#if IP_ISA >= IP_ISA_SSE2
    // Sixteen pixels at once: the float maths runs on four vectors of four lanes, and the table
    // look-ups drop to scalar code in between.
    IP_INLINE Planes block(const Planes& p) const {
        __m128 R[4], G[4], B[4];
        widen_u8_to_f32(p.c0, R);
        widen_u8_to_f32(p.c1, G);
        widen_u8_to_f32(p.c2, B);
        const __m128 c255 = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
        __m128 X[4], Y[4], Z[4];
        alignas(16) Ipp32s is[16], js[16];
        for (int q = 0; q < 4; ++q) {
            X[q] = _mm_div_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.412453f), R[q]),
                                                    _mm_mul_ps(_mm_set1_ps(0.35758f), G[q])),
                                         _mm_mul_ps(_mm_set1_ps(0.180423f), B[q])),
                              c255);
            Y[q] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.212671f), R[q]),
                                         _mm_mul_ps(_mm_set1_ps(0.71516f), G[q])),
                              _mm_mul_ps(_mm_set1_ps(0.072169f), B[q]));
            Z[q] = _mm_div_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.019334f), R[q]),
                                                    _mm_mul_ps(_mm_set1_ps(0.119193f), G[q])),
                                         _mm_mul_ps(_mm_set1_ps(0.950227f), B[q])),
                              c255);
            // Adding 0.5 before the truncating conversion reproduces int(Yf + 0.5) of pixel(). is
            // and js are kept in aligned arrays for the per-pixel look-ups.
            _mm_store_si128(reinterpret_cast<__m128i*>(is + 4 * q), _mm_cvttps_epi32(_mm_add_ps(Y[q], half)));
            _mm_store_si128(reinterpret_cast<__m128i*>(js + 4 * q),
                            _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(4.0f), Y[q]), half)));
        }
        // Table look-ups one pixel at a time; a zero index marks the pixels whose u', v' are 0.
        alignas(16) Ipp32s ls[16], nz[16];
        for (int k = 0; k < 16; ++k) {
            int i = is[k], j = js[k];
            ls[k] = luv_lightness(t, i, j);
            nz[k] = (i < 32 ? j : i) != 0 ? -1 : 0;
        }
        __m128i L8[4], U8[4], V8[4];
        for (int q = 0; q < 4; ++q) {
            L8[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(ls + 4 * q));
            __m128 keep = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(nz + 4 * q)));
            __m128 y = _mm_div_ps(Y[q], c255);
            __m128 den = _mm_add_ps(_mm_add_ps(X[q], _mm_mul_ps(_mm_set1_ps(15.0f), y)),
                                    _mm_mul_ps(_mm_set1_ps(3.0f), Z[q]));
            // Masked-off lanes divide by 1 instead of a possibly zero denominator, and the AND
            // below forces their u' and v' to 0, as pixel() does.
            den = select(keep, den, _mm_set1_ps(1.0f));
            __m128 up = _mm_and_ps(keep, _mm_div_ps(_mm_mul_ps(_mm_set1_ps(4.0f), X[q]), den));
            __m128 vp = _mm_and_ps(keep, _mm_div_ps(_mm_mul_ps(_mm_set1_ps(9.0f), y), den));
            __m128 fl = _mm_cvtepi32_ps(L8[q]);
            U8[q] = _mm_cvttps_epi32(_mm_add_ps(
                _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(3.6723163f), fl), _mm_sub_ps(up, _mm_set1_ps(0.197839f))),
                _mm_set1_ps(97.02543f)));
            V8[q] = _mm_cvttps_epi32(_mm_add_ps(
                _mm_mul_ps(_mm_mul_ps(fl, _mm_set1_ps(4.961832f)), _mm_sub_ps(vp, _mm_set1_ps(0.468342f))),
                _mm_set1_ps(136.75955f)));
        }
        // L is packed from the table values, while U and V keep only their low bytes, like the
        // plain Ipp8u cast in pixel().
        return Planes{pack_i32_to_u8(L8), low_bytes_i32(U8), low_bytes_i32(V8)};
    }
#endif
};

// Inverse conversion: bytes become L*, u and v, then u', v', Y, X and Z, then RGB through an
// XYZ-to-RGB matrix. block() mirrors pixel() lane by lane, including the double-precision blue.
struct LuvToRgb {
    IP_INLINE void pixel(const Ipp8u* s, Ipp8u* d) const {
        int L = s[0], U = s[1], V = s[2];
        // l is L* on 0 .. 100, so L = 0 goes to black below, before any division by l.
        float l = float(L * 100) / 255.0f;
        if (l < 9e-5f) {
            d[0] = d[1] = d[2] = 0;
            return;
        }
        // U spans u in [-134, 220] and V spans v in [-140, 122]; RgbToLuv applies the reverse
        // mapping.
        float u = float(U * 354) / 255.0f - 134.0f;
        float v = float(V * 262) / 255.0f - 140.0f;
        float up = u / (13.0f * l) + 0.19783941f;
        float vp = v / (13.0f * l) + 0.4683422f;
        float Y;
        // 7.9996247 is where the cube branch meets the linear one, l / 903.3. Y is then put on the
        // 0 .. 255 scale, so X, Y and Z below are on that scale too. For l = 100, c = 1 and Y =
        // 255.
        if (l >= 7.9996247f) {
            float c = (16.0f + l) / 116.0f;
            Y = c * c * c * 255.0f;
        } else {
            Y = l / 903.3f * 255.0f;
        }
        // A v' within float epsilon of 0 is moved by 9e-5, so t = Y / v' stays finite.
        if (vp < 1.1920929e-7f && vp > -1.1920929e-7f) vp = vp + 9e-5f;
        float t = Y / vp;
        // X = 9 Y u' / (4 v'), and Z = Y (12 - 3u' - 20v') / (4 v') rewritten through t and X.
        float X = 2.25f * t * up;
        float Z = 3.0f * t - 5.0f * Y - X / 3.0f;
        // Adding 0.5 rounds before clamp_trunc truncates; results outside 0 .. 255 saturate.
        d[0] = clamp_trunc(0.5f - 1.53715f * Y + 3.240479f * X - 0.498535f * Z);
        d[1] = clamp_trunc(0.5f + 1.875991f * Y - 0.969256f * X + 0.041556f * Z);
        // Blue is summed in double precision, and blue2 does the same so both paths give equal
        // bytes.
        double Xd = X, Yd = Y, Zd = Z;
        d[2] = clamp_trunc(0.055648 * Xd - 0.204043 * Yd + 0.5 + 1.057311 * Zd);
    }
#if IP_ISA >= IP_ISA_SSE2
    // Vector form of clamp_trunc: clamping to [0, 255] first means the truncating conversion only
    // sees values that fit.
    IP_INLINE __m128i clamp_trunc4(__m128 x) const {
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
    }
    // Computes blue for the low two lanes, in double as pixel() does; the two int32 results land
    // in the low 64 bits.
    IP_INLINE __m128i blue2(__m128 X, __m128 Y, __m128 Z) const {
        __m128d x = _mm_cvtps_pd(X), y = _mm_cvtps_pd(Y), z = _mm_cvtps_pd(Z);
        __m128d b = _mm_add_pd(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(_mm_set1_pd(0.055648), x),
                                                     _mm_mul_pd(_mm_set1_pd(0.204043), y)),
                                          _mm_set1_pd(0.5)),
                               _mm_mul_pd(_mm_set1_pd(1.057311), z));
        return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(b, _mm_setzero_pd()), _mm_set1_pd(255.0)));
    }
    IP_INLINE Planes block(const Planes& p) const {
        __m128 L[4], U[4], V[4];
        widen_u8_to_f32(p.c0, L);
        widen_u8_to_f32(p.c1, U);
        widen_u8_to_f32(p.c2, V);
        __m128i R8[4], G8[4], B8[4];
        const __m128 c255 = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
        for (int q = 0; q < 4; ++q) {
            __m128 l = _mm_div_ps(_mm_mul_ps(L[q], _mm_set1_ps(100.0f)), c255);
            __m128 lit = _mm_cmpge_ps(l, _mm_set1_ps(9e-5f)); // black lanes divide by 13
            __m128 u = _mm_sub_ps(_mm_div_ps(_mm_mul_ps(U[q], _mm_set1_ps(354.0f)), c255), _mm_set1_ps(134.0f));
            __m128 v = _mm_sub_ps(_mm_div_ps(_mm_mul_ps(V[q], _mm_set1_ps(262.0f)), c255), _mm_set1_ps(140.0f));
            // Black lanes divide by 13 rather than by 0; their results are zeroed at the end.
            __m128 l13 = select(lit, _mm_mul_ps(_mm_set1_ps(13.0f), l), _mm_set1_ps(13.0f));
            __m128 up = _mm_add_ps(_mm_div_ps(u, l13), _mm_set1_ps(0.19783941f));
            __m128 vp = _mm_add_ps(_mm_div_ps(v, l13), _mm_set1_ps(0.4683422f));
            __m128 c = _mm_div_ps(_mm_add_ps(_mm_set1_ps(16.0f), l), _mm_set1_ps(116.0f));
            // Both branches of Y are computed for every lane, and select picks one per lane by the
            // 7.9996247 threshold.
            __m128 Y = select(_mm_cmpge_ps(l, _mm_set1_ps(7.9996247f)), _mm_mul_ps(_mm_mul_ps(c, c), c),
                              _mm_div_ps(l, _mm_set1_ps(903.3f)));
            Y = _mm_mul_ps(Y, c255);
            // Clearing the sign bit gives |v'| for the same epsilon test pixel() makes.
            __m128 absvp = _mm_and_ps(vp, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
            vp = select(_mm_cmplt_ps(absvp, _mm_set1_ps(1.1920929e-7f)), _mm_add_ps(vp, _mm_set1_ps(9e-5f)), vp);
            __m128 t = _mm_div_ps(Y, vp);
            __m128 X = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.25f), t), up);
            __m128 Z = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(3.0f), t), _mm_mul_ps(_mm_set1_ps(5.0f), Y)),
                                  _mm_div_ps(X, _mm_set1_ps(3.0f)));
            __m128 r = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(half, _mm_mul_ps(_mm_set1_ps(1.53715f), Y)),
                                             _mm_mul_ps(_mm_set1_ps(3.240479f), X)),
                                  _mm_mul_ps(_mm_set1_ps(0.498535f), Z));
            __m128 g = _mm_add_ps(_mm_sub_ps(_mm_add_ps(half, _mm_mul_ps(_mm_set1_ps(1.875991f), Y)),
                                             _mm_mul_ps(_mm_set1_ps(0.969256f), X)),
                                  _mm_mul_ps(_mm_set1_ps(0.041556f), Z));
            // movehl brings lanes 2 and 3 into the low half so a second blue2 covers them, and
            // unpacklo joins the two pairs into four lanes.
            __m128i b = _mm_unpacklo_epi64(blue2(X, Y, Z),
                                           blue2(_mm_movehl_ps(X, X), _mm_movehl_ps(Y, Y), _mm_movehl_ps(Z, Z)));
            // The mask is all ones for lit lanes, so the ANDs zero the black lanes, matching
            // pixel()'s early return.
            __m128i black = _mm_castps_si128(lit);
            R8[q] = _mm_and_si128(black, clamp_trunc4(r));
            G8[q] = _mm_and_si128(black, clamp_trunc4(g));
            B8[q] = _mm_and_si128(black, b);
        }
        return Planes{pack_i32_to_u8(R8), pack_i32_to_u8(G8), pack_i32_to_u8(B8)};
    }
#endif
};

} // namespace

// C3R uses three samples per pixel; the AC4R entry points use a four-sample stride with the same
// functor.
IP_DEFINE(ippiRGBToLUV_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<3, 3, RgbToLuv>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiRGBToLUV_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<4, 4, RgbToLuv>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiLUVToRGB_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<3, 3, LuvToRgb>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiLUVToRGB_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<4, 4, LuvToRgb>(pSrc, srcStep, pDst, dstStep, roiSize);
}

} // namespace IP_NS
