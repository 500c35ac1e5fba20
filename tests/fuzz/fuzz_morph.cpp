// The morph family across builds: plain dilation and erosion (not in place and in place), and
// opening and closing through a state built in the same call.
#include <string>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "primitives/morph/morph_reference.h"

namespace {

using namespace ipfuzz;
using morphref::Mask;

// Up to 7 x 7 cells, each set with a chance the input picks; now and then all zero or with the
// anchor outside.
Mask mask(Input& in) {
    Mask m;
    m.name = "mask";
    m.w = in.range(1, 7);
    m.h = in.range(1, 7);
    const int density = in.range(0, 8);
    const bool empty = in.oneIn(16);
    for (int k = 0; k < m.w * m.h; ++k) {
        const Ipp8u b = in.byte();
        // A cell is set when its byte's low three bits fall below the density, so density 0 leaves
        // every cell clear and density 8 sets them all. A set cell keeps its byte with the low bit
        // forced on, which keeps it nonzero (byte 0x40 becomes 0x41).
        m.cells.push_back(!empty && b % 8 < density ? Ipp8u(b | 1) : 0);
    }
    m.anchor = {in.range(0, m.w - 1), in.range(0, m.h - 1)};
    // An anchor of -1 or of the mask's width or height lies one cell outside the mask.
    if (in.oneIn(16)) m.anchor.x = in.oneIn(2) ? -1 : m.w;
    if (in.oneIn(16)) m.anchor.y = in.oneIn(2) ? -1 : m.h;
    return m;
}

// The arguments one plain call takes; the in-place members use only the destination half and the
// mask fields.
struct PlainArgs {
    const Ipp8u* src;
    int srcStep;
    Ipp8u* dst;
    int dstStep;
    IppiSize roi;
    const Ipp8u* mask;
    IppiSize maskSize;
    IppiPoint anchor;
};

struct PlainMember {
    const char* name;
    bool dilate;
    int ch;
    bool inPlace;
    IppStatus (*call)(const Primitives&, const PlainArgs&);
};

// Each use expands into two table entries for one operation and layout: the copying form reading
// `src`, and the in-place form reading and writing `dst` with its step.
#define IP_PLAIN_MEMBER(op, dilate, layout, ch)                                                                   \
    {"ippi" #op "_8u_" #layout "R", dilate, ch, false, [](const Primitives& ip, const PlainArgs& a) {            \
         return ip.ippi##op##_8u_##layout##R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.mask, a.maskSize,      \
                                              a.anchor);                                                          \
     }},                                                                                                          \
    {"ippi" #op "_8u_" #layout "IR", dilate, ch, true, [](const Primitives& ip, const PlainArgs& a) {             \
         return ip.ippi##op##_8u_##layout##IR(a.dst, a.dstStep, a.roi, a.mask, a.maskSize, a.anchor);             \
     }}

// Six expansions of two entries give twelve members, which `plain` picks by the input's first byte
// modulo the table size.
const PlainMember kPlain[] = {
    IP_PLAIN_MEMBER(Dilate, true, C1, 1), IP_PLAIN_MEMBER(Dilate, true, C3, 3), IP_PLAIN_MEMBER(Dilate, true, AC4, 4),
    IP_PLAIN_MEMBER(Erode, false, C1, 1), IP_PLAIN_MEMBER(Erode, false, C3, 3), IP_PLAIN_MEMBER(Erode, false, AC4, 4),
};

// The source image holds the region and the frame the mask reads around it (for the in-place
// members it is the destination too); the region starts `anchor` pixels into it.
void plain(Input& in) {
    const PlainMember& m = kPlain[in.byte() % (sizeof kPlain / sizeof kPlain[0])];
    const Mask k = mask(in);
    const int w = dimension(in), h = dimension(in), ch = m.ch;
    // A negative anchor offsets the region by 0, so the frame then lies only to the right or
    // below.
    const int left = k.anchor.x < 0 ? 0 : k.anchor.x, top = k.anchor.y < 0 ? 0 : k.anchor.y;
    // The mask needs `k.w - 1` extra columns and `k.h - 1` extra rows around the region; for
    // example a 10 x 5 region and a 3 x 2 mask give a 12 x 6 frame.
    const int fullW = w + k.w - 1, fullH = h + k.h - 1;
    Case c;
    c.name = m.name;
    c.images.push_back(image(in, fullW * ch, fullH, 1, m.inPlace));
    if (!m.inPlace) c.images.push_back(image(in, w * ch, h, 1, true));
    const IppiSize roi = roiArg(in, w, h);
    // Picks which of source, destination or mask becomes null, or none.
    const int nul = in.oneIn(16) ? in.range(0, 2) : -1;
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        Ipp8u* region = im[0].row(top) + left * ch;
        Image& d = im.back();
        // In place, the destination is the source region itself, with the source image's step.
        const PlainArgs a{orNull(nul == 0, region), im[0].stepArg(), orNull(nul == 1, m.inPlace ? region : d.data()),
                          m.inPlace ? im[0].stepArg() : d.stepArg(), roi, orNull(nul == 2, k.cells.data()), k.size(),
                          k.anchor};
        return m.call(ip, a);
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        const Ipp8u* region = init[0].row(top) + left * ch;
        Image& d = exp.back();
        // The in-place reference writes at the same offset into the copy of the frame image;
        // otherwise it writes at the destination's row 0.
        Ipp8u* out = m.inPlace ? d.row(top) + left * ch : d.data();
        // AC4 is passed a sample stride of 4 but only 3 channels to compute.
        morphref::plain(m.dilate, region, init[0].step, w, h, ch, ch == 4 ? 3 : ch, k, out, d.step);
    };
    differential(c);
}

// Builds a state (for a region of its own, the call's mostly), runs one opening or closing and
// frees the state. The destination is sometimes the source.
void openClose(Input& in) {
    const bool open = in.oneIn(2), inPlace = in.oneIn(4);
    static const int kChannels[] = {1, 3, 4};
    const int ch = kChannels[in.byte() % 3];
    // The state mostly matches the image's channels; a four-channel image gets a C1 or C3 state,
    // and one case in eight deliberately mismatches (C1 gets C3, the others get C1).
    const int stateCh = in.oneIn(8) ? (ch == 1 ? 3 : 1) : (ch == 4 ? (in.oneIn(2) ? 1 : 3) : ch);
    const Mask k = mask(in);
    const int w = dimension(in), h = dimension(in);
    IppiSize stateRoi{w, h};
    // Now and then the state's region differs from the call's by -1 to 3 pixels per side.
    if (in.oneIn(4)) stateRoi = {w + in.range(-1, 3), h + in.range(-1, 3)};
    const int border = in.oneIn(16) ? in.range(0, 3) : 1;
    Case c;
    c.name = std::string(open ? "ippiMorphOpenBorder_8u_C" : "ippiMorphCloseBorder_8u_C") + std::to_string(ch) +
             "R, state C" + std::to_string(stateCh) + (inPlace ? ", in place" : "");
    c.images.push_back(image(in, w * ch, h, 1, inPlace));
    if (!inPlace) c.images.push_back(image(in, w * ch, h, 1, true));
    const IppiSize roi = roiArg(in, w, h);
    const bool nullState = in.oneIn(32);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        IppiMorphAdvState* state = nullptr;
        const IppStatus built = (stateCh == 1 ? ip.ippiMorphAdvInitAlloc_8u_C1R(&state, stateRoi, k.cells.data(), k.size(), k.anchor)
                                              : ip.ippiMorphAdvInitAlloc_8u_C3R(&state, stateRoi, k.cells.data(), k.size(), k.anchor));
        // A failed build returns before any image is touched, so every build must fail alike and
        // leave the images unchanged.
        if (built != ippStsNoErr) return built;
        Image& d = im.back();
        using Call = IppStatus (Primitives::*)(const Ipp8u*, int, Ipp8u*, int, IppiSize, int, IppiMorphAdvState*) const;
        static const Call opens[] = {&Primitives::ippiMorphOpenBorder_8u_C1R, &Primitives::ippiMorphOpenBorder_8u_C3R,
                                     &Primitives::ippiMorphOpenBorder_8u_C4R};
        static const Call closes[] = {&Primitives::ippiMorphCloseBorder_8u_C1R, &Primitives::ippiMorphCloseBorder_8u_C3R,
                                      &Primitives::ippiMorphCloseBorder_8u_C4R};
        const Call call = (open ? opens : closes)[ch == 1 ? 0 : ch == 3 ? 1 : 2];
        // With `nullState` the call gets a null pointer, yet the state built above is still freed
        // afterwards.
        const IppStatus st = (ip.*call)(im[0].data(), im[0].stepArg(), d.data(), d.stepArg(), roi, border,
                                        nullState ? nullptr : state);
        ip.ippiMorphAdvFree(state);
        return st;
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        // The reference result is packed tightly, `w * ch` bytes per row, so it is copied row by
        // row into the strided destination.
        const std::vector<Ipp8u> r = morphref::openClose(open, init[0].data(), init[0].step, w, h, ch, k);
        Image& d = exp.back();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * ch; ++x) d.row(y)[x] = r[size_t(y) * w * ch + x];
    };
    differential(c);
}

} // namespace

// The fuzz entry picks plain or openClose from the input's first byte.
IP_FUZZ_TARGET(plain, openClose)
