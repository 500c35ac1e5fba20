// lximage subcommands and demo step of the pixel-wise operations.
#include "commands.h"
#include "demo.h"
#include "image_io.h"
#include "ops_pixel_args.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lximage {
namespace {

// Exposes the library's pixel-wise calls as subcommands: inversion, gamma curves, contrast
// stretch, constant multiply, two-image arithmetic and logic, ROI crop, mirroring and printing a
// gamma curve. Single-image commands go through runInPlace, whose lambda parses its options and
// calls the facade on the image read from IN. The two-image commands share runTwoSources, which
// takes a member-function pointer and a flag choosing which input holds the result. Option values
// with one or several numbers go through numberList and byteList, so one value stands for every
// channel. One demo step runs lut3 and contrast on a test card.
int runInvert(const Invocation& inv) {
    return runInPlace(inv, [](LxImage& image) { return facade().invert(&image, nullptr); });
}

int runLut(const Invocation& inv) {
    // A single gamma value, 1.0 by default.
    return runInPlace(inv, [&](LxImage& image) { return facade().lut(&image, inv.number("gamma", 1.0), nullptr); });
}

int runLut3(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        // One value is repeated for all three channels: "--gamma 2" gives {2, 2, 2}, while
        // "--gamma 2,1,1" is used as given. Two values is a usage error.
        std::vector<double> gamma = numberList(inv, "gamma", 3, 1.0);
        return facade().lut3(&image, gamma.data(), nullptr);
    });
}

int runContrast(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        std::vector<int> low = byteList(inv, "low", 3, 0);
        // Whole numbers from 0 to 255 only, defaulting per channel to 0 and 255.
        std::vector<int> high = byteList(inv, "high", 3, 255);
        return facade().contrast(&image, low.data(), high.data(), nullptr);
    });
}

int runMulC(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        // Four values: "--value 128" becomes {128, 128, 128, 128}; the default 255 for each is
        // passed as the fallback.
        const std::vector<int> v = byteList(inv, "value", 4, 255);
        uint value[4] = {uint(v[0]), uint(v[1]), uint(v[2]), uint(v[3])};
        // Maps "no" to 0 and "yes" to 1, defaulting to 0, then reduces the result to a bool.
        const bool withAlpha = inv.choice("alpha", {{"no", 0}, {"yes", 1}}, 0) != 0;
        return facade().mulC(&image, value, withAlpha, nullptr);
    });
}

using TwoSourceOp = int (LxImageProcessor::*)(LxImage*, LxImage*, LxImage*);

// The result goes where the in-place form puts it: a for add and substract, b for the logic.
int runTwoSources(const Invocation& inv, TwoSourceOp op, bool intoA) {
    // Both inputs are read whole.
    LxImage a, b;
    readImage(inv.arg(0), a);
    readImage(inv.arg(1), b);
    // Only the first image gets the --roi region; the second is passed as read.
    applyRoi(inv, a);
    // The null output makes the operation write into one of its inputs; errors carry the command's
    // name.
    check((facade().*op)(&a, &b, nullptr), inv.command());
    writeImage(intoA ? a : b, inv.arg(2));
    return ExitOk;
}

// The flag after each member pointer picks the input that is written out.
int runAdd(const Invocation& inv) { return runTwoSources(inv, &LxImageProcessor::add, true); }
int runSubstract(const Invocation& inv) { return runTwoSources(inv, &LxImageProcessor::substract, true); }
int runAnd(const Invocation& inv) { return runTwoSources(inv, &LxImageProcessor::andLgc, false); }
int runOr(const Invocation& inv) { return runTwoSources(inv, &LxImageProcessor::orLgc, false); }

int runCopy(const Invocation& inv) {
    LxImage image;
    readImage(inv.arg(0), image);
    // Unlike the other commands, copy refuses to run without a region.
    if (!inv.has("roi"))
        usageError("copy: --roi X,Y,W,H is required");
    applyRoi(inv, image);
    // Checked after applyRoi because the parsed width and height only exist in image.roi; a zero
    // or negative size is rejected.
    requirePositiveRoi(inv, image);
    // The output is sized to the region, with the input's channel count.
    LxImage out(image.roi.width, image.roi.height, image.channels);
    check(facade().copy(&image, &out), "copy");
    writeImage(out, inv.arg(1));
    return ExitOk;
}

int runMirror(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        // Maps the three words to the library's Direction values, defaulting to Both.
        const int direction = inv.choice(
            "direction",
            {{"vertical", LxImageProcessor::Vertical}, {"horizontal", LxImageProcessor::Horizontal},
             {"both", LxImageProcessor::Both}},
            LxImageProcessor::Both);
        // The choice comes back as an int and is cast back to the enum.
        return facade().mirror(static_cast<LxImageProcessor::Direction>(direction), &image, nullptr);
    });
}

int runGammaCurve(const Invocation& inv) {
    // Between 1 and 256 points, 10 by default.
    const int count = inv.integer("count", 10, 1, 256);
    const double gamma = inv.number("gamma", 1.0);
    std::vector<int> values(count), levels(count);
    // Both vectors hold count entries, which generateGammaCurve fills; its result is not checked.
    facade().generateGammaCurve(values.data(), levels.data(), count, gamma);
    std::printf("level  value\n");
    for (int k = 0; k < count; ++k)
        std::printf("%5d  %5d\n", levels[k], values[k]);
    return ExitOk;
}

// The shared option list of commands whose only option is the region.
const std::vector<std::string> kRoi = {"roi"};

CommandRegistrar invertCommand({"invert", "IN OUT [--roi X,Y,W,H]",
                                "255 minus each sample of a grey image (a smaller ROI leaves it unchanged)", 2, 2,
                                kRoi, runInvert});
CommandRegistrar lutCommand({"lut", "IN OUT [--gamma G] [--roi X,Y,W,H]",
                             "gamma curve of 10 points on a grey image (default gamma 1)", 2, 2,
                             {"gamma", "roi"}, runLut});
CommandRegistrar lut3Command({"lut3", "IN OUT [--gamma G|R,G,B] [--roi X,Y,W,H]",
                              "gamma curves per colour channel of an RGB or RGBA image", 2, 2, {"gamma", "roi"},
                              runLut3});
CommandRegistrar contrastCommand({"contrast", "IN OUT [--low L|R,G,B] [--high H|R,G,B] [--roi X,Y,W,H]",
                                  "stretches low..high to 0..255 per channel (defaults 0 and 255)", 2, 2,
                                  {"low", "high", "roi"}, runContrast});
CommandRegistrar mulCCommand({"mulC", "IN OUT [--value V|R,G,B,A] [--alpha no|yes] [--roi X,Y,W,H]",
                              "multiplies each sample by value / 255 in the ROI; alpha only with --alpha yes", 2,
                              2, {"value", "alpha", "roi"}, runMulC});
CommandRegistrar addCommand({"add", "A B OUT [--roi X,Y,W,H]", "saturated sum of two images of one layout", 3, 3,
                             kRoi, runAdd});
CommandRegistrar substractCommand({"substract", "A B OUT [--roi X,Y,W,H]",
                                   "(A - B) / 2, negative differences 0", 3, 3, kRoi, runSubstract});
CommandRegistrar andCommand({"andLgc", "A B OUT [--roi X,Y,W,H]", "bitwise AND of two images", 3, 3, kRoi,
                             runAnd});
CommandRegistrar orCommand({"orLgc", "A B OUT [--roi X,Y,W,H]", "bitwise OR of two images", 3, 3, kRoi, runOr});
CommandRegistrar copyCommand({"copy", "IN OUT --roi X,Y,W,H",
                              "crops the region; parts outside the image come out black", 2, 2, kRoi, runCopy});
CommandRegistrar mirrorCommand({"mirror", "IN OUT [--direction vertical|horizontal|both] [--roi X,Y,W,H]",
                                "flips the image (default both: a half turn)", 2, 2, {"direction", "roi"},
                                runMirror});
CommandRegistrar gammaCurveCommand({"generateGammaCurve", "[--gamma G] [--count N]",
                                    "prints the levels and values of a gamma curve (default 10 points)", 0, 0,
                                    {"gamma", "count"}, runGammaCurve});

// ---- demo ----

std::string stepGammaContrast(DemoContext& ctx) {
    LxImage card;
    frames::testCard(card, kDemoWidth, kDemoHeight);
    // Separate three-channel outputs at demo size, so the card stays the source for both calls.
    LxImage gamma(kDemoWidth, kDemoHeight, 3);
    LxImage contrast(kDemoWidth, kDemoHeight, 3);
    // Per-channel settings: gammas of 2.2, 1.6 and 0.8, a common low of 40, and highs of 170, 200
    // and 230.
    double gammas[3] = {2.2, 1.6, 0.8};
    int low[3] = {40, 40, 40};
    int high[3] = {170, 200, 230};
    ctx.startClock();
    ctx.check(ctx.ip().lut3(&card, gammas, &gamma), "lut3");
    ctx.check(ctx.ip().contrast(&card, low, high, &contrast), "contrast");
    ctx.write(gamma, "gamma.png");
    ctx.write(contrast, "contrast.png");
    return "gamma curves 2.2 / 1.6 / 0.8 per channel, and a contrast stretch of 40..170 / 200 / 230";
}

// Runs lut3 and contrast on a test card and writes gamma.png and contrast.png.
DemoStepRegistrar gammaContrastStep({210, "gamma/contrast", stepGammaContrast});

} // namespace
} // namespace lximage
