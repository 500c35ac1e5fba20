// The colour family across builds: interleaved conversions, packed 4:2:2 and planar 4:2:0
// YUV, and the colour twist.
#include <string>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "primitives/color/color_reference.h"

namespace {

using namespace ipfuzz;

// Builds differential cases for the colour conversion primitives, and each entry point here runs
// one case. An entry sizes its images from the input and may spoil the region with roiArg or,
// through nullIndex, swap one pointer argument for null. It then hands run and reference lambdas
// to differential, which runs every runnable build on copies of the same images. nullIndex picks a
// slot in 1 of 16 calls and returns -1, meaning no null argument, otherwise. The lambdas capture
// the sizes, the null slot and the region by value, so every build sees the same arguments.
int nullIndex(Input& in, int count) { return in.oneIn(16) ? in.range(0, count - 1) : -1; }

using ConvFn = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);

void convert(Input& in) {
    // One row per primitive. fn is an array of entry points indexed by build (ip.index), srcCh and
    // dstCh are bytes per pixel, and ref converts one pixel from source bytes to destination
    // bytes.
    static const struct {
        const char* name;
        const ConvFn* fn;
        int srcCh, dstCh;
        void (*ref)(const uint8_t*, uint8_t*);
    } members[] = {
        {"RGBToYUV_8u_C3R", ippiRGBToYUV_8u_C3R_arraddr, 3, 3, colorref::rgbToYuv},
        {"RGBToYUV_8u_AC4R", ippiRGBToYUV_8u_AC4R_arraddr, 4, 4, colorref::rgbToYuv},
        {"YUVToRGB_8u_C3R", ippiYUVToRGB_8u_C3R_arraddr, 3, 3, colorref::yuvToRgb},
        {"YUVToRGB_8u_AC4R", ippiYUVToRGB_8u_AC4R_arraddr, 4, 4, colorref::yuvToRgb},
        {"RGBToGray_8u_C3C1R", ippiRGBToGray_8u_C3C1R_arraddr, 3, 1, colorref::rgbToGray},
        {"RGBToGray_8u_AC4C1R", ippiRGBToGray_8u_AC4C1R_arraddr, 4, 1, colorref::rgbToGray},
        {"RGBToHLS_8u_C3R", ippiRGBToHLS_8u_C3R_arraddr, 3, 3, colorref::rgbToHls},
        {"RGBToHLS_8u_AC4R", ippiRGBToHLS_8u_AC4R_arraddr, 4, 4, colorref::rgbToHls},
        {"HLSToRGB_8u_C3R", ippiHLSToRGB_8u_C3R_arraddr, 3, 3, colorref::hlsToRgb},
        {"HLSToRGB_8u_AC4R", ippiHLSToRGB_8u_AC4R_arraddr, 4, 4, colorref::hlsToRgb},
        {"RGBToHSV_8u_C3R", ippiRGBToHSV_8u_C3R_arraddr, 3, 3, colorref::rgbToHsv},
        {"RGBToHSV_8u_AC4R", ippiRGBToHSV_8u_AC4R_arraddr, 4, 4, colorref::rgbToHsv},
        {"HSVToRGB_8u_C3R", ippiHSVToRGB_8u_C3R_arraddr, 3, 3, colorref::hsvToRgb},
        {"HSVToRGB_8u_AC4R", ippiHSVToRGB_8u_AC4R_arraddr, 4, 4, colorref::hsvToRgb},
        {"RGBToLUV_8u_C3R", ippiRGBToLUV_8u_C3R_arraddr, 3, 3, colorref::rgbToLuv},
        {"RGBToLUV_8u_AC4R", ippiRGBToLUV_8u_AC4R_arraddr, 4, 4, colorref::rgbToLuv},
        {"LUVToRGB_8u_C3R", ippiLUVToRGB_8u_C3R_arraddr, 3, 3, colorref::luvToRgb},
        {"LUVToRGB_8u_AC4R", ippiLUVToRGB_8u_AC4R_arraddr, 4, 4, colorref::luvToRgb},
    };
    // One input byte, taken modulo the 18 rows, chooses the primitive.
    const auto& m = members[in.byte() % (sizeof members / sizeof members[0])];
    const int w = dimension(in), h = dimension(in);
    Case c;
    c.name = m.name;
    // Widths are in bytes, so a w-pixel AC4 row takes 4w bytes. Only the destination is an output
    // image, and differential lets writes land only in its region.
    c.images.push_back(image(in, w * m.srcCh, h, 1, false));
    c.images.push_back(image(in, w * m.dstCh, h, 1, true));
    // Greys and primaries are the edge cases of hue and saturation.
    if (in.oneIn(4))
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = c.images[0].row(y) + x * m.srcCh;
                const uint8_t v = p[0];
                // Channels 1 and 2 each become a copy of channel 0, 0 or 255, chosen by their own
                // low bits. For example {100, 7, 6} becomes {100, 100, 0}, and {100, 5, 9} becomes
                // the grey {100, 100, 100}.
                p[1] = p[1] & 1 ? v : p[1] & 2 ? 0 : 255;
                p[2] = p[2] & 1 ? v : p[2] & 2 ? 0 : 255;
            }
    // The region may be spoiled, but the reference still loops over w by h, because differential
    // only consults it when the first build returns a non-negative status.
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 2);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        return m.fn[ip.index](orNull(nul == 0, im[0].data()), im[0].stepArg(), orNull(nul == 1, im[1].data()),
                              im[1].stepArg(), roi);
    };
    // The reference writes each converted pixel into a copy of the initial images. Any byte it
    // does not write keeps its initial value and must come out unchanged from the build.
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) m.ref(init[0].row(y) + x * m.srcCh, exp[1].row(y) + x * m.dstCh);
    };
    differential(c);
}

void yuv422(Input& in) {
    const int w = dimension(in), h = dimension(in);
    Case c;
    c.name = "YUV422ToRGB_8u_C2C3R";
    // Packed 4:2:2 takes two bytes per pixel and the RGB output three.
    c.images.push_back(image(in, 2 * w, h, 1, false));
    c.images.push_back(image(in, 3 * w, h, 1, true));
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 2);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        return ip.ippiYUV422ToRGB_8u_C2C3R(orNull(nul == 0, im[0].data()), im[0].stepArg(),
                                           orNull(nul == 1, im[1].data()), im[1].stepArg(), roi);
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        // Each row is converted on its own, with w pixels, by the reference row routine.
        for (int y = 0; y < h; ++y) colorref::yuv422Row(init[0].row(y), exp[1].row(y), w);
    };
    differential(c);
}

// Tight planes, each in a buffer of its own: Y, U, V, then the destination, as single rows.
void yuv420(Input& in) {
    // The chroma sizes round down, so w = 5 gives planes two samples wide.
    const int w = dimension(in), h = dimension(in), w2 = w / 2, h2 = h / 2;
    Case c;
    c.name = "YUV420ToRGB_8u_P3C3 " + std::to_string(w) + "x" + std::to_string(h);
    // Every buffer has a single row, so the planes are packed tightly with no step between rows.
    c.images.push_back(image(in, w * h, 1, 1, false));
    c.images.push_back(image(in, w2 * h2, 1, 1, false));
    c.images.push_back(image(in, w2 * h2, 1, 1, false));
    c.images.push_back(image(in, 3 * w * h, 1, 1, true));
    const IppiSize roi = roiArg(in, w, h);
    // Slots 0 to 2 null one plane, slot 3 nulls the plane array itself and slot 4 nulls the
    // destination.
    const int nul = nullIndex(in, 5);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        const Ipp8u* planes[3] = {orNull(nul == 0, im[0].data()), orNull(nul == 1, im[1].data()),
                                  orNull(nul == 2, im[2].data())};
        return ip.ippiYUV420ToRGB_8u_P3C3(nul == 3 ? nullptr : planes, orNull(nul == 4, im[3].data()), roi);
    };
    // An odd last column or row stays unwritten (with a warning status).
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        // Only the even part is expected to be written. With w = 5 and h = 3, x runs 0..3 and y
        // runs 0..1, and pixel (3, 1) uses chroma index 0 * 2 + 1 = 1.
        for (int y = 0; y < 2 * h2; ++y)
            for (int x = 0; x < 2 * w2; ++x) {
                const size_t ci = size_t(y / 2) * w2 + x / 2;
                colorref::yuvToRgb(init[0].data()[size_t(y) * w + x], init[1].data()[ci], init[2].data()[ci],
                                   exp[3].data() + 3 * (size_t(y) * w + x));
            }
    };
    differential(c);
}

void twist(Input& in) {
    // k selects one of four variants: odd k uses four-byte pixels and k of 2 or more works in
    // place. For example, k = 3 gives ColorTwist32f_8u_AC4IR.
    const int k = in.byte() % 4, pixel = k % 2 ? 4 : 3;
    const bool inPlace = k >= 2;
    static const char* const names[] = {"ColorTwist32f_8u_C3R", "ColorTwist32f_8u_AC4R", "ColorTwist32f_8u_C3IR",
                                        "ColorTwist32f_8u_AC4IR"};
    const int w = dimension(in), h = dimension(in);
    Case c;
    c.name = names[k];
    // In place, the single image is the output and is both read and written.
    c.images.push_back(image(in, w * pixel, h, 1, inPlace));
    if (!inPlace) c.images.push_back(image(in, w * pixel, h, 1, true));
    float t[3][4];
    for (auto& r : t)
        for (float& v : r) v = in.oneIn(2) ? in.f32() : float(in.range(-512, 512)) * (1.0f / 256.0f);
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 3);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        // Slot 2 passes a null matrix instead of the coefficients.
        const Ipp32f(*m)[4] = nul == 2 ? nullptr : t;
        Ipp8u* s = orNull(nul == 0, im[0].data());
        if (inPlace)
            return k == 2 ? ip.ippiColorTwist32f_8u_C3IR(s, im[0].stepArg(), roi, m)
                          : ip.ippiColorTwist32f_8u_AC4IR(s, im[0].stepArg(), roi, m);
        Ipp8u* d = orNull(nul == 1, im[1].data());
        return k == 0 ? ip.ippiColorTwist32f_8u_C3R(s, im[0].stepArg(), d, im[1].stepArg(), roi, m)
                      : ip.ippiColorTwist32f_8u_AC4R(s, im[0].stepArg(), d, im[1].stepArg(), roi, m);
    };
    // exp.back() is the source itself in place and the separate destination otherwise, while
    // init[0] always holds the untouched source.
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) colorref::colorTwist(t, init[0].row(y) + x * pixel, exp.back().row(y) + x * pixel);
    };
    differential(c);
}

} // namespace

IP_FUZZ_TARGET(convert, yuv422, yuv420, twist)
