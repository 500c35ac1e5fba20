// Colour conversions against cv::cvtColor (and the colour twist against cv::transform) on
// 1920 x 1080 images.
#include "bench_common.h"

#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace ipbench {

namespace {

const IppiSize kRoi{kWidth, kHeight};

// A source and a destination image of the given channel counts, shared by both sides of a row.
struct Pair {
    // Each step is the channel count in bytes per pixel, e.g. 1920 * 3 = 5760. Both Buffers hold
    // fixed-seed random bytes, and the Mats wrap them without owning them.
    Pair(int srcCh, int dstCh)
        : srcStep(kWidth * srcCh), dstStep(kWidth * dstCh), src(size_t(srcStep) * kHeight, 21),
          dst(size_t(dstStep) * kHeight, 22), srcMat(kHeight, kWidth, CV_8UC(srcCh), src.ptr, size_t(srcStep)),
          dstMat(kHeight, kWidth, CV_8UC(dstCh), dst.ptr, size_t(dstStep)) {}
    int srcStep, dstStep;
    Buffer src, dst;
    cv::Mat srcMat, dstMat;
    // Read plus write per call: with 3 channels in and 3 out, (5760 + 5760) * 1080 = 12,441,600
    // bytes.
    double bytes() const { return double(srcStep + dstStep) * kHeight; }
};

using ConvFn = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);

void addConversion(const std::string& name, ConvFn ours, int code, int dstCh = 3) {
    // Held by shared_ptr because Buffer cannot be copied: both lambdas share one Pair, which lives
    // as long as either lambda does.
    auto p = std::make_shared<Pair>(3, dstCh);
    addRow(name, p->bytes(), [p, ours] { ours(p->src.ptr, p->srcStep, p->dst.ptr, p->dstStep, kRoi); },
           [p, code] { cv::cvtColor(p->srcMat, p->dstMat, code); });
}

void registerYuv422() {
    // Two bytes per source pixel, the packed YUY2 layout cvtColor reads.
    auto p = std::make_shared<Pair>(2, 3);
    addRow("YUV422ToRGB_8u_C2C3R vs YUV2RGB_YUY2", p->bytes(),
           [p] { ippiYUV422ToRGB_8u_C2C3R(p->src.ptr, p->srcStep, p->dst.ptr, p->dstStep, kRoi); },
           [p] { cv::cvtColor(p->srcMat, p->dstMat, cv::COLOR_YUV2RGB_YUY2); });
}

void registerYuv420() {
    // One buffer holding the Y plane, then U, then V: the layout both sides read.
    struct Planar {
        // Y is W * H bytes and U and V are each a quarter of that, 1.5 * W * H in all; the
        // destination is packed three-byte RGB.
        Buffer src{size_t(kWidth) * kHeight * 3 / 2, 23}, dst{size_t(kWidth) * kHeight * 3, 24};
        // For I420, cvtColor takes one single-channel Mat 1.5 times as tall as the image.
        cv::Mat srcMat{kHeight * 3 / 2, kWidth, CV_8UC1, src.ptr};
        cv::Mat dstMat{kHeight, kWidth, CV_8UC3, dst.ptr};
    };
    auto p = std::make_shared<Planar>();
    // 4.5 bytes per pixel: 1.5 read and 3 written.
    addRow("YUV420ToRGB_8u_P3C3 vs YUV2RGB_I420", double(kWidth) * kHeight * 4.5,
           [p] {
               // U starts after the W * H bytes of Y, and V a further W * H / 4 later: offsets
               // 2,073,600 and 2,592,000.
               const Ipp8u* planes[3] = {p->src.ptr, p->src.ptr + kWidth * kHeight,
                                         p->src.ptr + kWidth * kHeight + kWidth * kHeight / 4};
               ippiYUV420ToRGB_8u_P3C3(planes, p->dst.ptr, kRoi);
           },
           [p] { cv::cvtColor(p->srcMat, p->dstMat, cv::COLOR_YUV2RGB_I420); });
}

void registerTwist() {
    auto p = std::make_shared<Pair>(3, 3);
    static const Ipp32f twist[3][4] = {
        {0.299f, 0.587f, 0.114f, 0.0f}, {-0.169f, -0.331f, 0.5f, 128.0f}, {0.5f, -0.419f, -0.081f, 128.0f}};
    // Wraps the static table without copying it; cv::transform treats a matrix with one column
    // more than the channel count as a linear part plus a constant offset column.
    auto m = std::make_shared<cv::Mat>(3, 4, CV_32F, const_cast<Ipp32f*>(&twist[0][0]));
    addRow("ColorTwist32f_8u_C3R vs cv::transform", p->bytes(),
           [p] { ippiColorTwist32f_8u_C3R(p->src.ptr, p->srcStep, p->dst.ptr, p->dstStep, kRoi, twist); },
           [p, m] { cv::transform(p->srcMat, p->dstMat, *m); });
    // In place on dst, so each call transforms the previous call's output.
    addRow("ColorTwist32f_8u_C3IR vs cv::transform", p->bytes(),
           [p] { ippiColorTwist32f_8u_C3IR(p->dst.ptr, p->dstStep, kRoi, twist); },
           [p, m] { cv::transform(p->dstMat, p->dstMat, *m); });
}

void registerColor() {
    addConversion("RGBToYUV_8u_C3R vs RGB2YUV", ippiRGBToYUV_8u_C3R, cv::COLOR_RGB2YUV);
    addConversion("YUVToRGB_8u_C3R vs YUV2RGB", ippiYUVToRGB_8u_C3R, cv::COLOR_YUV2RGB);
    addConversion("RGBToGray_8u_C3C1R vs RGB2GRAY", ippiRGBToGray_8u_C3C1R, cv::COLOR_RGB2GRAY, 1);
    addConversion("RGBToHSV_8u_C3R vs RGB2HSV_FULL", ippiRGBToHSV_8u_C3R, cv::COLOR_RGB2HSV_FULL);
    addConversion("HSVToRGB_8u_C3R vs HSV2RGB_FULL", ippiHSVToRGB_8u_C3R, cv::COLOR_HSV2RGB_FULL);
    addConversion("RGBToHLS_8u_C3R vs RGB2HLS_FULL", ippiRGBToHLS_8u_C3R, cv::COLOR_RGB2HLS_FULL);
    addConversion("HLSToRGB_8u_C3R vs HLS2RGB_FULL", ippiHLSToRGB_8u_C3R, cv::COLOR_HLS2RGB_FULL);
    addConversion("RGBToLUV_8u_C3R vs RGB2Luv", ippiRGBToLUV_8u_C3R, cv::COLOR_RGB2Luv);
    addConversion("LUVToRGB_8u_C3R vs Luv2RGB", ippiLUVToRGB_8u_C3R, cv::COLOR_Luv2RGB);
    registerYuv422();
    registerYuv420();
    registerTwist();
}

// Order 300 places these rows after arith's 100 and before filter's 400.
const FamilyRegistrar colorRows({300, "color", registerColor});

} // namespace

} // namespace ipbench
