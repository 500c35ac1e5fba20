// Option lists and handler bodies shared by the operation subcommands.
#ifndef LXIMAGE_OPS_PIXEL_ARGS_H
#define LXIMAGE_OPS_PIXEL_ARGS_H

#include "commands.h"
#include "image_io.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace lximage {

// "N" or "N,N,N[,N]": one value repeated, or one per channel.
inline std::vector<double> numberList(const Invocation& inv, const std::string& name, size_t count, double fallback) {
    std::vector<double> out(count, fallback);
    if (!inv.has(name))
        return out;
    std::vector<double> parsed;
    std::stringstream words(inv.text(name, ""));
    std::string word;
    while (std::getline(words, word, ',')) {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        if (word.empty() || *end != '\0')
            usageError(inv.command() + ": --" + name + " needs numbers separated by commas, got '" +
                       inv.text(name, "") + "'");
        parsed.push_back(v);
    }
    if (parsed.size() == 1)
        return std::vector<double>(count, parsed[0]);
    if (parsed.size() != count)
        usageError(inv.command() + ": --" + name + " needs 1 or " + std::to_string(count) + " values");
    return parsed;
}

inline std::vector<int> byteList(const Invocation& inv, const std::string& name, size_t count, int fallback) {
    std::vector<int> out;
    for (double v : numberList(inv, name, count, fallback)) {
        if (!(v >= 0 && v <= 255) || v != static_cast<int>(v))
            usageError(inv.command() + ": --" + name + " values must be whole numbers from 0 to 255");
        out.push_back(static_cast<int>(v));
    }
    return out;
}

// --roi X,Y,W,H sets the image's region of interest as given (the library checks it).
inline void applyRoi(const Invocation& inv, LxImage& image) {
    if (!inv.has("roi"))
        return;
    const std::vector<double> r = numberList(inv, "roi", 4, 0);
    for (double v : r)
        if (!(v >= -1e9 && v <= 1e9) || v != static_cast<double>(static_cast<long long>(v)))
            usageError(inv.command() + ": --roi needs four whole numbers X,Y,W,H");
    image.roi = LxImage::Roi{static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2]),
                             static_cast<int>(r[3])};
}

inline void requirePositiveRoi(const Invocation& inv, const LxImage& image) {
    if (image.roi.width < 1 || image.roi.height < 1)
        usageError(inv.command() + ": the region needs a positive width and height");
}

// IN OUT [--roi]: reads IN, sets the ROI, runs `op(image)` (a facade result; options are
// parsed there, after the image is read) and writes the image to OUT.
template <typename Op>
int runInPlace(const Invocation& inv, Op op) {
    LxImage image;
    readImage(inv.arg(0), image);
    applyRoi(inv, image);
    check(op(image), inv.command());
    writeImage(image, inv.arg(1));
    return ExitOk;
}

} // namespace lximage

#endif
