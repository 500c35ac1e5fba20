// Hostile callers of the facade and of LxImage: missing images, headers that lie about their
// buffers, regions anywhere in the int range, odd steps, destinations sharing their source's
// buffer and absurd parameters. Every call must end in its proper code, touch no byte
// outside the images' pixels (guards around each buffer, poisoned under ASan, and row
// padding) and, when refused, leave its images as they were.
#include "hostile_kit.h"
#include "pixel_fixture.h"

#include "ImageProcessor/primitives.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace pixtest;
using namespace hostile;

namespace {

// ---------------------------------------------------------------- the operations

enum class Layout { Grey, Colour, Any, Packed, GreyOrColour };
// None: the operation takes no destination. Optional: a null dst means the call works in place.
// Required: a dst must be given, and the tests never make an in-place call.
enum class Dst { None, Optional, Required };
// Where the block an operation works on lies.
enum class Block {
    Origin,    // the ROI's size at pixel (0, 0)
    RoiOrigin, // the ROI itself
    Window,    // the ROI itself, handed to OpenCV: in place only the whole image
    Clipped,   // the ROI's part on the source, the rest of dst black
    Whole,     // the whole image, whatever the ROI
};
// The image an in-place call writes.
enum class Target { Src, Second, None };

using P = LxImage*;
using Run = std::function<int(P src, P second, P dst)>;

// One facade operation as every test here drives it. The fields say where its codes are recorded,
// which layouts and destinations it takes and which block of pixels it works on, so each test can
// derive the expected code for any input instead of listing it.
struct Op {
    const char* name;   // checks and refusals
    const char* report; // primitive statuses
    Layout layout;
    Dst dst;
    Block block;
    Run run;
    int dstChannels = 0; // 0: the source's; -1: any of 1, 3, 4 (1 by default)
    bool binary = false;
    Target target = Target::Src;
    bool exchanges = false;          // in place the source takes a buffer of the library's
    const char* sizeName = nullptr;  // a refused region, when not `name`
    const char* layoutName = nullptr; // a refused channel count, when not `name`
    const char* dstName = nullptr;   // a refused dst, found by a later stage
    int emptyCause = ippStsSizeErr;  // the primitive's status for an empty block
    int refusedLater = 0;            // a channel count the checks take and the primitive refuses
};

// Fixed, in-range parameters for the kOps calls, so that only the images can be at fault there.
// otsu receives the results of computeTreshold and tresholdAuto.
double gammas[3] = {0.8, 1.5, 2.2};
int lows[3] = {20, 40, 60}, highs[3] = {200, 180, 160};
uint factors[4] = {200, 100, 50, 25};
uchar bandLow[3] = {40, 60, 80}, bandHigh[3] = {120, 140, 160};
float twist[3][4] = {{0.5f, 0.3f, 0.2f, 4}, {0.1f, 0.8f, 0.1f, -3}, {0.2f, 0.2f, 0.6f, 0}};
uchar otsu[3];

// Short name for the facade shared by all tests.
LxImageProcessor& ip() { return facade(); }

// Fields after run are positional: dstChannels, binary, target, exchanges, sizeName, layoutName,
// dstName, emptyCause, refusedLater. A name may repeat, as lut does for lut3, so both record
// checks under one name while label() tells them apart by report.
const Op kOps[] = {
    {"invert", "invert()", Layout::Grey, Dst::Optional, Block::Origin, [](P s, P, P d) { return ip().invert(s, d); }},
    {"lut", "lut", Layout::Grey, Dst::Optional, Block::Origin, [](P s, P, P d) { return ip().lut(s, 2.2, d); }},
    {"lut", "lut3", Layout::Colour, Dst::Optional, Block::Origin, [](P s, P, P d) { return ip().lut3(s, gammas, d); },
     0, false, Target::Src, false, nullptr, "lut3"},
    {"contrast", "contrast()", Layout::Any, Dst::Optional, Block::Origin,
     [](P s, P, P d) { return ip().contrast(s, lows, highs, d); }},
    {"mulC", "mulC()", Layout::Any, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().mulC(s, factors, true, d); }},
    {"add", "add()", Layout::Any, Dst::Optional, Block::RoiOrigin, [](P a, P b, P d) { return ip().add(a, b, d); }, 0,
     true},
    {"substract", "substract()", Layout::Any, Dst::Optional, Block::RoiOrigin,
     [](P a, P b, P d) { return ip().substract(a, b, d); }, 0, true},
    {"and", "and()", Layout::Any, Dst::Optional, Block::RoiOrigin, [](P a, P b, P d) { return ip().andLgc(a, b, d); },
     0, true, Target::Second},
    {"or", "or()", Layout::Any, Dst::Optional, Block::RoiOrigin, [](P a, P b, P d) { return ip().orLgc(a, b, d); }, 0,
     true, Target::Second},
    {"copy", "copy", Layout::Any, Dst::Required, Block::Clipped, [](P s, P, P d) { return ip().copy(s, d); }},
    {"mirror", "mirror()", Layout::Any, Dst::Optional, Block::Origin,
     [](P s, P, P d) { return ip().mirror(LxImageProcessor::Both, s, d); }},
    {"computeTreshold", "computeTreshold", Layout::Any, Dst::None, Block::RoiOrigin,
     [](P s, P, P) { return ip().computeTreshold(s, otsu); }, 0, false, Target::None},
    {"threshold", "threshold", Layout::Any, Dst::Optional, Block::Origin,
     [](P s, P, P d) { return ip().treshold(s, bandLow, bandHigh, d); }},
    {"thresholdAuto", "computeTreshold", Layout::Any, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().tresholdAuto(s, otsu, d); }, 0, false, Target::Src, false, "computeTreshold",
     nullptr, "threshold"},
    {"adaptTreshold", "adaptTreshold()", Layout::Grey, Dst::Optional, Block::Window,
     [](P s, P, P d) { return ip().adaptTreshold(s, d, 3, 2.0); }},
    {"YUVtoRGB", "YUVtoRGB()", Layout::Colour, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().YUVtoRGB(s, d); }},
    {"RGBtoYUV", "RGBtoYUV()", Layout::Colour, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().RGBtoYUV(s, d); }},
    {"LUVtoRGB", "LUVtoRGB()", Layout::Colour, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().LUVtoRGB(s, d); }},
    {"RGBtoLUV", "RGBtoLUV()", Layout::Colour, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().RGBtoLUV(s, d); }},
    {"HLStoRGB", "HLStoRGB()", Layout::Colour, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().HLStoRGB(s, d); }},
    {"RGBtoHLS", "RGBtoHLS()", Layout::Colour, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().RGBtoHLS(s, d); }},
    {"HSVtoRGB", "HSVtoRGB()", Layout::Colour, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().HSVtoRGB(s, d); }},
    {"RGBtoHSV", "RGBtoHSV()", Layout::Colour, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().RGBtoHSV(s, d); }},
    {"RGBtoGrayscale", "RGBtoGrayscale()", Layout::Colour, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().RGBtoGrayscale(s, d); }, 1, false, Target::Src, true},
    {"SwapRB", "SwapRB()", Layout::Colour, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().swapRB(s, d); }},
    {"colorTwist", "colorTwist()", Layout::Colour, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().colorTwist(s, twist, d); }},
    {"YUV422toRGB", "YUV422toRGB()", Layout::Packed, Dst::Required, Block::RoiOrigin,
     [](P s, P, P d) { return ip().YUV422toRGB(s, d); }, 3},
    {"convertChannelNum", "convertChannelNum()", Layout::Any, Dst::Required, Block::Whole,
     [](P s, P, P d) { return ip().convertChannelNum(s, d); }, -1},
    {"convertChannelNum", "convertChannelNum()", Layout::Any, Dst::None, Block::Whole,
     [](P s, P, P) { return ip().convertChannelNum(s, 4); }, 0, false, Target::Src, true},
    {"copyChannel", "copyChannel()", Layout::Any, Dst::Required, Block::Clipped,
     [](P s, P, P d) { return ip().copyChannel(s, s ? std::max(s->channels - 1, 0) : 0, d, 0); }, -1},
    {"blur", "blur()", Layout::Any, Dst::Optional, Block::Whole, [](P s, P, P d) { return ip().blur(s, 3, d); }},
    {"maxFilter", "maxFilter()", Layout::Any, Dst::Optional, Block::Whole,
     [](P s, P, P d) { return ip().maxFilter(s, 3, d); }},
    {"dilate_erode", "dilate_erode", Layout::Any, Dst::Optional, Block::Whole,
     [](P s, P, P d) { return ip().dilate_erode(s, -3, d); }},
    {"dilate_erode", "dilate_erode", Layout::Any, Dst::Optional, Block::Whole,
     [](P s, P, P d) { return ip().dilate_erode(s, 3, d); }},
    // An empty block builds no morphology state: the primitive refuses the missing state first.
    {"open", "open", Layout::Any, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().open(s, 1, d); }, 0, false, Target::Src, true, nullptr, nullptr, nullptr,
     ippStsNullPtrErr, 4},
    {"close", "close", Layout::Any, Dst::Optional, Block::RoiOrigin,
     [](P s, P, P d) { return ip().close(s, 1, d); }, 0, false, Target::Src, true, nullptr, nullptr, nullptr,
     ippStsNullPtrErr, 4},
    {"cannyEdges", "cannyEdges", Layout::Grey, Dst::Required, Block::Origin,
     [](P s, P, P d) { return ip().cannyEdges(s, d, 20.0f, 60.0f); }},
    {"mean", "mean", Layout::GreyOrColour, Dst::None, Block::Whole, [](P a, P b, P) { return ip().mean(a, b, 3); }, 0,
     true},
};

// The channel counts a source may have. Any, and every layout not listed, takes 1, 3 and 4; Packed
// takes only 2.
std::vector<int> layoutCounts(Layout layout) {
    switch (layout) {
    case Layout::Grey: return {1};
    case Layout::Colour: return {3, 4};
    case Layout::Packed: return {2};
    case Layout::GreyOrColour: return {1, 3};
    default: return {1, 3, 4};
    }
}

bool accepted(const std::vector<int>& counts, int channels) {
    return std::find(counts.begin(), counts.end(), channels) != counts.end();
}

// The count defaults() gives a source: 3 for Any, else the last count its layout takes. So Colour
// gives 4, GreyOrColour 3 and Grey 1.
int srcChannels(const Op& op) { return op.layout == Layout::Any ? 3 : layoutCounts(op.layout).back(); }

// dstChannels 0 ties the dst to the source's count, -1 lets it be 1, 3 or 4, and a positive value
// fixes it, as 3 for YUV422toRGB and 1 for RGBtoGrayscale.
std::vector<int> dstCounts(const Op& op, int src) {
    if (op.dstChannels == 0)
        return {src};
    if (op.dstChannels < 0)
        return {1, 3, 4};
    return {op.dstChannels};
}

// Counts a header may claim that the operation must refuse.
std::vector<int> refusedCounts(const std::vector<int>& accepted_) {
    // Tries -1 to 5. For Colour's {3, 4} this gives -1, 0, 1, 2 and 5; for Any's {1, 3, 4} it
    // gives -1, 0, 2 and 5.
    std::vector<int> out;
    for (int c : {-1, 0, 1, 2, 3, 4, 5})
        if (!accepted(accepted_, c))
            out.push_back(c);
    return out;
}

bool hasDst(const Op& op) { return op.dst != Dst::None; }

// Trace text such as lut3 (lut): the report name first, then the name that checks are recorded
// under.
std::string label(const Op& op) { return std::string(op.report) + " (" + op.name + ")"; }

std::string text(const LxImage::Roi& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x"
         + std::to_string(r.height);
}

// The images of one call; any of them may be absent.
struct Call {
    // Absent images are empty Image handles; ptr() turns them into null pointers for the call.
    Image src, second, dst;

    static P ptr(const Image& i) { return i ? i->get() : nullptr; }
    int run(const Op& op) { return op.run(ptr(src), ptr(second), ptr(dst)); }
    // Gives every present image the same ROI, so a region fault on one image cannot hide behind a
    // sound ROI on another.
    void setRois(const LxImage::Roi& roi) {
        for (Image* i : {&src, &second, &dst})
            if (*i)
                (*i)->image.roi = roi;
    }
};

// Source (and second source) of the operation's default layout and, when asked for, a
// destination of the source's size. In place, an operation that hands its source a new
// buffer gets a source of the library's own.
Call defaults(const Op& op, bool withDst, int w = 7, int h = 5, int extra = 5) {
    Call c;
    const int channels = srcChannels(op);
    // In place, an exchanging operation gets an Owned source. Every other source lies over a
    // foreign buffer whose row spacing is widened by extra.
    if (op.exchanges && !withDst)
        c.src.reset(new TestImage(TestImage::Owned(), w, h, channels, 1));
    else
        c.src = foreign(w, h, channels, 1, extra);
    // The second source and the dst take seeds 2 and 3 against the source's 1, so each image's
    // unchanged() compares with its own start.
    if (op.binary)
        c.second = foreign(w, h, channels, 2, extra);
    if (withDst)
        c.dst = foreign(w, h, dstCounts(op, channels).front(), 3, extra);
    return c;
}

// The record after a call that returned `got`: (returned, recorded code, name, cause).
void expectRecord(int got, int code, const char* function, int cause = 0) {
    // Compares the returned code, recorded code, recorded function and cause in one tuple. The
    // function is compared only for a non-zero code, so a success passes with any recorded name,
    // but its recorded code must be 0 and its cause must match.
    const Record r = record();
    EXPECT_EQ(std::make_tuple(got, r.code, code ? r.function.toStdString() : std::string(), r.cause),
              std::make_tuple(code, code, std::string(code ? function : ""), cause));
}

// After any call every buffer's guards and padding are intact; after a refusal no image
// changed, and a source that is not the call's target never changes.
void expectImages(Call& c, const Op& op, int code) {
    // Codes 1 to 3 count as completions, not refusals: mean with n 0 returns 1 and an odd-sized
    // YUV420 frame returns 3. Such calls are held only to the success rules.
    const bool refused = code > 3;
    const bool inPlace = !c.dst;
    // The call's images, each marked with whether the call may write it; a missing image is
    // skipped.
    const struct {
        const char* what;
        Image& image;
        bool target;
    } images[] = {
        {"src", c.src, inPlace && op.target == Target::Src},
        {"second", c.second, inPlace && op.target == Target::Second},
        {"dst", c.dst, true},
    };
    for (const auto& i : images) {
        if (!i.image)
            continue;
        // A result assigned to a source of the library's own buffer rewrites its padding too.
        if (!(inPlace && op.exchanges && &i.image == &c.src)) {
            EXPECT_TRUE(i.image->intact()) << i.what << ": a byte outside its pixels changed";
        }
        // A refusal must leave every image, target or not, exactly as it was.
        if (refused || !i.target) {
            EXPECT_TRUE(i.image->unchanged()) << i.what << " changed";
        }
    }
}

} // namespace

// ---------------------------------------------------------------- missing images

TEST(Hostile, MissingImagesAndBuffers) {
    // Each image slot is tried both missing and with a header whose data is null; slots the
    // operation does not have are skipped.
    enum Slot { Src, Second, Dst };
    for (const Op& op : kOps)
        for (Slot slot : {Src, Second, Dst})
            for (bool bufferless : {false, true}) {
                if ((slot == Second && !op.binary) || (slot == Dst && !hasDst(op)))
                    continue;
                // A missing optional dst is the in-place call.
                if (slot == Dst && !bufferless && op.dst == Dst::Optional)
                    continue;
                SCOPED_TRACE(label(op) + (bufferless ? " without buffer: " : " missing: ")
                             + (slot == Src ? "src" : slot == Second ? "second" : "dst"));
                // All images start sound, so the one made hostile is the only fault.
                Call c = defaults(op, hasDst(op));
                Image& hostile = slot == Src ? c.src : slot == Second ? c.second : c.dst;
                // The pointer is kept only in the bufferless case, so the header's buffer can be
                // put back after the call and before expectImages looks at it.
                uint8_t* kept = bufferless ? hostile->image.data : nullptr;
                if (bufferless)
                    hostile->image.data = nullptr; // the header stays
                else
                    hostile.reset();
                const int code = c.run(op);
                // Raw codes: 6 for a header without data and 7 for a missing image, recorded under
                // the operation's name whatever the slot.
                expectRecord(code, bufferless ? 6 : 7, op.name);
                if (bufferless)
                    hostile->image.data = kept;
                expectImages(c, op, code);
            }
}

// The dst is given two faults of its own, 2 channels and an INT_MAX ROI, yet the missing source
// must be what is reported, with 7.
TEST(Hostile, MissingSourceIsReportedBeforeAnyOtherFault) {
    for (const Op& op : kOps) {
        SCOPED_TRACE(label(op));
        Call c = defaults(op, hasDst(op));
        c.src.reset();
        if (c.dst) {
            c.dst->image.channels = 2;
            c.dst->image.roi = {INT_MAX, INT_MAX, INT_MAX, INT_MAX};
        }
        expectRecord(c.run(op), 7, op.name);
        expectImages(c, op, 7);
    }
}

// ---------------------------------------------------------------- channel counts

TEST(Hostile, ChannelCountsTheOperationDoesNotTake) {
    // Every count the layout does not take is tried on the source, in place and into a dst where
    // the operation allows each. A second source gets the same count, so the pair agrees and only
    // the count is wrong.
    for (const Op& op : kOps) {
        const std::vector<int> srcTaken = layoutCounts(op.layout);
        const char* layoutName = op.layoutName ? op.layoutName : op.name;
        for (int channels : refusedCounts(srcTaken))
            for (bool withDst : {false, true}) {
                if ((withDst && !hasDst(op)) || (!withDst && op.dst == Dst::Required))
                    continue;
                SCOPED_TRACE(label(op) + ": source of " + std::to_string(channels) + " channels"
                             + (withDst ? " into dst" : " in place"));
                Call c = defaults(op, withDst);
                c.src = foreign(7, 5, channels, 1);
                if (c.second)
                    c.second = foreign(7, 5, channels, 2);
                // 8 is the channel code, recorded under layoutName, which is lut3 for the lut3
                // entry.
                expectRecord(c.run(op), 8, layoutName);
                expectImages(c, op, 8);
            }
        if (hasDst(op)) {
            // The source keeps its default layout here, and the dst takes every count that
            // dstCounts does not allow. For an Any operation with dstChannels 0 the source has 3
            // channels, so -1, 0, 1, 2, 4 and 5 are refused.
            const std::vector<int> dstTaken = dstCounts(op, srcChannels(op));
            for (int channels : refusedCounts(dstTaken)) {
                SCOPED_TRACE(label(op) + ": dst of " + std::to_string(channels) + " channels");
                Call c = defaults(op, true);
                c.dst = foreign(7, 5, channels, 3);
                // A later stage may find the dst fault and record it under its own name, as
                // threshold does for thresholdAuto.
                expectRecord(c.run(op), 8, op.dstName ? op.dstName : layoutName);
                expectImages(c, op, 8);
            }
        }
        // The second source must match the first. With the default 3-channel source, second
        // sources of 1, 2 and 4 channels are refused, though 1 is a count each of these operations
        // takes on its own.
        if (op.binary)
            for (int channels : {1, 2, 4}) {
                SCOPED_TRACE(label(op) + ": second source of " + std::to_string(channels) + " channels");
                Call c = defaults(op, false);
                c.second = foreign(7, 5, channels, 2);
                expectRecord(c.run(op), 8, op.name);
                expectImages(c, op, 8);
            }
    }
}

// ---------------------------------------------------------------- regions

namespace {

struct RegionCase {
    const char* what;
    LxImage::Roi roi;
};

// On a 7 x 5 image. Blocks of pixels are at least 2 x 2, which mirroring about both axes needs.
const RegionCase kRegions[] = {
    {"empty", {0, 0, 0, 5}},
    {"negative width", {2, 1, -3, 2}},
    {"negative, far away", {INT_MAX, INT_MIN, INT_MIN, -1}},
    {"wider than the image", {0, 0, 8, 5}},
    {"INT_MAX square", {0, 0, INT_MAX, INT_MAX}},
    {"end past INT_MAX", {INT_MAX - 1, 0, 4, 2}},
    {"negative origin", {-1, -1, 3, 2}},
    {"INT_MIN origin", {INT_MIN, INT_MIN, 2, 2}},
    {"one past the last pixels", {6, 3, 2, 2}},
    {"the last pixels", {5, 3, 2, 2}},
    {"the whole image", {0, 0, 7, 5}},
};

// 64-bit coordinates keep x + width from wrapping: {INT_MAX - 1, 0, 4, 2} gives 2^31 + 2 > 7
// instead of a negative sum.
bool onImage(qint64 x, qint64 y, const LxImage::Roi& r) {
    return x >= 0 && y >= 0 && x + r.width <= 7 && y + r.height <= 5;
}

// The code for a region on every image of the call: an empty block is the
// primitive's to refuse (4), a block of pixels must lie on the image (5).
int regionCode(const Op& op, const LxImage::Roi& r, bool withDst) {
    const bool empty = r.width <= 0 || r.height <= 0;
    switch (op.block) {
    // Origin operations use only the ROI's size: {6, 3, 2, 2} runs at (0, 0) and gives 0.
    // RoiOrigin puts the same ROI at (6, 3), where 6 + 2 > 7 gives 5.
    case Block::Origin: return empty ? 4 : onImage(0, 0, r) ? 0 : 5;
    case Block::RoiOrigin: return empty ? 4 : onImage(r.x, r.y, r) ? 0 : 5;
    case Block::Window:
        // No primitive of ours refuses an empty block here: the facade refuses it as a size,
        // as it refuses an in-place ROI that is not the whole image (OpenCV would need the
        // temporary's ROI to match).
        if (empty || !onImage(r.x, r.y, r))
            return 5;
        return withDst || (r.width == 7 && r.height == 5) ? 0 : 5;
    // Whole and Clipped ignore the ROI here, so every case gives 0; Clipped operations are skipped
    // by the region test and covered by their own test.
    default: return 0;
    }
}

} // namespace

// Every operation except the Clipped ones meets every kRegions case, in place and into a dst where
// allowed, with the same ROI on all its images.
TEST(Hostile, RegionsAnywhereInTheIntRange) {
    for (const Op& op : kOps) {
        if (op.block == Block::Clipped)
            continue; // below, with a dst of the ROI's size
        for (const RegionCase& rc : kRegions)
            for (bool withDst : {false, true}) {
                if ((withDst && !hasDst(op)) || (!withDst && op.dst == Dst::Required))
                    continue;
                SCOPED_TRACE(label(op) + ", ROI " + rc.what + (withDst ? " into dst" : " in place"));
                Call c = defaults(op, withDst);
                c.setRois(rc.roi);
                // The code follows from the block alone. For example blur, a Whole operation, must
                // give 0 even for the INT_MAX square.
                const int expected = regionCode(op, rc.roi, withDst);
                const int code = c.run(op);
                // An empty block is the primitive's to refuse, so the record names the report and
                // carries emptyCause. A size refusal is recorded under sizeName if the entry has
                // one, else under name.
                expectRecord(code, expected, expected == 4 ? op.report : op.sizeName ? op.sizeName : op.name,
                             expected == 4 ? op.emptyCause : 0);
                expectImages(c, op, code);
            }
    }
}

// copy and copyChannel take the ROI's part on the source and leave the rest of dst black.
TEST(Hostile, CopiesOfRegionsAnywhereInTheIntRange) {
    // copy and copyChannel with a dst of exactly the ROI's size. The expected dst holds the
    // source's samples where the ROI lies on the 7 x 5 source and 0 everywhere else.
    struct Case {
        LxImage::Roi roi;
        int code;
    } cases[] = {
        {{-2, -1, 4, 3}, 0},
        {{5, 3, 4, 3}, 0},
        {{INT_MIN, -1, 9, 3}, 4}, // wholly beside the source: black, and the primitive's size status
        {{INT_MAX - 1, 0, 4, 2}, 4},
        {{INT_MIN, INT_MIN, 3, 2}, 4},
        {{-3, -3, 13, 11}, 0},
        {{0, 0, 7, 5}, 0},
    };
    for (bool channel : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(channel ? "copyChannel" : "copy") + " of ROI " + text(k.roi));
            auto src = foreign(7, 5, 3, 1);
            // The dst takes the ROI's size, so every case has a matching dst; copyChannel writes
            // into a one-channel dst.
            auto dst = foreign(k.roi.width, k.roi.height, channel ? 1 : 3, 3);
            src->image.roi = k.roi;
            const int code =
                channel ? ip().copyChannel(src->get(), 2, dst->get(), 0) : ip().copy(src->get(), dst->get());
            // A ROI wholly beside the source is refused by the primitive with ippStsSizeErr,
            // recorded as copy or copyChannel(), and the dst is still checked to be black.
            expectRecord(code, k.code, channel ? "copyChannel()" : "copy", k.code == 4 ? ippStsSizeErr : 0);
            EXPECT_TRUE(src->unchanged());
            EXPECT_TRUE(dst->intact());
            for (int y = 0; y < k.roi.height; ++y)
                for (int x = 0; x < k.roi.width; ++x)
                    for (int s = 0; s < dst->image.channels; ++s) {
                        // Source coordinates are taken in 64 bits. For {INT_MAX - 1, 0, 4, 2}, dst
                        // x 2 maps to 2^31, which stays off the source instead of wrapping onto
                        // it.
                        const qint64 sx = qint64(x) + k.roi.x, sy = qint64(y) + k.roi.y;
                        const bool on = sx >= 0 && sy >= 0 && sx < 7 && sy < 5;
                        // copyChannel copies source channel 2 into dst channel 0; copy is compared
                        // sample for sample.
                        const int expected = on ? sampleAt(int(sx), int(sy), channel ? 2 : s, 1) : 0;
                        ASSERT_EQ(at(dst->image, x, y, s), expected) << x << "," << y << " sample " << s;
                    }
        }
    // A ROI whose size no dst can have; copyChannel places the source's part by the ROI.
    auto src = foreign(7, 5, 3, 1);
    auto dst = foreign(7, 5, 3, 3);
    src->image.roi = {0, 0, INT_MAX, INT_MAX};
    expectRecord(ip().copy(src->get(), dst->get()), 5, "copy");
    EXPECT_TRUE(dst->unchanged());
    auto plane = foreign(7, 5, 1, 3);
    expectRecord(ip().copyChannel(src->get(), 1, plane->get(), 0), 0, "");
    EXPECT_TRUE(plane->intact());
    EXPECT_EQ(at(plane->image, 6, 4), sampleAt(6, 4, 1, 1));
}

// ---------------------------------------------------------------- steps

// Rows without padding (shorter than the 4-byte step) and rows far apart give the same
// pixels as the library's own images.
TEST(Hostile, ShortAndLongStepsGiveTheSamePixels) {
    // Each operation runs three times over the same pixels for every count its layout takes: first
    // on images of the library's own, which give the reference, then over caller buffers with
    // extra 0 (short step) and extra 13 (long step). Codes and pixels must match.
    for (const Op& op : kOps)
        for (int channels : layoutCounts(op.layout))
            for (bool withDst : {false, true}) {
                // Skipped: in-place runs of an exchanging operation, whose source must be the
                // library's own, and the count that passes the checks but is refused by the
                // primitive, 4 for open and close.
                if ((withDst && !hasDst(op)) || (!withDst && op.dst == Dst::Required) || (!withDst && op.exchanges)
                    || channels == op.refusedLater)
                    continue;
                // The dst takes the first allowed count: the source's own count for dstChannels 0,
                // and 1 for convertChannelNum's -1.
                const int dstChannels = dstCounts(op, channels).front();
                const auto make = [&](int extra) {
                    Call c;
                    const auto one = [&](int ch, int seed) {
                        return extra < 0 ? Image(new TestImage(TestImage::Owned(), 9, 4, ch, seed))
                                         : foreign(9, 4, ch, seed, extra);
                    };
                    c.src = one(channels, 1);
                    if (op.binary)
                        c.second = one(channels, 2);
                    if (withDst)
                        c.dst = one(dstChannels, 3);
                    // The ROI covers the whole 9 x 4 image, so every block kind works on the same
                    // pixels.
                    c.setRois({0, 0, 9, 4});
                    return c;
                };
                Call own = make(-1);
                const int ownCode = own.run(op);
                // The reference run must succeed, or there is nothing to compare.
                ASSERT_EQ(ownCode, 0) << label(op);
                for (int extra : {0, 13}) {
                    SCOPED_TRACE(label(op) + " " + std::to_string(channels) + " channels, "
                                 + (extra ? "long" : "short") + " step" + (withDst ? " into dst" : " in place"));
                    Call c = make(extra);
                    const int code = c.run(op);
                    EXPECT_EQ(code, ownCode);
                    expectImages(c, op, code);
                    EXPECT_EQ(c.src->pixels(), own.src->pixels());
                    if (op.binary) {
                        EXPECT_EQ(c.second->pixels(), own.second->pixels());
                    }
                    if (withDst) {
                        EXPECT_EQ(c.dst->pixels(), own.dst->pixels());
                    }
                }
            }
}

// ---------------------------------------------------------------- headers that lie

TEST(Hostile, HeadersThatLieAboutTheirBufferAreRefused) {
    // Each lying header is put in each slot in turn, over 64 bytes and keeping that slot's channel
    // count; every such call must be refused with 5.
    enum Slot { Src, Second, Dst };
    for (const Op& op : kOps)
        for (Slot slot : {Src, Second, Dst})
            for (const LyingHeader& lie : kLyingHeaders) {
                if ((slot == Second && !op.binary) || (slot == Dst && !hasDst(op)))
                    continue;
                SCOPED_TRACE(label(op) + ": " + lie.what + " in "
                             + (slot == Src ? "src" : slot == Second ? "second" : "dst"));
                // A block of one pixel: inside every header's claimed size but the negative ones.
                Call c = defaults(op, hasDst(op));
                // A Clipped operation needs a dst of the ROI's size, so its dst is cut to 1 x 1
                // before a lie replaces one of the images.
                if (c.dst && op.block == Block::Clipped)
                    c.dst = foreign(1, 1, c.dst->image.channels, 3);
                Image& hostile = slot == Src ? c.src : slot == Second ? c.second : c.dst;
                hostile.reset(new TestImage(lie.width, lie.height, hostile->image.channels, lie.step, 4, 64));
                c.setRois({0, 0, 1, 1});
                // A dst lie is recorded under dstName when the entry has one; every other lie is
                // recorded under sizeName, else name.
                const char* name = slot == Dst && op.dstName ? op.dstName : op.sizeName ? op.sizeName : op.name;
                const int code = c.run(op);
                expectRecord(code, 5, name);
                expectImages(c, op, code);
            }
}

// ---------------------------------------------------------------- shared buffers

// A dst that is its source, or a second header over its buffer, gives what a separate dst
// holding the same bytes would: the source is read as it was before the call.
TEST(Hostile, DestinationsSharingASourcesBuffer) {
    // Each operation and layout is run with its dst aliasing a source, either as the same object
    // or as a View header over that source's buffer. The result must equal what a separate dst
    // holding the same bytes gives.
    enum Over { OverSrc, OverSecond };
    struct Variant {
        const char* what;
        Over over;
        bool sameObject;
    } variants[] = {
        {"dst is src", OverSrc, true},
        {"dst header over src's buffer", OverSrc, false},
        {"dst is the second source", OverSecond, true},
        {"dst header over the second source's buffer", OverSecond, false},
    };
    const int w = 37, h = 4; // every vector width and a tail; taller than a 3 x 3 mask
    for (const Op& op : kOps)
        for (int channels : hasDst(op) ? layoutCounts(op.layout) : std::vector<int>())
            for (int dstChannels : dstCounts(op, channels))
                for (const Variant& v : variants) {
                    // A dst that is its source object cannot change its channel count, so
                    // sameObject runs only where the dst and source counts agree. A second source
                    // exists only for binary operations.
                    if ((v.over == OverSecond && !op.binary) || (v.sameObject && dstChannels != channels)
                        || channels == op.refusedLater)
                        continue;
                    SCOPED_TRACE(label(op) + " " + std::to_string(channels) + " to " + std::to_string(dstChannels)
                                 + " channels: " + v.what);
                    // One step fits rows of either count, plus 3 bytes: for RGBtoGrayscale, 37 * 3
                    // + 3 = 114.
                    const int step = w * std::max(channels, dstChannels) + 3;
                    const auto make = [&](int seed) {
                        Image i(new TestImage(w, h, channels, step, seed));
                        i->widenRows(w * std::max(channels, dstChannels));
                        return i;
                    };
                    // The expected result: separate images, dst starting with the shared bytes.
                    Call apart;
                    apart.src = make(1);
                    if (op.binary)
                        apart.second = make(2);
                    // apart's dst is seeded like the source it stands for, so it starts with the
                    // same bytes as the shared dst.
                    apart.dst = make(v.over == OverSrc ? 1 : 2);
                    // Only the header's count changes; the step from make() holds rows of either
                    // count.
                    apart.dst->image.channels = dstChannels;
                    const int expected = apart.run(op);
                    // The separate run must succeed for the comparison to mean anything.
                    ASSERT_EQ(expected, 0);

                    Call shared;
                    shared.src = make(1);
                    if (op.binary)
                        shared.second = make(2);
                    Image& owner = v.over == OverSrc ? shared.src : shared.second;
                    // A second header over the owner's buffer, claiming dstChannels per pixel.
                    View view(owner->image, dstChannels);
                    LxImage* dst = v.sameObject ? owner->get() : &view.image;
                    EXPECT_EQ(op.run(shared.src->get(), Call::ptr(shared.second), dst), expected);
                    EXPECT_TRUE(owner->intact());
                    EXPECT_EQ(owner->contents(), apart.dst->contents());
                    Image& other = v.over == OverSrc ? shared.second : shared.src;
                    if (other) {
                        // The source that dst does not share must not change.
                        EXPECT_TRUE(other->unchanged());
                    }
                }
}

// ---------------------------------------------------------------- parameters

namespace {

// One call with parameters outside their usual range: the source and optional dst layouts, the
// call itself, and the code, function and cause it must record. dstChannels 0, also written as
// false in some entries, means an in-place call.
struct ParamCase {
    const char* what;
    int channels;
    int dstChannels; // 0: no dst
    std::function<int(P src, P dst)> run;
    int code;
    const char* function;
    int cause;
};

// Non-finite, zero, negative and extreme parameters fed to the calls below.
double nanGammas[3] = {kNaN, kInf, -kInf};
double zeroGammas[3] = {0.0, -0.0, -1.0};
int wildLows[3] = {INT_MIN, -5, 300}, wildHighs[3] = {INT_MAX, 400, -7};
uchar invertedLow[3] = {200, 200, 200}, invertedHigh[3] = {100, 100, 100};
float nanTwist[3][4] = {{float(kNaN), 0, 0, 0}, {0, float(kInf), 0, 0}, {0, 0, -float(kInf), float(kNaN)}};
float hugeTwist[3][4] = {{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, 0, 0, 0}, {FLT_MIN, 0, 0, -FLT_MAX}};

// Where no refusal is defined, the code the operation gives now is asserted:
// non-finite and out-of-range curves and matrices map every sample to some byte.
const ParamCase kParams[] = {
    {"lut, NaN gamma", 1, 1, [](P s, P d) { return ip().lut(s, kNaN, d); }, 0, "", 0},
    {"lut, infinite gamma", 1, 0, [](P s, P d) { return ip().lut(s, kInf, d); }, 0, "", 0},
    {"lut, gamma -inf", 1, 1, [](P s, P d) { return ip().lut(s, -kInf, d); }, 0, "", 0},
    {"lut, gamma 0", 1, 1, [](P s, P d) { return ip().lut(s, 0.0, d); }, 0, "", 0},
    {"lut, gamma -0", 1, 0, [](P s, P d) { return ip().lut(s, -0.0, d); }, 0, "", 0},
    {"lut, gamma DBL_MIN", 1, 1, [](P s, P d) { return ip().lut(s, DBL_MIN, d); }, 0, "", 0},
    {"lut3, non-finite gammas", 3, 3, [](P s, P d) { return ip().lut3(s, nanGammas, d); }, 0, "", 0},
    {"lut3, zero and negative gammas", 4, 0, [](P s, P d) { return ip().lut3(s, zeroGammas, d); }, 0, "", 0},
    {"lut3, no gammas", 3, 3, [](P s, P d) { return ip().lut3(s, nullptr, d); }, 4, "lut3", ippStsNullPtrErr},
    {"contrast, no low", 3, 3, [](P s, P d) { return ip().contrast(s, nullptr, highs, d); }, 4, "contrast()",
     ippStsNullPtrErr},
    {"contrast, no high", 1, 0, [](P s, P d) { return ip().contrast(s, lows, nullptr, d); }, 4, "contrast()",
     ippStsNullPtrErr},
    {"contrast, bounds beyond the samples", 4, 4, [](P s, P d) { return ip().contrast(s, wildLows, wildHighs, d); },
     0, "", 0},
    {"mulC, no factors", 4, 0, [](P s, P d) { return ip().mulC(s, nullptr, true, d); }, 4, "mulC()",
     ippStsNullPtrErr},
    {"threshold, no low", 3, 3, [](P s, P d) { return ip().treshold(s, nullptr, bandHigh, d); }, 4, "threshold",
     ippStsNullPtrErr},
    {"threshold, no high", 1, 0, [](P s, P d) { return ip().treshold(s, bandLow, nullptr, d); }, 4, "threshold",
     ippStsNullPtrErr},
    {"threshold, band upside down", 3, false,
     [](P s, P d) { return ip().treshold(s, invertedLow, invertedHigh, d); }, 4, "threshold", ippStsThresholdErr},
    {"computeTreshold, no result", 3, 0, [](P s, P) { return ip().computeTreshold(s, nullptr); }, 4,
     "computeTreshold", ippStsNullPtrErr},
    {"thresholdAuto, no result wanted", 4, 4, [](P s, P d) { return ip().tresholdAuto(s, nullptr, d); }, 0, "", 0},
    {"colorTwist, no matrix", 3, 3, [](P s, P d) { return ip().colorTwist(s, nullptr, d); }, 4, "colorTwist()",
     ippStsNullPtrErr},
    {"colorTwist, no matrix in place", 4, 0, [](P s, P d) { return ip().colorTwist(s, nullptr, d); }, 4,
     "colorTwist()", ippStsNullPtrErr},
    {"colorTwist, non-finite matrix", 3, 3, [](P s, P d) { return ip().colorTwist(s, nanTwist, d); }, 0, "", 0},
    {"colorTwist, FLT_MAX matrix", 4, 0, [](P s, P d) { return ip().colorTwist(s, hugeTwist, d); }, 0, "", 0},
    {"mirror, direction -1", 3, 3, [](P s, P d) { return ip().mirror(LxImageProcessor::Direction(-1), s, d); }, 0,
     "", 0},
    {"mirror, direction INT_MAX", 1, false,
     [](P s, P d) { return ip().mirror(LxImageProcessor::Direction(INT_MAX), s, d); }, 0, "", 0},
    {"copyChannel, source channel -1", 3, 4, [](P s, P d) { return ip().copyChannel(s, -1, d, 0); }, 8,
     "copyChannel", 0},
    {"copyChannel, source channel 3 of 3", 3, 4, [](P s, P d) { return ip().copyChannel(s, 3, d, 0); }, 8,
     "copyChannel", 0},
    {"copyChannel, source channel INT_MIN", 4, 4, [](P s, P d) { return ip().copyChannel(s, INT_MIN, d, 1); }, 8,
     "copyChannel", 0},
    {"copyChannel, dst channel 4 of 4", 4, 4, [](P s, P d) { return ip().copyChannel(s, 0, d, 4); }, 8,
     "copyChannel", 0},
    {"copyChannel, dst channel INT_MAX", 1, 4, [](P s, P d) { return ip().copyChannel(s, 0, d, INT_MAX); }, 8,
     "copyChannel", 0},
    {"convertChannelNum to 0", 3, 0, [](P s, P) { return ip().convertChannelNum(s, 0); }, 8, "convertChannelNum",
     0},
    {"convertChannelNum to 2", 1, 0, [](P s, P) { return ip().convertChannelNum(s, 2); }, 8, "convertChannelNum",
     0},
    {"convertChannelNum to 5", 4, 0, [](P s, P) { return ip().convertChannelNum(s, 5); }, 8, "convertChannelNum",
     0},
    {"convertChannelNum to INT_MIN", 3, 0, [](P s, P) { return ip().convertChannelNum(s, INT_MIN); }, 8,
     "convertChannelNum", 0},
    {"convertChannelNum to its own count", 4, 0, [](P s, P) { return ip().convertChannelNum(s, 4); }, 0, "", 0},
    // OpenCV takes odd windows above 1; its refusal is code 9. A window far beyond the
    // image is refused before OpenCV allocates for it.
    {"adaptTreshold, block 0", 1, 1, [](P s, P d) { return ip().adaptTreshold(s, d, 0, 0); }, 9,
     "adaptTreshold()", 0},
    {"adaptTreshold, block 1", 1, 0, [](P s, P d) { return ip().adaptTreshold(s, d, 1, 0); }, 9,
     "adaptTreshold()", 0},
    {"adaptTreshold, even block", 1, 1, [](P s, P d) { return ip().adaptTreshold(s, d, 4, 0); }, 9,
     "adaptTreshold()", 0},
    {"adaptTreshold, block -3", 1, 0, [](P s, P d) { return ip().adaptTreshold(s, d, -3, 0); }, 9,
     "adaptTreshold()", 0},
    {"adaptTreshold, block INT_MIN", 1, 1, [](P s, P d) { return ip().adaptTreshold(s, d, INT_MIN, 0); }, 9,
     "adaptTreshold()", 0},
    {"adaptTreshold, block INT_MAX", 1, 0, [](P s, P d) { return ip().adaptTreshold(s, d, INT_MAX, 0); }, 5,
     "adaptTreshold", 0},
    {"adaptTreshold, block larger than the image", 1, 1, [](P s, P d) { return ip().adaptTreshold(s, d, 13, 0); },
     0, "", 0},
    {"adaptTreshold, NaN offset", 1, 0, [](P s, P d) { return ip().adaptTreshold(s, d, 3, kNaN); }, 0, "", 0},
    {"adaptTreshold, infinite offset", 1, 1, [](P s, P d) { return ip().adaptTreshold(s, d, 3, -kInf); }, 0, "",
     0},
    // A mask of nothing is the primitive's to refuse; one beyond the image the facade's. An empty
    // element or a disc no state can be built for reaches the primitive as a missing pointer.
    {"blur, mask 0", 3, 0, [](P s, P d) { return ip().blur(s, 0, d); }, 4, "blur()", ippStsMaskSizeErr},
    {"blur, mask UINT_MAX", 1, 1, [](P s, P d) { return ip().blur(s, UINT_MAX, d); }, 5, "blur", 0},
    {"maxFilter, mask 0", 4, 0, [](P s, P d) { return ip().maxFilter(s, 0, d); }, 4, "maxFilter()", ippStsMaskSizeErr},
    {"maxFilter, mask 0 into dst", 1, 1,
     [](P s, P d) { return ip().maxFilter(s, 0, d); }, 4, "maxFilter()", ippStsMaskSizeErr},
    {"maxFilter, mask 2^31", 3, 0, [](P s, P d) { return ip().maxFilter(s, 0x80000000u, d); }, 5, "maxFilter", 0},
    {"maxFilter, mask UINT_MAX", 3, 3, [](P s, P d) { return ip().maxFilter(s, UINT_MAX, d); }, 5, "maxFilter", 0},
    {"dilate_erode, size INT_MIN", 1, 0,
     [](P s, P d) { return ip().dilate_erode(s, INT_MIN, d); }, 5, "dilate_erode", 0},
    {"dilate_erode, size INT_MAX", 4, 4,
     [](P s, P d) { return ip().dilate_erode(s, INT_MAX, d); }, 5, "dilate_erode", 0},
    {"dilate_erode, size 0", 3, 0,
     [](P s, P d) { return ip().dilate_erode(s, 0, d); }, 4, "dilate_erode", ippStsNullPtrErr},
    {"open, radius 0", 1, 1, [](P s, P d) { return ip().open(s, 0, d); }, 0, "", 0},
    {"open, radius UINT_MAX", 3, 0, [](P s, P d) { return ip().open(s, UINT_MAX, d); }, 4, "open", ippStsNullPtrErr},
    {"close, radius INT_MAX", 1, 1, [](P s, P d) { return ip().close(s, INT_MAX, d); }, 4, "close", ippStsNullPtrErr},
    {"cannyEdges, NaN thresholds", 1, 1,
     [](P s, P d) { return ip().cannyEdges(s, d, float(kNaN), float(kNaN)); }, 0, "", 0},
    {"cannyEdges, low above high", 1, 1,
     [](P s, P d) { return ip().cannyEdges(s, d, 90.0f, 10.0f); }, 4, "cannyEdges", ippStsBadArgErr},
    {"cannyEdges, negative and infinite", 1, 1,
     [](P s, P d) { return ip().cannyEdges(s, d, -float(kInf), float(kInf)); }, 4, "cannyEdges",
     ippStsBadArgErr},
    {"mean, n 0", 1, 0, [](P s, P) { return ip().mean(s, s, 0); }, 1, "mean - aN<=0", 0},
    {"mean, n UINT_MAX", 3, 0, [](P s, P) { return ip().mean(s, s, UINT_MAX); }, 0, "", 0},
};

} // namespace

// Each case runs on a fresh 7 x 5 source with seed 1 and, if asked, a dst with seed 3; the guards
// must hold whatever the code.
TEST(Hostile, ParametersOutsideTheirRange) {
    for (const ParamCase& k : kParams) {
        SCOPED_TRACE(k.what);
        Call c;
        c.src = foreign(7, 5, k.channels, 1);
        if (k.dstChannels)
            c.dst = foreign(7, 5, k.dstChannels, 3);
        const int code = k.run(c.src->get(), Call::ptr(c.dst));
        expectRecord(code, k.code, k.function, k.cause);
        EXPECT_TRUE(c.src->intact());
        if (c.dst) {
            EXPECT_TRUE(c.dst->intact());
        }
        // The source may change only as the target of a successful in-place call; with a dst, or
        // after a refusal, it keeps its pixels.
        if (code != 0 || c.dst) {
            EXPECT_TRUE(c.src->unchanged());
        }
        if (code != 0 && c.dst) {
            EXPECT_TRUE(c.dst->unchanged());
        }
    }
}

// YUV420toRGB over a caller's planes. An 8 x 4 frame needs 32 luma bytes plus two 4 x 2 chroma
// planes, 48 in all. The 7 x 5 frame gets 35 luma bytes and two 3 x 2 planes, 47 in all, and
// completes with code 3.
TEST(Hostile, YUV420FromBuffersOfAnySize) {
    struct Case {
        const char* what;
        int w, h;
        qint64 bytes; // the caller's buffer; -1: none
        uint size;    // what the caller claims
        int code;
        const char* function;
        int cause;
    } cases[] = {
        {"no data", 8, 4, -1, 48, 7, "YUV420toRGB", 0},
        {"size 0", 8, 4, 48, 0, 5, "YUV420toRGB", 0},
        {"one byte short", 8, 4, 47, 47, 5, "YUV420toRGB", 0},
        {"size claimed beyond the planes", 8, 4, 48, UINT_MAX, 0, "", 0},
        {"exact planes", 8, 4, 48, 48, 0, "", 0},
        {"no whole block", 1, 1, 16, 16, 5, "YUV420toRGB", 0},
        {"odd width and height", 7, 5, 7 * 5 + 2 * 3 * 2, 7 * 5 + 2 * 3 * 2, 3, "YUV420toRGB()", 35},
    };
    for (const Case& k : cases)
        for (bool packedRows : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (packedRows ? ", dst rows 3 x width apart" : ""));
            // A negative byte count gives an empty buffer, and the call is passed nullptr instead.
            Buffer planes(size_t(std::max<qint64>(k.bytes, 0)), 5);
            // Each case runs with dst rows packed at 3 * width and again with 7 bytes of padding
            // per row.
            Image dst(new TestImage(k.w, k.h, 3, packedRows ? 3 * k.w : 3 * k.w + 7, 3));
            const int code = ip().YUV420toRGB(k.bytes < 0 ? nullptr : planes.data(), k.size, dst->get());
            expectRecord(code, k.code, k.function, k.cause);
            EXPECT_TRUE(planes.unchanged());
            EXPECT_TRUE(dst->intact());
            // Only refusals, codes above 3, must leave the dst as it was.
            if (code > 3) {
                EXPECT_TRUE(dst->unchanged());
            }
        }
}

// generateGammaCurve, given counts from INT_MIN to 3 and a NaN gamma, must stay inside buffers of
// max(count, 0) ints; negative counts get empty buffers.
TEST(Hostile, GammaCurvesOfAnyCount) {
    for (int count : {INT_MIN, -1, 0, 1, 2, 3}) {
        SCOPED_TRACE("count " + std::to_string(count));
        const size_t n = size_t(std::max(count, 0));
        Buffer values(n * sizeof(int), 1), levels(n * sizeof(int), 2);
        ip().generateGammaCurve(reinterpret_cast<int*>(values.data()), reinterpret_cast<int*>(levels.data()), count,
                                kNaN);
        EXPECT_TRUE(values.guardsIntact());
        EXPECT_TRUE(levels.guardsIntact());
        // With at least one level, the last level must be 255, even for a NaN gamma.
        if (count >= 1) {
            int last = 0;
            // memcpy reads the int without assuming the byte buffer is aligned for one.
            std::memcpy(&last, levels.data() + (n - 1) * sizeof(int), sizeof last);
            EXPECT_EQ(last, 255);
        }
        // With one output missing, the call must still not write past the other buffer.
        ip().generateGammaCurve(nullptr, reinterpret_cast<int*>(levels.data()), count, 1.0);
        ip().generateGammaCurve(reinterpret_cast<int*>(values.data()), nullptr, count, 1.0);
        EXPECT_TRUE(values.guardsIntact());
    }
}

// ---------------------------------------------------------------- LxImage members

namespace {

// Images of every channel count with long rows, and headers that lie about their buffer.
std::vector<Image> memberImages() {
    // Four sound 7 x 5 images of 1 to 4 channels with rows spaced by extra 6, then every lying
    // header at 1 and 3 channels over 64 bytes.
    std::vector<Image> out;
    for (int channels : {1, 2, 3, 4})
        out.push_back(foreign(7, 5, channels, 1, 6));
    for (const LyingHeader& lie : kLyingHeaders)
        for (int channels : {1, 3})
            out.emplace_back(new TestImage(lie.width, lie.height, channels, lie.step, 1, 64));
    return out;
}

std::string describe(const LxImage& i) {
    return std::to_string(i.width) + "x" + std::to_string(i.height) + "x" + std::to_string(i.channels) + " step "
         + std::to_string(i.step);
}

// A header can hold its rows only when no size is negative and the step covers width * channels.
// The product is computed in 64 bits, since INT_MAX * 3 would wrap in int.
bool holdsRows(const LxImage& i) {
    return i.width >= 0 && i.height >= 0 && i.step >= 0 && qint64(i.step) >= qint64(i.width) * i.channels;
}

const LxImage::Roi kMemberRois[] = {
    {0, 0, 7, 5},          {2, 1, 3, 2},    {-3, -2, 5, 4}, {5, 3, 9, 9}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    {INT_MAX - 1, 0, 4, 2}, {0, 0, INT_MAX, INT_MAX}, {0, 0, -1, 3}, {3, 3, 0, 0},
};

} // namespace

// fillColor writes the ROI's size from the ROI origin (or pixel (0, 0)), clipped to the image.
TEST(HostileImage, FillColorStaysOnThePixels) {
    // fillColor(11, -1, 33) is tried on every member image and ROI, at the ROI's origin or at (0,
    // 0). A header that cannot hold its rows, or that has 2 channels, must stay unchanged.
    // Otherwise samples inside the block, clipped to the image, take 11 in channel 0 and 33 in
    // channel 2, and all others keep their bytes.
    for (Image& image : memberImages())
        for (const LxImage::Roi& roi : kMemberRois)
            for (bool useRoi : {false, true}) {
                LxImage& i = image->image;
                SCOPED_TRACE(describe(i) + " ROI " + text(roi) + (useRoi ? " at the ROI" : ""));
                const std::vector<uint8_t> before = image->contents();
                i.roi = roi;
                i.fillColor(11, -1, 33, useRoi);
                ASSERT_TRUE(image->intact());
                if (!holdsRows(i) || i.channels == 2) {
                    EXPECT_TRUE(image->unchanged());
                    continue;
                }
                const qint64 x0 = useRoi ? roi.x : 0, y0 = useRoi ? roi.y : 0;
                // -1 leaves a channel as it is, and so does the fourth value, which covers the
                // fourth channel.
                const int values[4] = {11, -1, 33, -1};
                const std::vector<uint8_t> after = image->contents();
                for (int y = 0; y < i.height; ++y)
                    for (int x = 0; x < i.width; ++x)
                        for (int c = 0; c < i.channels; ++c) {
                            // x0 is 64-bit, so x0 + width cannot wrap: {INT_MIN, INT_MIN, INT_MAX,
                            // INT_MAX} at the ROI gives x0 + width = -1, and no pixel is inside.
                            const bool inside = x >= x0 && y >= y0 && x < x0 + roi.width && y < y0 + roi.height;
                            const size_t offset = size_t(y) * i.step + size_t(x) * i.channels + c;
                            const int value = inside && values[c] >= 0 ? values[c] : before[offset];
                            ASSERT_EQ(after[offset], value) << x << "," << y << " sample " << c;
                        }
                image->buffer()->settle();
            }
}

// Two swapRB calls must restore every image for any ROI, and getDataAt with any coordinates must
// not write to the pixels.
TEST(HostileImage, InPlaceMembersStayOnThePixels) {
    for (Image& image : memberImages())
        for (const LxImage::Roi& roi : kMemberRois) {
            LxImage& i = image->image;
            SCOPED_TRACE(describe(i) + " ROI " + text(roi));
            i.roi = roi;
            i.swapRB();
            i.swapRB();
            EXPECT_TRUE(image->unchanged()) << "swapping twice restores";

            uchar r = 1, g = 2, b = 3;
            i.getDataAt(roi.x, roi.y, r, g, b, UINT_MAX);
            i.getDataAt(roi.width, roi.height, r, g, b, 2);
            if (!holdsRows(i)) {
                // For a header that cannot hold its rows, getDataAt must give 0 in all three
                // outputs, which started at 1, 2 and 3.
                EXPECT_EQ(r + g + b, 0) << "a header that cannot hold its rows has no pixels";
            }
            EXPECT_TRUE(image->unchanged());
        }
}

TEST(HostileImage, ViewsAndCopiesOfRegions) {
    for (Image& image : memberImages()) {
        LxImage& i = image->image;
        SCOPED_TRACE(describe(i));
        const bool sane = holdsRows(i);
        const QRect rects[] = {
            QRect(),
            QRect(QPoint(2, 1), QPoint(4, 3)),
            QRect(QPoint(INT_MAX - 1, 0), QPoint(INT_MAX, 3)),
            QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX)),
            QRect(QPoint(-1, -1), QPoint(2, 2)),
            QRect(QPoint(3, 3), QPoint(2, 2)),
        };
        for (const QRect& rect : rects) {
            // The rectangles include a null one, one reaching INT_MAX, one spanning all ints and
            // one with its corners swapped.
            const QImage q = i.getQImage(rect);
            if (!sane) {
                EXPECT_TRUE(q.isNull()) << "a header that cannot hold its rows has no pixels";
            } else if (!q.isNull()) {
                EXPECT_LE(q.width(), i.width);
                EXPECT_LE(q.height(), i.height);
            }
        }
        EXPECT_TRUE(image->unchanged());

        // Float copies from pixel (0, 0) over the ROI's size clipped to the image.
        const qint64 floatStep = (qint64(std::max(i.width, 0)) * std::max(i.channels, 0) * 4 + 31) / 32 * 32;
        for (const LxImage::Roi& roi : kMemberRois) {
            i.roi = roi;
            const int rows = std::max(0, std::min(roi.height, i.height));
            Buffer floats(sane && floatStep > 0 ? size_t(floatStep) * rows : 0, 2);
            EXPECT_TRUE(i.getBufferCopy32f(reinterpret_cast<float*>(floats.data()), 0.f, 1.f));
            EXPECT_TRUE(floats.guardsIntact());
        }
        EXPECT_TRUE(image->unchanged());

        // Whole-buffer copies take exactly height x step bytes, which no negative count gives.
        const qint64 size = qint64(i.height) * i.step;
        const bool copies = i.height >= 0 && i.step >= 0;
        Buffer out(copies ? size_t(size) : 16, 3);
        // One byte more than the image holds is refused. Exactly height * step bytes copies, byte
        // for byte, when neither factor is negative.
        EXPECT_FALSE(i.getBufferCopy(out.data(), uint(size + 1)));
        EXPECT_EQ(i.getBufferCopy(out.data(), uint(size)), copies);
        EXPECT_TRUE(out.guardsIntact());
        if (copies) {
            EXPECT_EQ(0, std::memcmp(out.data(), i.data, size_t(size)));
        }
        EXPECT_FALSE(i.getBufferCopy(nullptr, 4));
        EXPECT_TRUE(image->unchanged());
    }
}

// grayToRGB and convertToRGB must refuse every lying header without changing its pixels or channel
// count. grayToRGB reports 5 for a grey header and 8 for a 4-channel one; convertToRGB reports 5
// for both.
TEST(HostileImage, RgbConversionsRefuseHeadersThatCannotHoldTheirRows) {
    for (const LyingHeader& lie : kLyingHeaders)
        for (int channels : {1, 4}) {
            Image image(new TestImage(lie.width, lie.height, channels, lie.step, 1, 64));
            SCOPED_TRACE(describe(image->image));
            const LxAppError grey = image->image.grayToRGB();
            EXPECT_EQ(grey.getCode(), channels == 1 ? 5 : 8);
            EXPECT_EQ(image->image.convertToRGB().getCode(), 5);
            EXPECT_TRUE(image->unchanged());
            EXPECT_EQ(image->image.channels, channels);
        }
}

// Copies read each row with the other's step, never more than the row or its step holds.
TEST(HostileImage, CopiesOfHostileHeaders) {
    for (Image& image : memberImages()) {
        LxImage& i = image->image;
        SCOPED_TRACE(describe(i));
        {
            LxImage copy(i);
            // Only a header of 1 to 4 channels, with positive size and room for its rows, is
            // expected to give a copy with data. Each row is then compared over width * channels
            // bytes, each side using its own step.
            if (i.channels >= 1 && i.channels <= 4 && holdsRows(i) && i.width > 0 && i.height > 0) {
                ASSERT_NE(copy.data, nullptr);
                const size_t row = size_t(i.width) * i.channels;
                for (int y = 0; y < i.height; ++y)
                    EXPECT_EQ(0, std::memcmp(copy.data + y * copy.step, i.data + y * i.step, row)) << "row " << y;
            }
            LxImage assigned(3, 3, 1);
            // Assignment from a hostile header must leave its source untouched; the result is not
            // checked.
            assigned = i;
        }
        EXPECT_TRUE(image->unchanged());
    }
    // Into an image over a caller's buffer: only its pixels change.
    for (int extra : {0, 9}) {
        auto target = foreign(7, 5, 3, 1, extra);
        auto other = foreign(7, 5, 3, 2, extra + 4);
        // Assigning into an image over a caller's buffer writes only its pixels: the guards hold
        // and the pixels equal the source's, even though the source's extra is 4 more.
        target->image = other->image;
        EXPECT_TRUE(target->intact());
        EXPECT_EQ(target->pixels(), other->pixels());
        // Self-assignment keeps the pixels.
        target->image = target->image;
        EXPECT_EQ(target->pixels(), other->pixels());
        // From a second header over the same buffer: with the same step every row stays; with
        // a shorter one rows overlap their sources, which only a move may copy.
        View same(target->image, 3);
        target->image = same.image;
        EXPECT_EQ(target->pixels(), other->pixels());
        // A step of 21, tight for 7 three-channel pixels, is below the target's, so here only
        // intact() is required, not the pixels.
        same.image.step = 7 * 3;
        target->image = same.image;
        EXPECT_TRUE(target->intact());
    }
}

TEST(HostileImage, SettersReadOnlyTheCallersBuffer) {
    LxImage image(5, 3, 3);
    // correctStep(5, 3) gives the step of a 5-pixel, 3-channel row; the buffer holds 3 such rows.
    const int step = LxImage::correctStep(5, 3);
    Buffer pixels(size_t(step) * 3, 1);
    image.setImage(5, 3, 3, pixels.data(), 4); // equal dimensions: copied into the buffer
    image.setImage(6, 2, 3, nullptr, 4);
    Buffer other(size_t(LxImage::correctStep(6, 1)) * 2, 2);
    image.setImage(6, 2, 1, other.data(), 4);
    EXPECT_EQ(image.channels, 1);
    // The counts -1, 0, 2 and 5 leave the image at 1 channel.
    for (int channels : {-1, 0, 2, 5}) {
        image.setImage(6, 2, channels, other.data(), 4);
        EXPECT_EQ(image.channels, 1) << channels << " channels change nothing";
    }
    // A width of -3, 0 or INT_MAX with INT_MAX rows leaves the image without a buffer.
    for (int w : {-3, 0, INT_MAX}) {
        image.setImage(w, INT_MAX, 3, other.data(), 4);
        EXPECT_EQ(image.data, nullptr) << "no buffer for " << w << " x INT_MAX";
    }
    image.setImage(6, 2, 1, other.data(), 4);
    EXPECT_TRUE(pixels.unchanged());
    EXPECT_TRUE(other.unchanged());

    // The size-only setter is given a size one past the buffer, a null pointer and the exact size;
    // the checks at the end require that other is never changed.
    image.setImage(uint(other.size() + 1), other.data());
    image.setImage(uint(other.size()), nullptr);
    image.setImage(uint(other.size()), other.data());

    // 6 x 2 samples of 16 bits, 24 bytes.
    Buffer words(size_t(6) * 2 * 2, 3);
    image.setImage16(6, 2, 1, reinterpret_cast<ushort*>(words.data()));
    EXPECT_NE(image.data, nullptr);
    // Widths of INT_MAX and -6, and INT_MAX by INT_MAX, leave no buffer.
    image.setImage16(INT_MAX, 2, 1, reinterpret_cast<ushort*>(words.data()));
    EXPECT_EQ(image.data, nullptr);
    image.setImage16(-6, 2, 3, reinterpret_cast<ushort*>(words.data()));
    EXPECT_EQ(image.data, nullptr);
    image.setImage16(INT_MAX, INT_MAX, 3, reinterpret_cast<ushort*>(words.data()));
    EXPECT_EQ(image.data, nullptr);

    // 64 bytes hold the 6 x 2 floats of 48 bytes; a NaN, infinite or -FLT_MAX lower bound still
    // gives an image.
    Buffer floats(size_t(32) * 2, 4);
    for (float bound : {float(kNaN), float(kInf), -FLT_MAX}) {
        image.setImage32f(6, 2, 1, reinterpret_cast<float*>(floats.data()), bound, 1.f);
        EXPECT_NE(image.data, nullptr);
    }
    image.setImage32f(INT_MAX, INT_MAX, 4, reinterpret_cast<float*>(floats.data()), 0.f, 1.f);
    EXPECT_EQ(image.data, nullptr);
    // None of the caller's buffers may change, whatever the setters were given.
    for (Buffer* b : {&pixels, &other, &words, &floats}) {
        EXPECT_TRUE(b->unchanged());
    }
}

TEST(HostileImage, RoiArithmeticNeverWraps) {
    // ROI sums that would pass INT_MAX, such as x INT_MAX with width 1 or y 0 with INT_MAX rows,
    // must count as outside.
    LxImage image(7, 5, 1);
    image.roi = {INT_MAX, 0, 1, 1};
    EXPECT_FALSE(image.isRoiInside());
    image.roi = {0, INT_MAX, 1, INT_MAX};
    EXPECT_FALSE(image.isRoiInside());
    image.roi = {1, 1, 2, 2};
    // setInnerRoi with an x of UINT_MAX leaves the ROI as it was. From (3, 2) with UINT_MAX sizes,
    // it clips to the 7 - 3 = 4 by 5 - 2 = 3 pixels left on the image.
    image.setInnerRoi(UINT_MAX, 0, 4, 4);
    EXPECT_EQ(image.roi.x, 1) << "wholly outside: unchanged";
    image.setInnerRoi(3, 2, UINT_MAX, UINT_MAX);
    EXPECT_EQ(image.roi.x, 3);
    EXPECT_EQ(image.roi.width, 4);
    EXPECT_EQ(image.roi.height, 3);
    // A QRect from INT_MIN to INT_MAX spans 2^32 pixels; its width is stored as INT_MAX and the
    // ROI is not inside.
    image.setQRoi(QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX)));
    EXPECT_EQ(image.roi.width, INT_MAX);
    EXPECT_FALSE(image.isRoiInside());
}
