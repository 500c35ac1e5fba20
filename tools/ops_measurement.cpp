// lximage subcommands and demo steps of the measurement operations.
#include "commands.h"
#include "demo.h"
#include "image_io.h"
#include "ops_pixel_args.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace lximage {
namespace {

// Wires the library's histogram and min/max calls into two subcommands and one demo step. Each
// command reads its image, turns it grey where the measurement needs it, applies the --roi region
// and passes it to the facade. Results are printed one value per line. plotOf turns a vector of
// bin counts into a bar chart, which the histogram command writes when a second path is given and
// the demo step always writes. kPlotHeight fixes the chart at 200 rows whatever the bin count.
constexpr int kPlotHeight = 200;

// Colour files are measured in grey.
void toGrey(const Invocation& inv, LxImage& image) {
    // Single-channel images are passed through untouched; any other channel count goes to
    // RGBtoGrayscale with a null output, and a failure is reported under the command's name.
    if (image.channels != 1)
        check(facade().RGBtoGrayscale(&image, nullptr), inv.command());
}

// Bars of the bins on white, the tallest bin full height; each bin at least one pixel wide.
LxImage plotOf(const std::vector<unsigned int>& bins) {
    // Bars share 512 pixels: 256 bins give bars 2 pixels wide on a 512-wide chart. Above 512 bins
    // the division gives 0, so each bar is 1 pixel and the chart is as wide as the bin count.
    const int barWidth = std::max(1, 512 / int(bins.size()));
    LxImage plot(barWidth * int(bins.size()), kPlotHeight, 3);
    plot.fillColor(255, 255, 255, false);
    // Scales every bar to the largest bin. The floor of 1 keeps the division defined when every
    // bin is 0, and then no bars are drawn.
    const unsigned int top = std::max(1u, *std::max_element(bins.begin(), bins.end()));
    for (size_t i = 0; i < bins.size(); ++i) {
        // Rounds to the nearest row: with top 400, a bin of 200 gives 200 / 400 * 199 + 0.5 = 100
        // rows, painted from row 100 down to 199, so bars rise from the bottom edge.
        const int height = int(double(bins[i]) / top * (kPlotHeight - 1) + 0.5);
        for (int y = kPlotHeight - height; y < kPlotHeight; ++y)
            for (int x = int(i) * barWidth; x < int(i + 1) * barWidth; ++x) {
                uchar* p = plot.data + size_t(y) * plot.step + size_t(x) * 3;
                p[0] = 40;
                p[1] = 80;
                p[2] = 160;
            }
    }
    return plot;
}

int runHistogram(const Invocation& inv) {
    LxImage image;
    readImage(inv.arg(0), image);
    toGrey(inv, image);
    applyRoi(inv, image);
    // Defaults to 256 bins, with 1 and 65536 passed as its bounds; both the histogram vector and
    // the printed lines follow this count.
    const int bins = inv.integer("bins", 256, 1, 65536);
    const int norm = inv.integer("norm", 0);
    LxImage mask;
    const bool masked = inv.has("mask");
    if (masked) {
        // The mask goes through the same grey conversion but gets no --roi.
        readImage(inv.text("mask", ""), mask);
        toGrey(inv, mask);
    }
    std::vector<unsigned int> histogram(size_t(bins), 0);
    double mean = 0.0;
    check(facade().createHistogram(histogram.data(), &mean, &image, masked ? &mask : nullptr, norm, bins),
          "createHistogram");
    for (int i = 0; i < bins; ++i)
        std::printf("%d %u\n", i, histogram[size_t(i)]);
    // The default norm of 0 skips the mean line.
    if (norm != 0)
        std::printf("mean bin %.4f\n", mean);
    // PLOT is the optional second positional argument; the chart is built from the bins just
    // printed.
    if (inv.args().size() > 1)
        writeImage(plotOf(histogram), inv.arg(1));
    return ExitOk;
}

int runMinMax(const Invocation& inv) {
    LxImage image;
    readImage(inv.arg(0), image);
    applyRoi(inv, image);
    int min[4] = {0, 0, 0, 0}, max[4] = {0, 0, 0, 0};
    check(facade().minMax(&image, min, max), "minMax");
    for (int c = 0; c < image.channels; ++c)
        std::printf("channel %d: min %d, max %d\n", c, min[c], max[c]);
    // Positions are looked up only for one- and three-channel images. Other channel counts print
    // just the values above.
    if (image.channels == 1 || image.channels == 3) {
        for (int c = 0; c < image.channels; ++c) {
            int low = 0, high = 0;
            QPoint lowAt, highAt;
            check(facade().findMinMax(&image, c, low, high, lowAt, highAt), "findMinMax");
            std::printf("channel %d: first min at (%d, %d), first max at (%d, %d)\n", c, lowAt.x(), lowAt.y(),
                        highAt.x(), highAt.y());
        }
    }
    return ExitOk;
}

CommandRegistrar histogramCommand(
    {"histogram", "IN [PLOT] [--bins N] [--norm N] [--mask MASK] [--roi X,Y,W,H]",
     "grey-level histogram of the region (colour files in grey) over [0, 255), one bin per line; "
     "--norm scales the bins to sum to N and prints the mean bin; PLOT gets a bar chart",
     1, 2, {"bins", "norm", "mask", "roi"}, runHistogram});
CommandRegistrar minMaxCommand({"minmax", "IN [--roi X,Y,W,H]",
                                "per-channel minimum and maximum of the ROI's size from pixel (0, 0), with "
                                "the first positions of each",
                                1, 1, {"roi"}, runMinMax});

// ---- demo ----

std::string stepHistogram(DemoContext& ctx) {
    LxImage scene;
    frames::grayScene(scene, kDemoWidth, kDemoHeight);
    ctx.startClock();
    std::vector<unsigned int> histogram(64, 0);
    double mean = 0.0;
    // 64 bins scaled with a norm of 1000 and no mask; the null is typed as LxImage* to match the
    // mask parameter.
    ctx.check(ctx.ip().createHistogram(histogram.data(), &mean, &scene, static_cast<LxImage*>(nullptr), 1000, 64),
              "createHistogram");
    int min = 0, max = 0;
    QPoint minAt, maxAt;
    ctx.check(ctx.ip().findMinMax(&scene, 0, min, max, minAt, maxAt), "findMinMax");
    ctx.write(plotOf(histogram), "histogram.png");
    char line[160];
    std::snprintf(line, sizeof line, "grey scene in 64 bins, mean bin %.2f; darkest %d at (%d, %d), brightest %d at (%d, %d)",
                  mean, min, minAt.x(), minAt.y(), max, maxAt.x(), maxAt.y());
    return line;
}

DemoStepRegistrar histogramStep({700, "histogram", stepHistogram});

} // namespace
} // namespace lximage
