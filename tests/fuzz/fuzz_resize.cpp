// The resize family across builds: every mode and edge flag over random geometry (factors,
// shifts, source and destination ROIs, small sources that change the mode, ROIs past the image),
// the work buffer exactly as large as the size query says, and the size query itself. Nearest
// and linear match the reference exactly; the single-precision modes and supersampling within
// one unit; nothing outside the destination area and its edge frame changes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "primitives/resize/resize_reference.h"

namespace {

using namespace ipfuzz;
using resizeref::Call;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "\nfuzz: resize: %s\n", what.c_str());
    std::abort();
}

int interpolation(Input& in) {
    static const int modes[] = {1, 2, 4, 5, 6, 7, 8, 16};
    int mode = modes[in.byte() % 8];
    if (in.oneIn(32)) mode = in.oneIn(2) ? 3 : in.range(0, 40);
    switch (in.byte() % 8) {
    case 0: return mode | int(IPPI_SMOOTH_EDGE);
    case 1: return mode | int(IPPI_SUBPIXEL_EDGE);
    case 2: return in.oneIn(8) ? mode | int(IPPI_SMOOTH_EDGE) | int(IPPI_SUBPIXEL_EDGE) : mode;
    default: return mode;
    }
}

// Whole reduction ratios (the block routines and the general one), other reductions and
// enlargements; now and then a factor the checks refuse.
double factor(Input& in, bool area) {
    static const double whole[] = {0.5, 0.25, 0.125, 0.0625, 1.0 / 3, 0.2, 1.0 / 7};
    static const double common[] = {1, 2, 0.5, 1.5, 3, 2.0 / 3, 0.75};
    if (in.oneIn(40)) {
        static const double bad[] = {0, -1, std::numeric_limits<double>::quiet_NaN(), 1.0};
        return bad[in.byte() % 4];
    }
    if (area) return in.oneIn(2) ? whole[in.byte() % 7] : in.range(3, 99) / 100.0;
    switch (in.byte() % 4) {
    case 0: return common[in.byte() % 7];
    case 1: return in.range(1, 60) / 10.0;
    default: return in.range(5, 400) / 100.0;
    }
}

double shift(Input& in) {
    switch (in.byte() % 4) {
    case 0: return in.range(-6, 6);
    case 1: return in.range(-1000, 1000) / 100.0;
    default: return 0;
    }
}

// Mostly inside a w x h image, now and then reaching past it or refused.
IppiRect rect(Input& in, int w, int h) {
    IppiRect r{in.range(0, std::min(3, w - 1)), in.range(0, std::min(3, h - 1)), in.range(1, w + 3), in.range(1, h + 3)};
    if (in.oneIn(24)) r.x = in.oneIn(2) ? w + in.range(0, 2) : -1;
    if (in.oneIn(24)) r.height = in.oneIn(2) ? 0 : -2;
    return r;
}

IppStatus callMember(const Primitives& ip, int ch, const Ipp8u* s, int ss, Ipp8u* d, int ds, const Call& k,
                     Ipp8u* buffer) {
    auto fn = ch == 1 ? &Primitives::ippiResizeSqrPixel_8u_C1R
              : ch == 3 ? &Primitives::ippiResizeSqrPixel_8u_C3R
                        : &Primitives::ippiResizeSqrPixel_8u_C4R;
    return (ip.*fn)(s, k.srcSize, ss, k.srcRoi, d, ds, k.dstRoi, k.xf, k.yf, k.xs, k.ys, k.interpolation, buffer);
}

// The destination after a successful call against the reference: within `tolerance` inside the
// area and its one-pixel frame, exact everywhere else.
void checkDestination(const Image& src, const Image& before, const Image& after, int ch, const Call& k,
                      IppStatus status) {
    Image expected = before;
    const resizeref::Source s{src.data(), src.stepArg(), k.srcSize.width, k.srcSize.height, ch};
    const IppStatus want = status == ippStsWrongIntersectROI
                               ? status
                               : resizeref::resize(s, expected.data(), expected.stepArg(), k);
    if (want != status) fail("status " + std::to_string(status) + ", reference " + std::to_string(want));
    const int mode = resizeref::effectiveMode(k.interpolation, k.srcSize);
    const int tolerance = mode == 1 || mode == 2 ? 0 : 1;
    const resizeref::Area a = resizeref::area(k.srcSize, k.srcRoi, k.dstRoi, k.xf, k.yf, k.xs, k.ys,
                                              (unsigned(k.interpolation) & 0xC0000000u) != 0);
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.widthBytes; ++x) {
            const int got = after.row(y)[x], exp = expected.row(y)[x];
            const int px = x / ch;
            const bool inside = status == ippStsNoErr && y >= a.y0 - 1 && y <= a.y1 && px >= a.x0 - 1 && px <= a.x1;
            if (std::abs(got - exp) > (inside ? tolerance : 0))
                fail("mode " + std::to_string(k.interpolation) + " C" + std::to_string(ch) + " row " + std::to_string(y) +
                     " byte " + std::to_string(x) + ": expected " + std::to_string(exp) + ", got " + std::to_string(got));
        }
}

void resize(Input& in) {
    static const int channels[] = {1, 3, 4};
    const int ch = channels[in.byte() % 3];
    Call k;
    k.interpolation = interpolation(in);
    const bool area = (k.interpolation & 0x3FFFFFFF) == 8;
    // Sources below 6 and 4 pixels change the mode; reductions need room to reduce.
    auto side = [&] { return area ? in.range(6, 64) : in.oneIn(4) ? in.range(1, 7) : dimension(in); };
    const int sw = side(), sh = side();
    k.srcSize = {sw, sh};
    k.xf = factor(in, area);
    k.yf = factor(in, area);
    k.xs = shift(in);
    k.ys = shift(in);
    k.srcRoi = rect(in, sw, sh);
    // Mostly about as large as the mapped source ROI, so that most calls compute something.
    auto mapped = [&](int len, double f, double s) {
        const double v = std::fabs(len * f) + std::fabs(s) + 1;
        return v < 60 ? int(v) : 60;
    };
    const int dw = in.oneIn(3) ? in.range(1, 48) : mapped(k.srcRoi.width, k.xf, k.xs);
    const int dh = in.oneIn(3) ? in.range(1, 40) : mapped(k.srcRoi.height, k.yf, k.ys);
    k.dstRoi = rect(in, dw, dh);
    if (!in.oneIn(4)) k.dstRoi.width = std::max(k.dstRoi.width, dw), k.dstRoi.height = std::max(k.dstRoi.height, dh);
    if (in.oneIn(24)) k.srcSize.width = in.oneIn(2) ? 0 : -3;
    const int nul = in.oneIn(16) ? in.range(0, 2) : -1;
    const int offset = in.range(0, 15);

    Case c;
    c.name = "ResizeSqrPixel_8u_C" + std::to_string(ch) + "R";
    c.images.push_back(image(in, sw * ch, sh, 1, false));
    // Every pixel a valid ROI can reach, and a little more.
    const int roiW = k.dstRoi.width > 0 ? k.dstRoi.width : 1, roiH = k.dstRoi.height > 0 ? k.dstRoi.height : 1;
    c.images.push_back(image(in, (k.dstRoi.x + roiW + in.range(0, 2)) * ch, k.dstRoi.y + roiH + in.range(0, 2), 1, true));
    const Image before = c.images[1];
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        int size = 0;
        // The buffer exactly as the query sizes it, starting anywhere; a refused query leaves the
        // checks to refuse the call before it touches the buffer.
        if (ip.ippiResizeGetBufSize(k.srcRoi, k.dstRoi, ch, k.interpolation, &size) != ippStsNoErr) size = 1;
        std::vector<Ipp8u> buffer(size_t(size) + size_t(offset));
        const IppStatus st = callMember(ip, ch, orNull(nul == 0, im[0].data()), im[0].stepArg(),
                                        orNull(nul == 1, im[1].data()), im[1].stepArg(), k,
                                        orNull(nul == 2, buffer.data() + offset));
        if (st >= 0) checkDestination(im[0], before, im[1], ch, k, st);
        return st;
    };
    differential(c);
}

// The size through a four-byte image, so a write that is not wanted shows.
void bufSize(Input& in) {
    const IppiRect src = rect(in, dimension(in), dimension(in));
    IppiRect dst = rect(in, dimension(in), dimension(in));
    if (in.oneIn(16)) dst.width = in.oneIn(2) ? 1 << 28 : std::numeric_limits<int>::max();
    const int ch = in.oneIn(16) ? in.range(0, 5) : (in.oneIn(3) ? 1 : in.oneIn(2) ? 3 : 4);
    const int mode = interpolation(in);
    const bool nul = in.oneIn(16);
    Case c;
    c.name = "ResizeGetBufSize";
    c.images.push_back(image(in, 4, 1, 4, true));
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        return ip.ippiResizeGetBufSize(src, dst, ch, mode, orNull(nul, im[0].as<int>()));
    };
    c.reference = [=](const std::vector<Image>&, std::vector<Image>& exp) {
        auto a = [](long long n, long long m) { return (n + m - 1) / m * m; };
        const long long w = dst.width, h = dst.height, n = ch, t = 4 * (a(w, 16) + a(h, 16));
        long long bytes;
        switch (mode & 0x3FFFFFFF) {
        case 1: bytes = t; break;
        case 2: bytes = t + 4 * (a(w, 64) + a(h, 64)) + 4 * n * a(2 * w + 64, 64); break;
        case 8: bytes = 8 * n * a(src.width, 16); break;
        case 16:
            bytes = t + 4 * (a(w, 32) + a(h, 32)) + 4 * n * a(6 * w + 160, 32) + 4 * a(6 * w + 160, 32) +
                    4 * a(6 * h + 160, 32);
            break;
        default:
            bytes = t + 4 * (a(w, 32) + a(h, 32)) + 4 * n * a(4 * w + 192, 64) + 4 * a(4 * w + 96, 32) +
                    4 * a(4 * h + 96, 32);
            break;
        }
        bytes += 16;
        // Sizes past an int are refused (by the status, which the builds agree on); nothing written.
        if (bytes > std::numeric_limits<int>::max()) return;
        const int size = int(bytes);
        std::memcpy(exp[0].data(), &size, 4);
    };
    differential(c);
}

} // namespace

IP_FUZZ_TARGET(resize, resize, bufSize)
