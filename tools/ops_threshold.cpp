// lximage subcommands and demo step of the thresholding operations.
#include "commands.h"
#include "demo.h"
#include "image_io.h"
#include "ops_pixel_args.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lximage {
namespace {

// Only exactly one channel prints a single value; any other channel count prints the first three
// entries of t.
void printThresholds(const LxImage& image, const uchar t[3]) {
    if (image.channels == 1)
        std::printf("threshold: %d\n", t[0]);
    else
        std::printf("thresholds: %d %d %d\n", t[0], t[1], t[2]);
}

int runComputeTreshold(const Invocation& inv) {
    LxImage image;
    readImage(inv.arg(0), image);
    applyRoi(inv, image);
    // Zero-initialised, so entries the call leaves unset print as 0.
    uchar t[3] = {0, 0, 0};
    check(facade().computeTreshold(&image, t), "computeTreshold");
    printThresholds(image, t);
    return ExitOk;
}

int runTreshold(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        // The default is 128 for low and 255 for high. The lines below read entries 0 to 2 of each
        // list with no size check.
        const std::vector<int> lo = byteList(inv, "low", 3, 128);
        const std::vector<int> hi = byteList(inv, "high", 3, 255);
        uchar low[3] = {uchar(lo[0]), uchar(lo[1]), uchar(lo[2])};
        uchar high[3] = {uchar(hi[0]), uchar(hi[1]), uchar(hi[2])};
        // No destination image is given here, unlike the demo step; this command runs through
        // runInPlace.
        return facade().treshold(&image, low, high, nullptr);
    });
}

int runTresholdAuto(const Invocation& inv) {
    LxImage image;
    readImage(inv.arg(0), image);
    applyRoi(inv, image);
    uchar t[3] = {0, 0, 0};
    // No destination is passed, so the call works on the image just read. Its levels are then
    // printed, and afterwards the image is written to OUT.
    check(facade().tresholdAuto(&image, t, nullptr), "tresholdAuto");
    printThresholds(image, t);
    writeImage(image, inv.arg(1));
    return ExitOk;
}

int runAdaptTreshold(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        // --block defaults to 15 and is accepted from 1 to 4095; --param below has no range.
        const int block = inv.integer("block", 15, 1, 4095);
        // Following the usage text, with a block mean of 100 and param 5, samples above 95 become
        // 0 and the rest become 255.
        const double param = inv.number("param", 5.0);
        return facade().adaptTreshold(&image, nullptr, block, param);
    });
}

CommandRegistrar computeTresholdCommand({"computeTreshold", "IN [--roi X,Y,W,H]",
                                         "prints Otsu's threshold of each colour channel over the ROI", 1, 1,
                                         {"roi"}, runComputeTreshold});
CommandRegistrar tresholdCommand({"treshold", "IN OUT [--low L|R,G,B] [--high H|R,G,B] [--roi X,Y,W,H]",
                                  "255 for samples in low..high, 0 elsewhere; low = high: 0 below, 255 above "
                                  "(defaults 128 and 255)",
                                  2, 2, {"low", "high", "roi"}, runTreshold});
CommandRegistrar tresholdAutoCommand({"tresholdAuto", "IN OUT [--roi X,Y,W,H]",
                                      "thresholds each channel at Otsu's level and prints the levels", 2, 2,
                                      {"roi"}, runTresholdAuto});
CommandRegistrar adaptTresholdCommand({"adaptTreshold", "IN OUT [--block N] [--param P]",
                                       "grey image: 0 where a sample exceeds its block mean minus param, 255 "
                                       "elsewhere (odd block, default 15; param default 5)",
                                       2, 2, {"block", "param"}, runAdaptTreshold});

// ---- demo ----

std::string stepThreshold(DemoContext& ctx) {
    LxImage scene;
    frames::grayScene(scene, kDemoWidth, kDemoHeight);
    // The three results are single-channel images the size of the scene, one for each method, so
    // their outputs can be written side by side.
    LxImage fixed(kDemoWidth, kDemoHeight, 1);
    LxImage otsu(kDemoWidth, kDemoHeight, 1);
    LxImage adaptive(kDemoWidth, kDemoHeight, 1);
    // All three channel bounds are set to the same band, although only the grey scene is passed.
    uchar low[3] = {60, 60, 60};
    uchar high[3] = {160, 160, 160};
    uchar t[3] = {0, 0, 0};
    ctx.startClock();
    ctx.check(ctx.ip().treshold(&scene, low, high, &fixed), "treshold");
    ctx.check(ctx.ip().tresholdAuto(&scene, t, &otsu), "tresholdAuto");
    ctx.check(ctx.ip().adaptTreshold(&scene, &adaptive, 31, 10.0), "adaptTreshold");
    ctx.write(fixed, "threshold_fixed.png");
    ctx.write(otsu, "threshold_otsu.png");
    ctx.write(adaptive, "threshold_adaptive.png");
    // Only t[0] is reported because the scene is grey.
    return "grey scene: band 60..160, Otsu at " + std::to_string(t[0]) + ", adaptive mean of 31 x 31 minus 10";
}

DemoStepRegistrar thresholdStep({310, "thresholds", stepThreshold});

} // namespace
} // namespace lximage
