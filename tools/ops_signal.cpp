// lximage subcommands and a demo step of the signal operations: the magnitude spectrum of
// an image's brightness profile, and the hash of a text.
#include "commands.h"
#include "demo.h"
#include "image_io.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lximage {
namespace {

// Mean sample of each column (or, with row >= 0, the samples of that row) over every channel.
std::vector<double> profile(const LxImage& image, int row) {
    // One running sum per column, zero-initialised; every sample of the chosen rows and of every
    // channel is added to its column's slot before a single division at the end.
    std::vector<double> values(static_cast<size_t>(image.width), 0.0);
    // A row of 0 or more narrows the span to that single row; the default of -1 spans rows 0 to
    // height - 1, giving column means.
    const int first = row >= 0 ? row : 0, last = row >= 0 ? row : image.height - 1;
    for (int y = first; y <= last; ++y) {
        const uchar* line = image.data + static_cast<size_t>(y) * image.step;
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < image.channels; ++c)
                values[size_t(x)] += line[x * image.channels + c];
    }
    // The divisor is rows times channels. For example, a 3-channel image with 100 rows divides
    // each column sum by 300, while a single row of it divides by 3.
    const double samples = double(last - first + 1) * image.channels;
    for (double& v : values) v /= samples;
    return values;
}

int runDft(const Invocation& inv) {
    LxImage image;
    readImage(inv.arg(0), image);
    // -1 is both the default and the lowest allowed value, and it selects column means; any other
    // value must be an existing row.
    const int row = inv.integer("row", -1, -1, image.height - 1);
    std::vector<double> signal = profile(image, row);
    // The output holds n / 2 + 1 values for n samples. For example, a width of 640 gives 321 bins.
    std::vector<double> magnitudes(signal.size() / 2 + 1);
    check(facade().dft(signal.data(), magnitudes.data(), int(signal.size())), "dft");
    // --bins defaults to every bin and is limited to between 1 and the bin count, so the print
    // loop below never reads past the end of magnitudes.
    const int bins = inv.integer("bins", int(magnitudes.size()), 1, int(magnitudes.size()));
    std::printf("%s: %d samples (%s), %d of %zu bins\n", inv.arg(0).c_str(), int(signal.size()),
                row >= 0 ? ("row " + std::to_string(row)).c_str() : "column means", bins, magnitudes.size());
    for (int k = 0; k < bins; ++k) std::printf("%6d %.6f\n", k, magnitudes[size_t(k)]);
    return 0;
}

int runHash(const Invocation& inv) {
    unsigned int hash = 0;
    check(facade().hashSJ(QString::fromStdString(inv.arg(0)), hash), "hashSJ");
    std::printf("%u\n", hash);
    return 0;
}

CommandRegistrar dftCommand(
    {"dft", "IN [--row Y] [--bins N]",
     "magnitude spectrum of IN's brightness profile along x (column means, or one row), first N bins", 1, 1,
     {"row", "bins"}, runDft});
CommandRegistrar hashCommand({"hash", "TEXT", "the 32-bit string hash of TEXT's Latin-1 bytes", 1, 1, {}, runHash});

// ---- demo ----

std::string stepDft(DemoContext& ctx) {
    LxImage card;
    frames::testCard(card, kDemoWidth, kDemoHeight);
    std::vector<double> signal = profile(card, -1);
    std::vector<double> magnitudes(signal.size() / 2 + 1);
    ctx.startClock();
    ctx.check(ctx.ip().dft(signal.data(), magnitudes.data(), int(signal.size())), "dft");
    // The search starts at bin 1 so that bin 0 is never chosen. The strict > keeps the lowest
    // index when magnitudes tie.
    size_t peak = 1;
    for (size_t k = 2; k < magnitudes.size(); ++k)
        if (magnitudes[k] > magnitudes[peak]) peak = k;
    char line[160];
    std::snprintf(line, sizeof line, "spectrum of the test card's column means: mean %.1f, strongest bin %zu (%.1f)",
                  magnitudes[0] / double(signal.size()), peak, magnitudes[peak]);
    return line;
}

DemoStepRegistrar dftStep({750, "dft", stepDft});

} // namespace
} // namespace lximage
