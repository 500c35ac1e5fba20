// Float and 16-bit members on rows that are not aligned to their sample size: an odd first
// address and a step of row bytes + 2 must give the same bytes as the aligned layout (and, under
// UBSan, no misaligned typed access).
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "primitives/kit.h"

namespace {

using iptest::GuardedImage;

// a: the source (or, in place, the second operand; unused by the constant forms), d: the
// destination or the in-place image.
using Call = std::function<IppStatus(const void* a, int aStep, void* d, int dStep, IppiSize roi)>;

struct Member {
    std::string name;
    int channels;         // samples per pixel of both images
    int aSample, dSample; // bytes per sample
    Call call;
};

template <class T>
struct Fixed {
    using type = T;
};

// (src, srcStep, dst, dstStep, roi, extra...) with the extra arguments fixed.
template <class S, class D, class... X>
Member imageMember(const char* name, int channels, IppStatus (*f)(const S*, int, D*, int, IppiSize, X...),
                   typename Fixed<X>::type... extra) {
    return {name, channels, int(sizeof(S)), int(sizeof(D)), [=](const void* a, int as, void* d, int ds, IppiSize r) {
                return f(static_cast<const S*>(a), as, static_cast<D*>(d), ds, r, extra...);
            }};
}

// (value, srcDst, srcDstStep, roi).
template <class V, class D>
Member constantMember(const char* name, int channels, IppStatus (*f)(V, D*, int, IppiSize),
                      typename Fixed<V>::type value) {
    return {name, channels, int(sizeof(D)), int(sizeof(D)),
            [=](const void*, int, void* d, int ds, IppiSize r) { return f(value, static_cast<D*>(d), ds, r); }};
}

const Ipp32f kThree[3] = {1.5f, -0.25f, 3.0f};

// The members of one build, called through its own entry points.
std::vector<Member> members(int b) {
    return {
        imageMember("Add_32f_C1IR", 1, ippiAdd_32f_C1IR_arraddr[b]),
        imageMember("Add_32f_C3IR", 3, ippiAdd_32f_C3IR_arraddr[b]),
        constantMember("MulC_32f_C1IR", 1, ippiMulC_32f_C1IR_arraddr[b], 0.75f),
        constantMember("MulC_32f_C3IR", 3, ippiMulC_32f_C3IR_arraddr[b], kThree),
        constantMember("DivC_32f_C1IR", 1, ippiDivC_32f_C1IR_arraddr[b], 3.0f),
        constantMember("DivC_32f_C3IR", 3, ippiDivC_32f_C3IR_arraddr[b], kThree),
        imageMember("Convert_8u32f_C1R", 1, ippiConvert_8u32f_C1R_arraddr[b]),
        imageMember("Convert_8u32f_C3R", 3, ippiConvert_8u32f_C3R_arraddr[b]),
        imageMember("Convert_32f8u_C1R zero", 1, ippiConvert_32f8u_C1R_arraddr[b], ippRndZero),
        imageMember("Convert_32f8u_C1R near", 1, ippiConvert_32f8u_C1R_arraddr[b], ippRndNear),
        // A mode outside the enumeration is passed as it is, never held in an enum variable.
        {"Convert_32f8u_C3R up", 3, 4, 1,
         [b](const void* a, int as, void* d, int ds, IppiSize r) {
             return ippiConvert_32f8u_C3R_arraddr[b](static_cast<const Ipp32f*>(a), as, static_cast<Ipp8u*>(d), ds, r,
                                                     IppRoundMode(2));
         }},
        imageMember("Scale_16u8u_C1R fast", 1, ippiScale_16u8u_C1R_arraddr[b], ippAlgHintFast),
        imageMember("Scale_16u8u_C3R accurate", 3, ippiScale_16u8u_C3R_arraddr[b], ippAlgHintAccurate),
        imageMember("Scale_16u8u_C4R accurate", 4, ippiScale_16u8u_C4R_arraddr[b], ippAlgHintAccurate),
        imageMember("Scale_32f8u_C1R", 1, ippiScale_32f8u_C1R_arraddr[b], -3.0f, 97.0f),
        imageMember("Scale_32f8u_C3R", 3, ippiScale_32f8u_C3R_arraddr[b], 0.0f, 255.0f),
        imageMember("Scale_32f8u_AC4R", 4, ippiScale_32f8u_AC4R_arraddr[b], -3.0f, 97.0f),
        imageMember("Scale_8u32f_C1R", 1, ippiScale_8u32f_C1R_arraddr[b], -1.0f, 2.0f),
        imageMember("Scale_8u32f_C3R", 3, ippiScale_8u32f_C3R_arraddr[b], -1.0f, 2.0f),
        imageMember("Scale_8u32f_AC4R", 4, ippiScale_8u32f_AC4R_arraddr[b], -1.0f, 2.0f),
    };
}

// Samples of the given size written byte by byte: floats around the 8-bit range (halves
// included, where rounding decides), any 16-bit or 8-bit value otherwise.
void fill(GuardedImage& img, int sampleBytes, std::mt19937& rng) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.widthBytes(); x += sampleBytes) {
            uint8_t* p = img.row(y) + x;
            if (sampleBytes == 4) {
                const float v = rng() % 4 ? float(int(rng() % 640) - 60) * 0.5f : float(rng() % 100000) * 0.0031f;
                std::memcpy(p, &v, 4);
            } else {
                const uint16_t v = uint16_t(rng());
                std::memcpy(p, &v, size_t(sampleBytes));
            }
        }
}

void copyRows(GuardedImage& from, GuardedImage& to) {
    for (int y = 0; y < from.height(); ++y) std::memcpy(to.row(y), from.row(y), size_t(from.widthBytes()));
}

class ArithUnalignedStep : public iptest::BuildTest {};

TEST_P(ArithUnalignedStep, SameBytesAsAlignedRows) {
    std::mt19937 rng(61);
    const int height = 3;
    // Short rows that stay scalar, rows with a vector tail, and rows of several vectors.
    for (int width : {1, 3, 6, 21}) {
        for (const Member& m : members(build().index)) {
            SCOPED_TRACE(m.name + " width " + std::to_string(width));
            const int aRow = width * m.channels * m.aSample, dRow = width * m.channels * m.dSample;
            // Aligned: starts and steps a multiple of the sample size, the steps padded so that rows
            // are never merged into one.
            GuardedImage a(aRow, height, 16, 0xA5, 64), d(dRow, height, 16, 0xA5, 64);
            // Unaligned: an odd start and a step of row bytes + 2.
            GuardedImage ua(aRow, height, 2, 0xA5, 67), ud(dRow, height, 2, 0xA5, 67);
            fill(a, m.aSample, rng);
            fill(d, m.dSample, rng);
            copyRows(a, ua);
            copyRows(d, ud);
            ASSERT_EQ(ippStsNoErr, m.call(a.data(), a.step(), d.data(), d.step(), {width, height}));
            ASSERT_EQ(ippStsNoErr, m.call(ua.data(), ua.step(), ud.data(), ud.step(), {width, height}));
            EXPECT_TRUE(iptest::sameBytes(d.data(), d.step(), ud.data(), ud.step(), dRow, height));
            EXPECT_TRUE(ua.intact());
            EXPECT_TRUE(ud.intact());
        }
    }
}

IP_INSTANTIATE_BUILDS(AllBuilds, ArithUnalignedStep);

} // namespace
