// The arith family across builds: add and subtract with scale factors, logic, constants,
// copies, set, channel swaps, mirrors, conversions and scaling.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_kit.h"
#include "primitives/arith/arith_reference.h"

namespace {

using namespace ipfuzz;

// A pointer argument to null (or -1 for none): now and then one of `count`.
int nullIndex(Input& in, int count) { return in.oneIn(16) ? in.range(0, count - 1) : -1; }

// Writes f(a[, b]) into the first `processed` bytes of every pixel of `out`.
template <class F>
void perByte(const std::vector<Image>& init, Image& out, int sources, int pixel, int processed, F f) {
    // Covers every row and byte of out, not only the ROI passed to the primitive. Within each
    // pixel only the first `processed` bytes are written: for AC4 members (pixel 4, processed 3)
    // byte x = 7 gives 7 % 4 = 3 and is skipped, so the alpha byte keeps whatever exp already
    // held.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.widthBytes; ++x)
            if (x % pixel < processed) {
                // The second operand comes from init[1]. For in-place calls that is the
                // destination's starting content, so a srcDst of 200 and a source of 30 give f(30,
                // 200), in the same order the primitive takes them. One-source callers get b = 0
                // and ignore it.
                const int a = init[0].row(y)[x], b = sources > 1 ? init[1].row(y)[x] : 0;
                out.row(y)[x] = uint8_t(f(a, b));
            }
}

// Two 8u sources (the second also the destination in place), a destination unless in place.
using Binary = IppStatus (*)(const Ipp8u*, int, const Ipp8u*, int, Ipp8u*, int, IppiSize);
using BinaryI = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);
using BinarySfs = IppStatus (*)(const Ipp8u*, int, const Ipp8u*, int, Ipp8u*, int, IppiSize, int);
using BinarySfsI = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize, int);

// Draws the width and height, then builds the image list. Index 0 is the first source. Index 1 is
// the second source, which is also the written image in place. Index 2 is the separate destination
// otherwise. The last argument to image is true only for the image the call writes. Widths are in
// bytes, so a 5-pixel C3 image is 15 bytes wide.
Case binaryImages(Input& in, const char* name, int pixel, bool inPlace, int& w, int& h) {
    w = dimension(in);
    h = dimension(in);
    Case c;
    c.name = std::string(name) + (inPlace ? " in place" : "") + " " + std::to_string(w) + "x" + std::to_string(h);
    c.images.push_back(image(in, w * pixel, h, 1, false));
    c.images.push_back(image(in, w * pixel, h, 1, inPlace));
    if (!inPlace) c.images.push_back(image(in, w * pixel, h, 1, true));
    return c;
}

void addSub(Input& in) {
    static const struct {
        const char* name;
        const BinarySfs* fn;
        const BinarySfsI* fnI;
        int pixel, processed;
        bool sub;
    } members[] = {
        {"Add_8u_C1RSfs", ippiAdd_8u_C1RSfs_arraddr, ippiAdd_8u_C1IRSfs_arraddr, 1, 1, false},
        {"Add_8u_C3RSfs", ippiAdd_8u_C3RSfs_arraddr, ippiAdd_8u_C3IRSfs_arraddr, 3, 3, false},
        {"Add_8u_AC4RSfs", ippiAdd_8u_AC4RSfs_arraddr, ippiAdd_8u_AC4IRSfs_arraddr, 4, 3, false},
        {"Sub_8u_C1RSfs", ippiSub_8u_C1RSfs_arraddr, ippiSub_8u_C1IRSfs_arraddr, 1, 1, true},
        {"Sub_8u_C3RSfs", ippiSub_8u_C3RSfs_arraddr, ippiSub_8u_C3IRSfs_arraddr, 3, 3, true},
        {"Sub_8u_AC4RSfs", ippiSub_8u_AC4RSfs_arraddr, ippiSub_8u_AC4IRSfs_arraddr, 4, 3, true},
    };
    // The table order fixes the selection: bytes 0-2 pick Add, and 3-5 pick Sub, with 1, 3 and 4
    // bytes per pixel.
    const auto& m = members[in.byte() % 6];
    const bool inPlace = in.oneIn(2);
    int w, h;
    Case c = binaryImages(in, m.name, m.pixel, inPlace, w, h);
    // One case in 8 takes any int as the scale factor, to reach extreme shifts. The rest stay
    // within -10..12, where results vary from saturation to zero.
    const int sf = in.oneIn(8) ? in.anyInt() : in.range(-10, 12);
    const IppiSize roi = roiArg(in, w, h);
    // Indexes 0 and 1 null a source, and 2 nulls the destination. Index 2 is never passed in
    // place, so there it leaves every pointer set.
    const int nul = nullIndex(in, 3);
    c.name += " sf " + std::to_string(sf);
    // ip.index picks the same member from the per-build address tables, so each build runs the
    // identical call on its own copy of the images.
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        if (inPlace)
            return m.fnI[ip.index](orNull(nul == 0, im[0].data()), im[0].stepArg(), orNull(nul == 1, im[1].data()),
                                   im[1].stepArg(), roi, sf);
        return m.fn[ip.index](orNull(nul == 0, im[0].data()), im[0].stepArg(), orNull(nul == 1, im[1].data()),
                              im[1].stepArg(), orNull(nul == 2, im[2].data()), im[2].stepArg(), roi, sf);
    };
    // Only the written image (exp.back()) gets reference values, computed from the untouched
    // initial images.
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        perByte(init, exp.back(), 2, m.pixel, m.processed, [&](int a, int b) { return arithref::addSubSfs(m.sub, a, b, sf); });
    };
    differential(c);
}

// Same shape as addSub without a scale factor: the reference is a bitwise OR or AND of the two
// initial bytes, e.g. 0x0F | 0xF0 = 0xFF.
void logic(Input& in) {
    static const struct {
        const char* name;
        const Binary* fn;
        const BinaryI* fnI;
        int pixel, processed;
        bool isOr;
    } members[] = {
        {"And_8u_C1R", ippiAnd_8u_C1R_arraddr, ippiAnd_8u_C1IR_arraddr, 1, 1, false},
        {"And_8u_C3R", ippiAnd_8u_C3R_arraddr, ippiAnd_8u_C3IR_arraddr, 3, 3, false},
        {"And_8u_AC4R", ippiAnd_8u_AC4R_arraddr, ippiAnd_8u_AC4IR_arraddr, 4, 3, false},
        {"Or_8u_C1R", ippiOr_8u_C1R_arraddr, ippiOr_8u_C1IR_arraddr, 1, 1, true},
        {"Or_8u_C3R", ippiOr_8u_C3R_arraddr, ippiOr_8u_C3IR_arraddr, 3, 3, true},
        {"Or_8u_AC4R", ippiOr_8u_AC4R_arraddr, ippiOr_8u_AC4IR_arraddr, 4, 3, true},
    };
    const auto& m = members[in.byte() % 6];
    const bool inPlace = in.oneIn(2);
    int w, h;
    Case c = binaryImages(in, m.name, m.pixel, inPlace, w, h);
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 3);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        if (inPlace)
            return m.fnI[ip.index](orNull(nul == 0, im[0].data()), im[0].stepArg(), orNull(nul == 1, im[1].data()),
                                   im[1].stepArg(), roi);
        return m.fn[ip.index](orNull(nul == 0, im[0].data()), im[0].stepArg(), orNull(nul == 1, im[1].data()),
                              im[1].stepArg(), orNull(nul == 2, im[2].data()), im[2].stepArg(), roi);
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        // For AC4 the fourth byte is left as exp holds it, matching the primitive's three
        // processed channels.
        perByte(init, exp.back(), 2, m.pixel, m.processed, [&](int a, int b) { return m.isOr ? a | b : a & b; });
    };
    differential(c);
}

void mulCScale(Input& in) {
    static const struct {
        const char* name;
        int pixel, processed;
    } members[] = {{"MulCScale_8u_C1R", 1, 1}, {"MulCScale_8u_C3R", 3, 3}, {"MulCScale_8u_C4R", 4, 4}, {"MulCScale_8u_AC4R", 4, 3}};
    // k selects both the table row and the case in the switches below, so the table order must
    // match them.
    const int k = in.byte() % 4;
    const auto& m = members[k];
    const bool inPlace = in.oneIn(2);
    const int w = dimension(in), h = dimension(in);
    Case c;
    c.name = std::string(m.name) + (inPlace ? " in place" : "");
    // In place there is a single image, which is both read and written. Otherwise index 1 is the
    // destination.
    c.images.push_back(image(in, w * m.pixel, h, 1, inPlace));
    if (!inPlace) c.images.push_back(image(in, w * m.pixel, h, 1, true));
    Ipp8u v[4];
    // Four constant bytes are always drawn, one per possible channel. C1 uses only v[0], and C3
    // uses the first three.
    for (Ipp8u& b : v) b = in.byte();
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 3);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        // The one-channel members take the constant by value, so nul == 2 leaves their pointers
        // set. Likewise nul == 1 has no effect in place, where d is never taken.
        const Ipp8u* val = orNull(nul == 2, v);
        Ipp8u* s = orNull(nul == 0, im[0].data());
        if (inPlace) {
            switch (k) {
            case 0: return ip.ippiMulCScale_8u_C1IR(v[0], s, im[0].stepArg(), roi);
            case 1: return ip.ippiMulCScale_8u_C3IR(val, s, im[0].stepArg(), roi);
            case 2: return ip.ippiMulCScale_8u_C4IR(val, s, im[0].stepArg(), roi);
            default: return ip.ippiMulCScale_8u_AC4IR(val, s, im[0].stepArg(), roi);
            }
        }
        Ipp8u* d = orNull(nul == 1, im[1].data());
        switch (k) {
        case 0: return ip.ippiMulCScale_8u_C1R(s, im[0].stepArg(), v[0], d, im[1].stepArg(), roi);
        case 1: return ip.ippiMulCScale_8u_C3R(s, im[0].stepArg(), val, d, im[1].stepArg(), roi);
        case 2: return ip.ippiMulCScale_8u_C4R(s, im[0].stepArg(), val, d, im[1].stepArg(), roi);
        default: return ip.ippiMulCScale_8u_AC4R(s, im[0].stepArg(), val, d, im[1].stepArg(), roi);
        }
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        Image& out = exp.back();
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.widthBytes; ++x)
                if (x % m.pixel < m.processed) out.row(y)[x] = arithref::mulScale(init[0].row(y)[x], v[x % m.pixel]);
    };
    differential(c);
}

void absDiffC(Input& in) {
    const int w = dimension(in), h = dimension(in);
    Case c;
    c.name = "AbsDiffC_8u_C1R";
    c.images.push_back(image(in, w, h, 1, false));
    c.images.push_back(image(in, w, h, 1, true));
    // Any int is drawn, so values outside 0..255 reach the primitive.
    const int value = in.anyInt();
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 2);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        return ip.ippiAbsDiffC_8u_C1R(orNull(nul == 0, im[0].data()), im[0].stepArg(), orNull(nul == 1, im[1].data()),
                                      im[1].stepArg(), roi, value);
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        // The reference first clamps the constant to the byte range. A value of 300 becomes 255,
        // so a pixel of 10 expects |10 - 255| = 245. A value of -4 becomes 0, so the pixel itself
        // is expected.
        const int v = value < 0 ? 0 : value > 255 ? 255 : value;
        perByte(init, exp.back(), 1, 1, 1, [&](int a, int) { return std::abs(a - v); });
    };
    differential(c);
}

// Single precision in place: the sum, product or quotient by a constant, compared across builds.
void float32(Input& in) {
    // Odd k are the three-channel members. k 0-1 add an image, 2-3 multiply by a constant, and 4-5
    // divide by one.
    const int k = in.byte() % 6, channels = k % 2 ? 3 : 1;
    static const char* const names[] = {"Add_32f_C1IR", "Add_32f_C3IR", "MulC_32f_C1IR", "MulC_32f_C3IR", "DivC_32f_C1IR", "DivC_32f_C3IR"};
    // wb is the row width in bytes: 4 bytes per float, times channels, times w. For example w = 3
    // with C3 gives 36.
    const int w = dimension(in), h = dimension(in), wb = 4 * channels * w;
    Case c;
    c.name = names[k];
    // Only the Add members have a separate source image. The others work on the destination alone,
    // so im.back() is always the written image.
    if (k < 2) {
        c.images.push_back(image(in, wb, h, 4, false));
        fillFloats(in, c.images.back(), channels * w);
    }
    c.images.push_back(image(in, wb, h, 4, true));
    fillFloats(in, c.images.back(), channels * w);
    float v[3];
    // One constant in 8 is exactly zero, which sends division by zero through the DivC members.
    for (float& f : v) f = in.oneIn(8) ? 0.0f : in.f32();
    const IppiSize roi = roiArg(in, w, h);
    // nul 0 matters only for Add, 1 always nulls the destination, and 2 matters only for the C3
    // constant-array members.
    const int nul = nullIndex(in, 3);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        Ipp32f* d = orNull(nul == 1, im.back().as<Ipp32f>());
        const int ds = im.back().stepArg();
        const Ipp32f* val = orNull(nul == 2, v);
        switch (k) {
        case 0: return ip.ippiAdd_32f_C1IR(orNull(nul == 0, im[0].as<Ipp32f>()), im[0].stepArg(), d, ds, roi);
        case 1: return ip.ippiAdd_32f_C3IR(orNull(nul == 0, im[0].as<Ipp32f>()), im[0].stepArg(), d, ds, roi);
        case 2: return ip.ippiMulC_32f_C1IR(v[0], d, ds, roi);
        case 3: return ip.ippiMulC_32f_C3IR(val, d, ds, roi);
        case 4: return ip.ippiDivC_32f_C1IR(v[0], d, ds, roi);
        default: return ip.ippiDivC_32f_C3IR(val, d, ds, roi);
        }
    };
    // No reference is set, so this family relies on the builds agreeing with each other.
    differential(c);
}

// Copies: whole pixels, one channel, channel insertion and extraction, repacking.
void copy(Input& in) {
    using CopyFn = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);
    static const struct {
        const char* name;
        const CopyFn* fn;
        int srcPixel, dstPixel;
        // When a flag is set, the image pointer is advanced to the chosen channel's byte before
        // the call, as computed in so and dOff.
        bool srcChannel, dstChannel; // the pointer sits at the channel's byte
    } members[] = {
        {"Copy_8u_C1R", ippiCopy_8u_C1R_arraddr, 1, 1, false, false},
        {"Copy_8u_C3R", ippiCopy_8u_C3R_arraddr, 3, 3, false, false},
        {"Copy_8u_C4R", ippiCopy_8u_C4R_arraddr, 4, 4, false, false},
        {"Copy_8u_AC4R", ippiCopy_8u_AC4R_arraddr, 4, 4, false, false},
        {"Copy_8u_C3CR", ippiCopy_8u_C3CR_arraddr, 3, 3, true, true},
        {"Copy_8u_C4CR", ippiCopy_8u_C4CR_arraddr, 4, 4, true, true},
        {"Copy_8u_C1C3R", ippiCopy_8u_C1C3R_arraddr, 1, 3, false, true},
        {"Copy_8u_C3C1R", ippiCopy_8u_C3C1R_arraddr, 3, 1, true, false},
        {"Copy_8u_C1C4R", ippiCopy_8u_C1C4R_arraddr, 1, 4, false, true},
        {"Copy_8u_C4C1R", ippiCopy_8u_C4C1R_arraddr, 4, 1, true, false},
        {"Copy_8u_AC4C3R", ippiCopy_8u_AC4C3R_arraddr, 4, 3, false, false},
        {"Copy_8u_C3AC4R", ippiCopy_8u_C3AC4R_arraddr, 3, 4, false, false},
    };
    const auto& m = members[in.byte() % 12];
    const int w = dimension(in), h = dimension(in);
    // The channel is drawn up to the wider layout's last index. It is then reduced modulo each
    // side's pixel size. For C3C1R a channel of 2 gives so = 2 and dOff = 0. For C1C4R a channel
    // of 3 gives so = 0 and dOff = 3.
    const int channel = in.range(0, std::max(m.srcPixel, m.dstPixel) - 1);
    const int so = m.srcChannel ? channel % m.srcPixel : 0, dOff = m.dstChannel ? channel % m.dstPixel : 0;
    Case c;
    c.name = std::string(m.name) + " channel " + std::to_string(channel);
    c.images.push_back(image(in, w * m.srcPixel, h, 1, false));
    c.images.push_back(image(in, w * m.dstPixel, h, 1, true));
    const IppiSize roi = roiArg(in, w, h);
    // With two images, index 0 nulls the source and 1 the destination.
    const int nul = nullIndex(in, 2);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        return m.fn[ip.index](orNull(nul == 0, im[0].data() + so), im[0].stepArg(), orNull(nul == 1, im[1].data() + dOff),
                              im[1].stepArg(), roi);
    };
    // Copies carry no reference and are compared across builds only.
    differential(c);
}

void set(Input& in) {
    using SetFn = IppStatus (*)(Ipp8u, Ipp8u*, int, IppiSize);
    static const struct {
        const char* name;
        const SetFn* fn;
        int pixel;
    } members[] = {{"Set_8u_C1R", ippiSet_8u_C1R_arraddr, 1}, {"Set_8u_C3CR", ippiSet_8u_C3CR_arraddr, 3}, {"Set_8u_C4CR", ippiSet_8u_C4CR_arraddr, 4}};
    const auto& m = members[in.byte() % 3];
    // The channel must stay below the pixel size, because the pointer is offset by it. For C1 it
    // is always 0.
    const int w = dimension(in), h = dimension(in), channel = in.range(0, m.pixel - 1);
    const Ipp8u value = in.byte();
    Case c;
    c.name = std::string(m.name) + " channel " + std::to_string(channel);
    c.images.push_back(image(in, w * m.pixel, h, 1, true));
    const IppiSize roi = roiArg(in, w, h);
    const bool nul = in.oneIn(16);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        // nul is a plain flag here, since the single pointer is the only one that can be nulled.
        return m.fn[ip.index](value, orNull(nul, im[0].data() + channel), im[0].stepArg(), roi);
    };
    // Only the chosen channel's byte of each of the w pixels changes, on every row. Other bytes
    // keep exp's initial values.
    c.reference = [=](const std::vector<Image>&, std::vector<Image>& exp) {
        for (int y = 0; y < exp[0].height; ++y)
            for (int x = 0; x < w; ++x) exp[0].row(y)[x * m.pixel + channel] = value;
    };
    differential(c);
}

void swapChannels(Input& in) {
    // k 1 is the four-byte AC4 member, and k 2 is the in-place C3 member. Its only image is the
    // written one.
    const int k = in.byte() % 3, pixel = k == 1 ? 4 : 3;
    static const char* const names[] = {"SwapChannels_8u_C3R", "SwapChannels_8u_AC4R", "SwapChannels_8u_C3IR"};
    const int w = dimension(in), h = dimension(in);
    Case c;
    c.name = names[k];
    c.images.push_back(image(in, w * pixel, h, 1, k == 2));
    if (k != 2) c.images.push_back(image(in, w * pixel, h, 1, true));
    int order[3];
    // Usually a permutation entry is 0..2. One entry in 16 is drawn from -2..4, so indices outside
    // the channels reach the primitive.
    for (int& o : order) o = in.oneIn(16) ? in.range(-2, 4) : in.range(0, 2);
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 3);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        const int* ord = orNull(nul == 2, order);
        Ipp8u* s = orNull(nul == 0, im[0].data());
        if (k == 2) return ip.ippiSwapChannels_8u_C3IR(s, im[0].stepArg(), roi, ord);
        Ipp8u* d = orNull(nul == 1, im[1].data());
        return k == 0 ? ip.ippiSwapChannels_8u_C3R(s, im[0].stepArg(), d, im[1].stepArg(), roi, ord)
                      : ip.ippiSwapChannels_8u_AC4R(s, im[0].stepArg(), d, im[1].stepArg(), roi, ord);
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        Image& out = exp.back();
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 3; ++ch) out.row(y)[x * pixel + ch] = init[0].row(y)[x * pixel + order[ch]];
    };
    differential(c);
}

void mirror(Input& in) {
    // k % 3 picks 1, 3 or 4 bytes per pixel. moved is the count of bytes copied per pixel, 3 for
    // AC4 so alpha is left alone. k 3-5 are the in-place forms.
    const int k = in.byte() % 6, pixel = k % 3 == 0 ? 1 : k % 3 == 1 ? 3 : 4, moved = pixel == 4 ? 3 : pixel;
    const bool inPlace = k >= 3;
    static const char* const names[] = {"Mirror_8u_C1R", "Mirror_8u_C3R", "Mirror_8u_AC4R", "Mirror_8u_C1IR", "Mirror_8u_C3IR", "Mirror_8u_AC4IR"};
    const int w = dimension(in), h = dimension(in);
    const int flip = in.enumCode(3, 3);
    Case c;
    c.name = std::string(names[k]) + " flip " + std::to_string(flip);
    // In place, this one image is read and written, and the reference reads its initial copy from
    // init[0].
    c.images.push_back(image(in, w * pixel, h, 1, inPlace));
    if (!inPlace) c.images.push_back(image(in, w * pixel, h, 1, true));
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 2);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        Ipp8u* s = orNull(nul == 0, im[0].data());
        if (inPlace) {
            const int st = im[0].stepArg();
            const IppiAxis axis = static_cast<IppiAxis>(flip);
            return k == 3 ? ip.ippiMirror_8u_C1IR(s, st, roi, axis)
                   : k == 4 ? ip.ippiMirror_8u_C3IR(s, st, roi, axis)
                            : ip.ippiMirror_8u_AC4IR(s, st, roi, axis);
        }
        Ipp8u* d = orNull(nul == 1, im[1].data());
        return k == 0 ? ip.ippiMirror_8u_C1R(s, im[0].stepArg(), d, im[1].stepArg(), roi, static_cast<IppiAxis>(flip))
               : k == 1 ? ip.ippiMirror_8u_C3R(s, im[0].stepArg(), d, im[1].stepArg(), roi, static_cast<IppiAxis>(flip))
                        : ip.ippiMirror_8u_AC4R(s, im[0].stepArg(), d, im[1].stepArg(), roi, static_cast<IppiAxis>(flip));
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        Image& out = exp.back();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Flip 0 keeps columns and reverses rows, flip 1 keeps rows and reverses columns,
                // and any other code reverses both. With w = 5 and flip 1, x = 1 reads column 3.
                // With h = 4 and flip 0, y = 0 reads row 3.
                const int mx = flip == 0 ? x : w - 1 - x, my = flip == 1 ? y : h - 1 - y;
                for (int ch = 0; ch < moved; ++ch) out.row(y)[x * pixel + ch] = init[0].row(my)[mx * pixel + ch];
            }
    };
    differential(c);
}

// 8u <-> 32f conversions and the three scalings.
void convertScale(Input& in) {
    // The member index doubles as the switch case below, so the table order must match it.
    const int k = in.byte() % 13;
    static const struct {
        const char* name;
        int samples, srcElem, dstElem; // samples per pixel, bytes per sample
    } members[] = {
        {"Convert_8u32f_C1R", 1, 1, 4}, {"Convert_8u32f_C3R", 3, 1, 4}, {"Convert_32f8u_C1R", 1, 4, 1},
        {"Convert_32f8u_C3R", 3, 4, 1}, {"Scale_16u8u_C1R", 1, 2, 1},   {"Scale_16u8u_C3R", 3, 2, 1},
        {"Scale_16u8u_C4R", 4, 2, 1},   {"Scale_32f8u_C1R", 1, 4, 1},   {"Scale_32f8u_C3R", 3, 4, 1},
        {"Scale_32f8u_AC4R", 4, 4, 1},  {"Scale_8u32f_C1R", 1, 1, 4},   {"Scale_8u32f_C3R", 3, 1, 4},
        {"Scale_8u32f_AC4R", 4, 1, 4},
    };
    const auto& m = members[k];
    // n is the sample count per row (pixels times samples). Byte widths multiply it by the element
    // size: a 6-pixel C3 float image is 6 × 3 × 4 = 72 bytes.
    const int w = dimension(in), h = dimension(in), n = w * m.samples;
    Case c;
    c.name = m.name;
    c.images.push_back(image(in, n * m.srcElem, h, m.srcElem, false));
    // Only float sources are refilled through fillFloats. Byte and 16-bit sources keep the bytes
    // image drew.
    if (m.srcElem == 4) fillFloats(in, c.images.back(), n);
    c.images.push_back(image(in, n * m.dstElem, h, m.dstElem, true));
    // The conversions from float take a rounding mode, and the 16u scalings take an algorithm
    // hint. The other members ignore mode, though it still appears in the name.
    const int mode = k <= 3 ? in.enumCode(2, 1) : in.enumCode(3, 3);
    // Ranges come from arbitrary floats or a small positive span above lo. In half the cases the
    // inputs are then replaced by an integer range whose width is -1..600, so lo == hi and hi < lo
    // are both drawn.
    float lo = in.f32(), hi = in.oneIn(4) ? in.f32() : lo + float(in.range(1, 1000)) * 0.25f;
    if (in.oneIn(2)) {
        lo = float(in.range(-300, 300));
        hi = lo + float(in.range(-1, 600));
    }
    c.name += " mode " + std::to_string(mode) + " range " + std::to_string(lo) + " " + std::to_string(hi);
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 2);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        const Ipp8u* s8 = orNull(nul == 0, im[0].data());
        const Ipp16u* s16 = orNull(nul == 0, im[0].as<Ipp16u>());
        const Ipp32f* s32 = orNull(nul == 0, im[0].as<Ipp32f>());
        Ipp8u* d8 = orNull(nul == 1, im[1].data());
        Ipp32f* d32 = orNull(nul == 1, im[1].as<Ipp32f>());
        const int ss = im[0].stepArg(), ds = im[1].stepArg();
        switch (k) {
        case 0: return ip.ippiConvert_8u32f_C1R(s8, ss, d32, ds, roi);
        case 1: return ip.ippiConvert_8u32f_C3R(s8, ss, d32, ds, roi);
        case 2: return ip.ippiConvert_32f8u_C1R(s32, ss, d8, ds, roi, static_cast<IppRoundMode>(mode));
        case 3: return ip.ippiConvert_32f8u_C3R(s32, ss, d8, ds, roi, static_cast<IppRoundMode>(mode));
        case 4: return ip.ippiScale_16u8u_C1R(s16, ss, d8, ds, roi, static_cast<IppHintAlgorithm>(mode));
        case 5: return ip.ippiScale_16u8u_C3R(s16, ss, d8, ds, roi, static_cast<IppHintAlgorithm>(mode));
        case 6: return ip.ippiScale_16u8u_C4R(s16, ss, d8, ds, roi, static_cast<IppHintAlgorithm>(mode));
        case 7: return ip.ippiScale_32f8u_C1R(s32, ss, d8, ds, roi, lo, hi);
        case 8: return ip.ippiScale_32f8u_C3R(s32, ss, d8, ds, roi, lo, hi);
        case 9: return ip.ippiScale_32f8u_AC4R(s32, ss, d8, ds, roi, lo, hi);
        case 10: return ip.ippiScale_8u32f_C1R(s8, ss, d32, ds, roi, lo, hi);
        case 11: return ip.ippiScale_8u32f_C3R(s8, ss, d32, ds, roi, lo, hi);
        default: return ip.ippiScale_8u32f_AC4R(s8, ss, d32, ds, roi, lo, hi);
        }
    };
    // The byte results have plain references; float results are compared across builds.
    const bool known = (k >= 2 && k <= 3 && mode >= 0 && mode <= 2) || (k >= 4 && k <= 6 && mode >= 0 && mode <= 2) ||
                       (k >= 7 && k <= 9);
    if (known)
        c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
            Image& out = exp[1];
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < n; ++x) {
                    // For Scale_32f8u_AC4R the fourth sample of each pixel is skipped, so the
                    // destination's alpha keeps its initial value.
                    if (k == 9 && x % 4 == 3) continue;
                    int v;
                    if (k <= 3) v = arithref::convert32f8u(init[0].at<float>(x, y), mode);
                    else if (k <= 6) v = arithref::scale16u8u(init[0].at<Ipp16u>(x, y), mode == ippAlgHintAccurate);
                    else v = arithref::scale32f8u(init[0].at<float>(x, y), lo, hi);
                    out.row(y)[x] = uint8_t(v);
                }
        };
    differential(c);
}

} // namespace

// Each listed generator draws its own case from the input and ends by passing it to differential.
IP_FUZZ_TARGET(addSub, logic, mulCScale, absDiffC, float32, copy, set, swapChannels, mirror, convertScale)
