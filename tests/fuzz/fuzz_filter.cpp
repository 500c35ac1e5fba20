// The filter family across builds: box mean (not in place and in place), maximum, Sobel, Canny
// and its buffer size. Sources carry the frame the mask reads around the region.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "primitives/filter/filter_reference.h"

namespace {

using namespace ipfuzz;

// Builds differential cases for box mean and maximum filters, Sobel derivatives, Canny edges and
// the Canny buffer-size query. Each source is allocated larger than the region by the mask's
// reach, and the run lambda moves the source pointer to the region's corner so that the mask reads
// only inside the allocation. Window lets the reference read the same pixels by region
// coordinates. mask mostly yields valid masks, and for spoiled ones neighbourhood sizes the frame
// as for a 1x1 mask while still passing the spoiled size and anchor. nullIndex sometimes swaps one
// pointer argument for null.
int nullIndex(Input& in, int count) { return in.oneIn(16) ? in.range(0, count - 1) : -1; }

// Mostly small masks with anchors inside; now and then a mask of more than 8100 cells (the
// single-precision path) or one just past the 16-bit sums, or a mask or anchor out of range.
struct Mask {
    // Mask width and height in pixels, either of which may be 0 or -1 when spoiled.
    IppiSize size;
    IppiPoint anchor;
    // False once the size or the anchor has been spoiled, and neighbourhood then sizes the frame
    // as for a 1x1 mask.
    bool valid;
};
// By byte % 16, value 0 gives a mask of 90..100 by 82..92, value 1 gives 15..18 square, and the
// other 14 values give 1..9 by 1..9. The anchor is first drawn inside the mask.
Mask mask(Input& in) {
    Mask m;
    switch (in.byte() % 16) {
    case 0: m.size = {in.range(90, 100), in.range(82, 92)}; break;
    case 1: m.size = {in.range(15, 18), in.range(15, 18)}; break;
    default: m.size = {in.range(1, 9), in.range(1, 9)}; break;
    }
    m.anchor = {in.range(0, m.size.width - 1), in.range(0, m.size.height - 1)};
    m.valid = true;
    // Each line has a 1 in 24 chance and at most one spoils the mask. The comma sets valid too:
    // the width becomes 0 or -1, or one anchor coordinate becomes -1 or one past the mask.
    if (in.oneIn(24)) m.size.width = in.oneIn(2) ? 0 : -1, m.valid = false;
    else if (in.oneIn(24)) m.anchor.x = in.oneIn(2) ? -1 : m.size.width, m.valid = false;
    else if (in.oneIn(24)) m.anchor.y = in.oneIn(2) ? -1 : m.size.height, m.valid = false;
    return m;
}

// Small regions under big masks keep the sources small.
int sideUnder(Input& in, int maskSide) { return maskSide > 20 ? in.range(1, 4) : dimension(in); }

// Pixel (x, y) of a region that starts `left` pixels right of and `top` rows below an image's row 0.
struct Window {
    const Image* img;
    int ch, left, top;
    // Reads channel c of region pixel (x, y) from the whole image. For example, with ch = 3, left
    // = 2 and top = 1, pixel (0, 0) channel c is byte 6 + c of image row 1.
    int operator()(int x, int y, int c) const { return img->row(y + top)[(x + left) * ch + c]; }
};

// One filter variant: its name, bytes per pixel, whether it works in place, and whether it takes
// the maximum rather than the mean.
struct Neighbourhood {
    const char* name;
    int ch;
    bool inPlace, isMax;
};
const Neighbourhood kNeighbourhood[] = {
    {"FilterBox_8u_C1R", 1, false, false},  {"FilterBox_8u_C3R", 3, false, false},
    {"FilterBox_8u_AC4R", 4, false, false}, {"FilterBox_8u_C1IR", 1, true, false},
    {"FilterBox_8u_C3IR", 3, true, false},  {"FilterBox_8u_AC4IR", 4, true, false},
    {"FilterMax_8u_C1R", 1, false, true},   {"FilterMax_8u_C3R", 3, false, true},
    {"FilterMax_8u_AC4R", 4, false, true},
};

// Dispatches on the name string, and any name not matched earlier falls through to
// FilterMax_8u_AC4R. The in-place variants take only d and ds, so s and ss go unused for them.
IppStatus callNeighbourhood(const Primitives& ip, const Neighbourhood& n, const Ipp8u* s, int ss, Ipp8u* d, int ds,
                            IppiSize roi, IppiSize m, IppiPoint a) {
    const std::string name = n.name;
    if (name == "FilterBox_8u_C1R") return ip.ippiFilterBox_8u_C1R(s, ss, d, ds, roi, m, a);
    if (name == "FilterBox_8u_C3R") return ip.ippiFilterBox_8u_C3R(s, ss, d, ds, roi, m, a);
    if (name == "FilterBox_8u_AC4R") return ip.ippiFilterBox_8u_AC4R(s, ss, d, ds, roi, m, a);
    if (name == "FilterBox_8u_C1IR") return ip.ippiFilterBox_8u_C1IR(d, ds, roi, m, a);
    if (name == "FilterBox_8u_C3IR") return ip.ippiFilterBox_8u_C3IR(d, ds, roi, m, a);
    if (name == "FilterBox_8u_AC4IR") return ip.ippiFilterBox_8u_AC4IR(d, ds, roi, m, a);
    if (name == "FilterMax_8u_C1R") return ip.ippiFilterMax_8u_C1R(s, ss, d, ds, roi, m, a);
    if (name == "FilterMax_8u_C3R") return ip.ippiFilterMax_8u_C3R(s, ss, d, ds, roi, m, a);
    return ip.ippiFilterMax_8u_AC4R(s, ss, d, ds, roi, m, a);
}

// The source is the region and its frame in one image; in place it is also the destination, and
// the region inside it is what changes.
void neighbourhood(Input& in) {
    const Neighbourhood& n = kNeighbourhood[in.byte() % (sizeof kNeighbourhood / sizeof kNeighbourhood[0])];
    const Mask m = mask(in);
    // For a spoiled mask the frame is sized as for a 1x1 mask anchored at 0, so the source is just
    // the region.
    const int mw = m.valid ? m.size.width : 1, mh = m.valid ? m.size.height : 1;
    const int ax = m.valid ? m.anchor.x : 0, ay = m.valid ? m.anchor.y : 0;
    // A mask side above 20 keeps that region side between 1 and 4 pixels.
    const int w = sideUnder(in, mw), h = sideUnder(in, mh);
    Case c;
    c.name = n.name;
    // The source holds the region plus mask - 1 extra pixels in each direction. A 3x3 mask over a
    // 4x2 region gives a 6x4-pixel source.
    c.images.push_back(image(in, (w + mw - 1) * n.ch, h + mh - 1, 1, n.inPlace));
    if (!n.inPlace) c.images.push_back(image(in, w * n.ch, h, 1, true));
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 2);
    // Byte offset from the source's row 0 to the region's corner at (ax, ay). It uses the source's
    // own step, which may be negative.
    const std::ptrdiff_t regionOffset = std::ptrdiff_t(ay) * c.images[0].step + std::ptrdiff_t(ax) * n.ch;
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        Ipp8u* src = im[0].data() + regionOffset;
        // In place, the destination is the region inside the source, and im.back() is then the
        // source, so the destination step matches.
        Ipp8u* dst = n.inPlace ? src : im[1].data();
        return callNeighbourhood(ip, n, orNull(nul == 0, src), im[0].stepArg(), orNull(nul == 1, dst),
                                 im.back().stepArg(), roi, m.size, m.anchor);
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        const Window src{&init[0], n.ch, ax, ay};
        Image& d = exp.back();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < (n.ch == 1 ? 1 : 3); ++ch) {
                    const uint8_t v = n.isMax ? filtref::windowMax(src, m.size, m.anchor, x, y, ch)
                                              : filtref::boxMean(src, m.size, m.anchor, x, y, ch);
                    // In place, the expected value goes into the region inside the source image,
                    // offset by the anchor.
                    if (n.inPlace) d.row(y + ay)[(x + ax) * n.ch + ch] = v;
                    else d.row(y)[x * n.ch + ch] = v;
                }
    };
    differential(c);
}

void sobel(Input& in) {
    const bool horizontal = in.oneIn(2);
    // In 15 of 16 cases the code is 33 or 55. Otherwise it is 44 or any integer, including
    // extremes.
    const int code = in.oneIn(16) ? (in.oneIn(2) ? 44 : in.anyInt()) : (in.oneIn(2) ? 33 : 55);
    // Code 55 gets a two-pixel frame, and every other code, including invalid ones, gets one.
    const int r = code == 55 ? 2 : 1;
    const int w = dimension(in), h = dimension(in);
    Case c;
    c.name = horizontal ? "FilterSobelHoriz_8u16s_C1R" : "FilterSobelVert_8u16s_C1R";
    // The source adds r pixels on every side of the region, and the destination holds 16-bit
    // samples, two bytes each.
    c.images.push_back(image(in, w + 2 * r, h + 2 * r, 1, false));
    c.images.push_back(image(in, 2 * w, h, 2, true));
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 2);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        // Row r, byte r is the region's top-left corner inside the framed source.
        const Ipp8u* src = im[0].row(r) + r;
        Ipp16s* dst = orNull(nul == 1, im[1].as<Ipp16s>());
        return horizontal ? ip.ippiFilterSobelHoriz_8u16s_C1R(orNull(nul == 0, src), im[0].stepArg(), dst,
                                                               im[1].stepArg(), roi, code)
                          : ip.ippiFilterSobelVert_8u16s_C1R(orNull(nul == 0, src), im[0].stepArg(), dst,
                                                              im[1].stepArg(), roi, code);
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        const Window src{&init[0], 1, r, r};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) exp[1].at<Ipp16s>(x, y) = Ipp16s(filtref::sobel(src, horizontal, code, x, y));
    };
    differential(c);
}

// Derivatives of every size mostly, or of a small range so that ties and chains are common.
void derivatives(Input& in, Image& img, int w, int h) {
    // Spread 0 keeps the raw random samples. Otherwise each value is folded into -spread..spread.
    const int spread = in.oneIn(2) ? 0 : in.range(1, 400);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Ipp16s& v = img.at<Ipp16s>(x, y);
            // The raw value is read as unsigned. For example, with spread 2, -1 becomes 65535,
            // 65535 % 5 = 0, and the result is -2.
            if (spread) v = Ipp16s(int(Ipp16u(v)) % (2 * spread + 1) - spread);
        }
}

void canny(Input& in) {
    const int w = dimension(in), h = dimension(in);
    Case c;
    c.name = "Canny_16s8u_C1R";
    // Two 16-bit derivative images feed the edge map, which is one byte per pixel and the only
    // output.
    c.images.push_back(image(in, 2 * w, h, 2, false));
    c.images.push_back(image(in, 2 * w, h, 2, false));
    c.images.push_back(image(in, w, h, 1, true));
    derivatives(in, c.images[0], w, h);
    derivatives(in, c.images[1], w, h);
    // Normally low and high both lie in 0..1200 with high at least low. In 1 of 16 cases,
    // independently, either one is replaced by an f32 draw, which may be NaN or infinite.
    float low = float(in.range(0, 600)), high = low + float(in.range(0, 600));
    if (in.oneIn(16)) low = in.f32();
    if (in.oneIn(16)) high = in.f32();
    const IppiSize roi = roiArg(in, w, h);
    // Slots 0 to 3 null the first derivatives, the second derivatives, the edge map or the buffer.
    // The offset shifts the buffer start by up to 31 bytes.
    const int nul = nullIndex(in, 4), offset = in.range(0, 31);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        int size = 0;
        // The buffer is the size query's for the real region, starting anywhere.
        if (ip.ippiCannyGetSize({w, h}, &size) != ippStsNoErr) return IppStatus(-1000);
        // Allocating size + offset bytes leaves a full size bytes after the shifted start.
        std::vector<Ipp8u> buffer(size_t(size) + size_t(offset));
        return ip.ippiCanny_16s8u_C1R(orNull(nul == 0, im[0].as<Ipp16s>()), im[0].stepArg(),
                                      orNull(nul == 1, im[1].as<Ipp16s>()), im[1].stepArg(),
                                      orNull(nul == 2, im[2].data()), im[2].stepArg(), roi, low, high,
                                      orNull(nul == 3, buffer.data() + offset));
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        // The first image is passed as the first derivative accessor and the second as the second,
        // matching the order in the call.
        const std::vector<uint8_t> edges = filtref::canny([&](int x, int y) { return init[0].at<Ipp16s>(x, y); },
                                                          [&](int x, int y) { return init[1].at<Ipp16s>(x, y); },
                                                          w, h, low, high);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) exp[2].row(y)[x] = edges[size_t(y) * w + x];
    };
    differential(c);
}

// The size through a four-byte image, so a write that is not wanted shows.
void cannySize(Input& in) {
    static const int sides[] = {1, 2, 100, 65532, 65533, 65534, 46341, 0x7FFFFFFF, 0, -1};
    // Each side independently comes half the time from dimension and otherwise from the table,
    // which includes 0, -1 and the largest int.
    const int w = in.oneIn(2) ? dimension(in) : sides[in.byte() % 10];
    const int h = in.oneIn(2) ? dimension(in) : sides[in.byte() % 10];
    Case c;
    c.name = "CannyGetSize";
    // One output image of four bytes with element size 4, so any write beyond the int lands in
    // guard bytes and fails.
    c.images.push_back(image(in, 4, 1, 4, true));
    // In 1 of 16 cases the size pointer is null.
    const bool nul = in.oneIn(16);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        return ip.ippiCannyGetSize({w, h}, orNull(nul, im[0].as<int>()));
    };
    c.reference = [=](const std::vector<Image>&, std::vector<Image>& exp) {
        // The reference size is truncated to int before being stored as the image's four bytes.
        const int size = int(filtref::cannySize(w, h));
        std::memcpy(exp[0].data(), &size, 4);
    };
    differential(c);
}

} // namespace

IP_FUZZ_TARGET(neighbourhood, neighbourhood, neighbourhood, sobel, canny, cannySize)
