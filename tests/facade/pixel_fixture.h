// Small images with known samples and the facade record, shared by the facade tests.
#ifndef TESTS_FACADE_PIXEL_FIXTURE_H
#define TESTS_FACADE_PIXEL_FIXTURE_H

#include "ImageProcessor/LxImageProcessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pixtest {

using Sample = std::function<int(int x, int y, int c)>;

inline LxImageProcessor& facade() { return *LxImageProcessor::getInstance(nullptr); }

inline std::unique_ptr<LxImage> makeImage(int w, int h, int channels, const Sample& sample) {
    auto image = std::make_unique<LxImage>(w, h, channels);
    // Padding bytes too, so that whole-buffer comparisons see defined bytes.
    for (int i = 0; i < image->step * h; ++i)
        image->data[i] = 0xA5;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                image->data[y * image->step + x * channels + c] = uint8_t(sample(x, y, c));
    return image;
}

inline std::unique_ptr<LxImage> uniform(int w, int h, int channels, int value) {
    return makeImage(w, h, channels, [value](int, int, int) { return value; });
}

// Distinct, position-dependent samples.
inline std::unique_ptr<LxImage> pattern(int w, int h, int channels, int seed = 0) {
    return makeImage(w, h, channels, [seed](int x, int y, int c) { return (x * 37 + y * 91 + c * 53 + seed) & 255; });
}

inline int at(const LxImage& image, int x, int y, int c = 0) {
    return image.data[y * image.step + x * image.channels + c];
}

inline std::vector<uint8_t> bytes(const LxImage& image) {
    return std::vector<uint8_t>(image.data, image.data + image.step * image.height);
}

inline void setRoi(LxImage& image, int x, int y, int w, int h) { image.roi = LxImage::Roi{x, y, w, h}; }

inline bool roiIsWhole(const LxImage& image) {
    return image.roi.x == 0 && image.roi.y == 0 && image.roi.width == image.width
        && image.roi.height == image.height;
}

// The facade's record after a call: code and function name, with the primitive status of the cause.
struct Record {
    int code;
    QString function;
    int cause;
};

inline Record record() {
    const LxAppError e = facade().getErrorObj();
    return Record{e.getCode(), e.getFunction(), e.getCause() ? e.getCause()->getCode() : 0};
}

} // namespace pixtest

#endif
