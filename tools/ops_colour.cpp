// lximage subcommands and demo steps of the colour operations.
#include "commands.h"
#include "demo.h"
#include "image_io.h"
#include "ops_pixel_args.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lximage {
namespace {

using ConversionOp = int (LxImageProcessor::*)(LxImage*, LxImage*);

// Whole numbers in [min, max] from positional argument `index`.
int integerArg(const Invocation& inv, size_t index, int min, int max) {
    // strtol in base 10; empty words, trailing characters ("12x" leaves end on 'x') and values
    // outside [min, max] ("300" for 0 to 255) are usage errors.
    const std::string& word = inv.arg(index);
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || v < min || v > max)
        usageError(inv.command() + ": argument " + std::to_string(index + 1) + " must be a whole number from " +
                   std::to_string(min) + " to " + std::to_string(max) + ", got '" + word + "'");
    return int(v);
}

// --size WxH of a raw camera frame.
void frameSize(const Invocation& inv, int& w, int& h) {
    const std::string text = inv.text("size", "");
    char tail = 0;
    // The %c catches trailing text: "640x480" converts 2 items, "640x480p" converts 3 and fails,
    // and a missing --size ("") fails too; each side must be 1 to 65535.
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 65535 || h > 65535)
        usageError(inv.command() + ": --size WxH is required (positive width and height), got '" + text + "'");
}

std::vector<uchar> readRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        runtimeError("cannot read '" + path + "'");
    // Reads the whole file as bytes; an empty file gives an empty vector.
    return std::vector<uchar>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeRaw(const std::string& path, const std::vector<uchar>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The stream state is checked after writing, so a failed open or a short write both throw.
    if (!out)
        runtimeError("cannot write '" + path + "'");
}

int runConversion(const Invocation& inv, ConversionOp op) {
    // The member pointer picks the facade operation; a null destination makes it convert in place.
    return runInPlace(inv, [&](LxImage& image) { return (facade().*op)(&image, nullptr); });
}

int runYUVtoRGB(const Invocation& inv) { return runConversion(inv, &LxImageProcessor::YUVtoRGB); }
int runRGBtoYUV(const Invocation& inv) { return runConversion(inv, &LxImageProcessor::RGBtoYUV); }
int runLUVtoRGB(const Invocation& inv) { return runConversion(inv, &LxImageProcessor::LUVtoRGB); }
int runRGBtoLUV(const Invocation& inv) { return runConversion(inv, &LxImageProcessor::RGBtoLUV); }
int runHLStoRGB(const Invocation& inv) { return runConversion(inv, &LxImageProcessor::HLStoRGB); }
int runRGBtoHLS(const Invocation& inv) { return runConversion(inv, &LxImageProcessor::RGBtoHLS); }
int runHSVtoRGB(const Invocation& inv) { return runConversion(inv, &LxImageProcessor::HSVtoRGB); }
int runRGBtoHSV(const Invocation& inv) { return runConversion(inv, &LxImageProcessor::RGBtoHSV); }
int runSwapRB(const Invocation& inv) { return runConversion(inv, &LxImageProcessor::swapRB); }

int runGrayscale(const Invocation& inv) {
    LxImage image;
    readImage(inv.arg(0), image);
    // Without --roi the whole image is converted with a null destination and `image` itself is
    // written.
    if (!inv.has("roi")) {
        check(facade().RGBtoGrayscale(&image, nullptr), "RGBtoGrayscale");
        writeImage(image, inv.arg(1));
        return ExitOk;
    }
    applyRoi(inv, image);
    requirePositiveRoi(inv, image);
    // With --roi the result is a one-channel image the size of the ROI, so the output is the
    // cropped region.
    LxImage grey(image.roi.width, image.roi.height, 1);
    check(facade().RGBtoGrayscale(&image, &grey), "RGBtoGrayscale");
    writeImage(grey, inv.arg(1));
    return ExitOk;
}

int runColorTwist(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        // Twelve numbers fill the matrix row by row: k / 4 is the row and k % 4 the column, so k =
        // 7 lands in twist[1][3], the second row's offset. The default is the identity with zero
        // offsets.
        const std::vector<double> m = inv.has("matrix") ? numberList(inv, "matrix", 12, 0)
                                                        : std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        float twist[3][4];
        for (int k = 0; k < 12; ++k)
            twist[k / 4][k % 4] = float(m[k]);
        return facade().colorTwist(&image, twist, nullptr);
    });
}

int runYUV422(const Invocation& inv) {
    int w = 0, h = 0;
    frameSize(inv, w, h);
    const std::vector<uchar> raw = readRaw(inv.arg(0));
    // Each packed 4:2:2 row holds 2 bytes per pixel, e.g. 1276 bytes for a width of 638; bytes
    // beyond w * h * 2 are ignored.
    const size_t rowBytes = size_t(w) * 2;
    if (raw.size() < rowBytes * size_t(h))
        runtimeError(inv.command() + ": '" + inv.arg(0) + "' holds " + std::to_string(raw.size()) +
                     " bytes, a " + std::to_string(w) + " x " + std::to_string(h) + " 4:2:2 frame needs " +
                     std::to_string(rowBytes * h));
    LxImage packed(w, h, 2);
    if (!packed.data)
        runtimeError(inv.command() + ": out of memory");
    for (int y = 0; y < h; ++y)
        std::copy_n(raw.data() + y * rowBytes, rowBytes, packed.data + size_t(y) * packed.step);
    LxImage rgb(w, h, 3);
    check(facade().YUV422toRGB(&packed, &rgb), "YUV422toRGB");
    writeImage(rgb, inv.arg(1));
    return ExitOk;
}

int runYUV420(const Invocation& inv) {
    int w = 0, h = 0;
    frameSize(inv, w, h);
    std::vector<uchar> raw = readRaw(inv.arg(0));
    LxImage rgb(w, h, 3);
    // The library checks the byte count against the planes it needs.
    check(facade().YUV420toRGB(raw.data(), uint(raw.size()), &rgb), "YUV420toRGB");
    writeImage(rgb, inv.arg(1));
    return ExitOk;
}

using PixelConversionOp = int (LxImageProcessor::*)(uchar, uchar, uchar, uchar&, uchar&, uchar&);

// Three bytes from the arguments, three printed after `label`.
int runPixelConversion(const Invocation& inv, PixelConversionOp op, const char* label) {
    uchar out[3] = {0, 0, 0};
    // Each argument is range-checked to 0 to 255 before the uchar cast, so no value wraps.
    check((facade().*op)(uchar(integerArg(inv, 0, 0, 255)), uchar(integerArg(inv, 1, 0, 255)),
                         uchar(integerArg(inv, 2, 0, 255)), out[0], out[1], out[2]),
          inv.command());
    std::printf("%s: %d %d %d\n", label, out[0], out[1], out[2]);
    return ExitOk;
}

int runCalcRGB(const Invocation& inv) { return runPixelConversion(inv, &LxImageProcessor::calcRGB, "R G B"); }
int runCalcLUV(const Invocation& inv) { return runPixelConversion(inv, &LxImageProcessor::calcLUV, "L U V"); }

int runConvertChannelNum(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        // Only 1, 3 and 4 are accepted; without the option the image becomes three-channel.
        const int channels = inv.choice("channels", {{"1", 1}, {"3", 3}, {"4", 4}}, 3);
        return facade().convertChannelNum(&image, channels);
    });
}

int runCopyChannel(const Invocation& inv) {
    LxImage src, dst;
    readImage(inv.arg(0), src);
    readImage(inv.arg(1), dst);
    // The ROI is applied to the source only; DST keeps its full size.
    applyRoi(inv, src);
    const int from = inv.integer("from", 0, 0, 3);
    const int to = inv.integer("to", 0, 0, 3);
    check(facade().copyChannel(&src, from, &dst, to), "copyChannel");
    writeImage(dst, inv.arg(2));
    return ExitOk;
}

const std::vector<std::string> kRoi = {"roi"};
const char* const kConvUsage = "IN OUT [--roi X,Y,W,H]";

// Each conversion command takes exactly IN and OUT and accepts only --roi.
CommandRegistrar yuvToRgbCommand({"YUVtoRGB", kConvUsage, "YUV samples to RGB, in place over the ROI", 2, 2, kRoi,
                                  runYUVtoRGB});
CommandRegistrar rgbToYuvCommand({"RGBtoYUV", kConvUsage, "RGB to YUV samples, in place over the ROI", 2, 2, kRoi,
                                  runRGBtoYUV});
CommandRegistrar luvToRgbCommand({"LUVtoRGB", kConvUsage, "L*u*v* samples to RGB, in place over the ROI", 2, 2,
                                  kRoi, runLUVtoRGB});
CommandRegistrar rgbToLuvCommand({"RGBtoLUV", kConvUsage, "RGB to L*u*v* samples, in place over the ROI", 2, 2,
                                  kRoi, runRGBtoLUV});
CommandRegistrar hlsToRgbCommand({"HLStoRGB", kConvUsage, "HLS samples to RGB, in place over the ROI", 2, 2, kRoi,
                                  runHLStoRGB});
CommandRegistrar rgbToHlsCommand({"RGBtoHLS", kConvUsage, "RGB to HLS samples, in place over the ROI", 2, 2, kRoi,
                                  runRGBtoHLS});
CommandRegistrar hsvToRgbCommand({"HSVtoRGB", kConvUsage, "HSV samples to RGB, in place over the ROI", 2, 2, kRoi,
                                  runHSVtoRGB});
CommandRegistrar rgbToHsvCommand({"RGBtoHSV", kConvUsage, "RGB to HSV samples, in place over the ROI", 2, 2, kRoi,
                                  runRGBtoHSV});
CommandRegistrar grayscaleCommand({"RGBtoGrayscale", kConvUsage,
                                   "grey image; with --roi only that region, cropped", 2, 2, kRoi, runGrayscale});
CommandRegistrar swapRBCommand({"swapRB", kConvUsage, "exchanges red and blue over the ROI (alpha kept)", 2, 2,
                                kRoi, runSwapRB});
CommandRegistrar colorTwistCommand({"colorTwist", "IN OUT [--matrix M00,...,M23] [--roi X,Y,W,H]",
                                    "3 x 4 colour matrix, rows of three factors and an offset (default identity)",
                                    2, 2, {"matrix", "roi"}, runColorTwist});
CommandRegistrar yuv422Command({"YUV422toRGB", "RAW OUT --size WxH",
                                "decodes a packed 4:2:2 camera frame (Y0 U Y1 V, rows of 2 W bytes)", 2, 2,
                                {"size"}, runYUV422});
CommandRegistrar yuv420Command({"YUV420toRGB", "RAW OUT --size WxH",
                                "decodes a planar 4:2:0 camera frame (Y plane, then W/2 x H/2 U and V planes)", 2,
                                2, {"size"}, runYUV420});
CommandRegistrar calcRgbCommand({"calcRGB", "L U V", "prints the RGB bytes of one L*u*v* pixel", 3, 3, {},
                                 runCalcRGB});
CommandRegistrar calcLuvCommand({"calcLUV", "R G B", "prints the L*u*v* bytes of one RGB pixel", 3, 3, {},
                                 runCalcLUV});
CommandRegistrar convertChannelNumCommand({"convertChannelNum", "IN OUT [--channels 1|3|4]",
                                           "grey, RGB or RGBA (grey from RGB weights, new alpha 255; default 3)", 2,
                                           2, {"channels"}, runConvertChannelNum});
CommandRegistrar copyChannelCommand({"copyChannel", "SRC DST OUT [--from C] [--to C] [--roi X,Y,W,H]",
                                     "copies channel C of SRC's ROI into a channel of DST from its corner; parts of "
                                     "the ROI outside SRC make DST black",
                                     3, 3, {"from", "to", "roi"}, runCopyChannel});

// ---- demo ----

int maxDifference(const LxImage& a, const LxImage& b) {
    // Rows and widths come from `a`; `b` must have at least a's size and the same channel count.
    int most = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width * a.channels; ++x)
            most = std::max(most, std::abs(a.data[y * a.step + x] - b.data[y * b.step + x]));
    return most;
}

// Treats both images as three-channel and averages the absolute sample difference over w * h * 3
// samples.
double meanDifference(const LxImage& a, const LxImage& b, int w, int h) {
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            sum += std::abs(a.data[y * a.step + x] - b.data[y * b.step + x]);
    return sum / (double(w) * h * 3);
}

std::string stepColourRoundTrip(DemoContext& ctx) {
    LxImage card;
    frames::testCard(card, kDemoWidth, kDemoHeight);
    LxImage hsv(kDemoWidth, kDemoHeight, 3), yuv(kDemoWidth, kDemoHeight, 3), luv(kDemoWidth, kDemoHeight, 3);
    LxImage grey(kDemoWidth, kDemoHeight, 1);
    // Rendering the card and allocating the targets happen before this, so only the conversions
    // are timed.
    ctx.startClock();
    ctx.check(ctx.ip().RGBtoHSV(&card, &hsv), "RGBtoHSV");
    ctx.check(ctx.ip().RGBtoYUV(&card, &yuv), "RGBtoYUV");
    ctx.check(ctx.ip().RGBtoLUV(&card, &luv), "RGBtoLUV");
    ctx.check(ctx.ip().RGBtoGrayscale(&card, &grey), "RGBtoGrayscale");
    // The in-place reverse conversions run on these images, and hsv is written afterwards as the
    // converted frame.
    LxImage hsvBack(hsv), yuvBack(yuv), luvBack(luv);
    ctx.check(ctx.ip().HSVtoRGB(&hsvBack, nullptr), "HSVtoRGB");
    ctx.check(ctx.ip().YUVtoRGB(&yuvBack, nullptr), "YUVtoRGB");
    ctx.check(ctx.ip().LUVtoRGB(&luvBack, nullptr), "LUVtoRGB");
    ctx.write(hsv, "colour_hsv.png");
    ctx.write(grey, "colour_grey.png");
    ctx.write(hsvBack, "colour_roundtrip_hsv.png");
    ctx.write(yuvBack, "colour_roundtrip_yuv.png");
    ctx.write(luvBack, "colour_roundtrip_luv.png");
    return "test card to HSV, YUV and L*u*v* and back; largest sample change " +
           std::to_string(maxDifference(card, hsvBack)) + " / " + std::to_string(maxDifference(card, yuvBack)) +
           " / " + std::to_string(maxDifference(card, luvBack)) + " (V clips for saturated reds)";
}

// A camera's frame of the test card: YUV per pixel, chroma averaged over 2 x 2 blocks (4:2:0)
// or over pixel pairs (4:2:2). The width is deliberately no multiple of 4.
std::string stepCameraFrame(DemoContext& ctx) {
    // 638 x 478: even sizes, so every pixel belongs to a full 2 x 2 chroma block and a full pixel
    // pair.
    const int w = kDemoWidth - 2, h = kDemoHeight - 2;
    LxImage card;
    frames::testCard(card, w, h);
    LxImage yuv(w, h, 3);
    ctx.check(ctx.ip().RGBtoYUV(&card, &yuv), "RGBtoYUV");
    auto sample = [&](int x, int y, int c) { return int(yuv.data[y * yuv.step + x * 3 + c]); };

    const int w2 = w / 2, h2 = h / 2;
    // I420 layout: 638 * 478 = 304964 Y bytes, then two 319 x 239 planes of 76241 bytes each,
    // 457446 bytes in all.
    std::vector<uchar> i420(size_t(w) * h + 2 * size_t(w2) * h2);
    uchar* Y = i420.data();
    uchar* U = Y + size_t(w) * h;
    uchar* V = U + size_t(w2) * h2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Y[y * w + x] = uchar(sample(x, y, 0));
    for (int by = 0; by < h2; ++by)
        for (int bx = 0; bx < w2; ++bx)
            for (int c = 1; c <= 2; ++c) {
                const int sum = sample(2 * bx, 2 * by, c) + sample(2 * bx + 1, 2 * by, c) +
                                sample(2 * bx, 2 * by + 1, c) + sample(2 * bx + 1, 2 * by + 1, c);
                (c == 1 ? U : V)[by * w2 + bx] = uchar((sum + 2) / 4);
            }
    LxImage yuyv(w, h, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x + 1 < w; x += 2) {
            uchar* p = yuyv.data + y * yuyv.step + x * 2;
            p[0] = uchar(sample(x, y, 0));
            p[1] = uchar((sample(x, y, 1) + sample(x + 1, y, 1) + 1) / 2);
            p[2] = uchar(sample(x + 1, y, 0));
            p[3] = uchar((sample(x, y, 2) + sample(x + 1, y, 2) + 1) / 2);
        }
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    // Written with writeRaw, not ctx.write, so the raw file is not listed among the step's files;
    // the returned line names it instead.
    writeRaw(ctx.path("camera_" + size + ".i420"), i420);

    LxImage from420(w, h, 3), from422(w, h, 3);
    ctx.startClock();
    ctx.check(ctx.ip().YUV420toRGB(i420.data(), uint(i420.size()), &from420), "YUV420toRGB");
    ctx.check(ctx.ip().YUV422toRGB(&yuyv, &from422), "YUV422toRGB");
    ctx.write(from420, "camera_i420.png");
    ctx.write(from422, "camera_yuyv.png");
    // snprintf truncates the report to 199 characters if it runs longer.
    char line[200];
    std::snprintf(line, sizeof line,
                  "decoded a %d x %d 4:2:0 frame (raw copy camera_%s.i420) and a 4:2:2 frame; mean sample "
                  "change %.2f / %.2f",
                  w, h, size.c_str(), meanDifference(card, from420, w, h), meanDifference(card, from422, w, h));
    return line;
}

// Orders 410 and 420 place both steps in the 400s colour group, the frame conversions first.
DemoStepRegistrar colourRoundTripStep({410, "colour spaces", stepColourRoundTrip});
DemoStepRegistrar cameraFrameStep({420, "camera YUV", stepCameraFrame});

} // namespace
} // namespace lximage
