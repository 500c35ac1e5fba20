// Thresholds, Otsu, look-up tables, ramps and compositing against their OpenCV counterparts.
#include "bench_common.h"

#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace ipbench {

namespace {

// Source and destination of kWidth x kHeight with packed rows (step is exactly kWidth x channels,
// no padding); the Mats wrap the same buffers, so both sides of a row read and write the same
// memory.
struct Images {
    Images(int channels)
        : ch(channels), step(kWidth * channels), src(size_t(step) * kHeight, 11), dst(size_t(step) * kHeight, 12),
          srcMat(kHeight, kWidth, CV_8UC(channels), src.ptr, size_t(step)),
          dstMat(kHeight, kWidth, CV_8UC(channels), dst.ptr, size_t(step)) {}
    int ch, step;
    Buffer src, dst;
    cv::Mat srcMat, dstMat;
    // One full read plus one full write: 2 x step x kHeight bytes, for example 6 x kWidth x
    // kHeight for three channels.
    double bytes() const { return 2.0 * step * kHeight; }
};

// Every call in this file processes the whole image, never a sub-region.
const IppiSize kRoi{kWidth, kHeight};

void registerThresholds() {
    // Each lambda captures the shared pointer, so the images live as long as the rows that use
    // them, and all three one-channel rows share one buffer pair.
    auto c1 = std::make_shared<Images>(1);
    addRow("Threshold_GTVal_8u_C1R vs THRESH_TRUNC", c1->bytes(),
           [c1] { ippiThreshold_GTVal_8u_C1R(c1->src.ptr, c1->step, c1->dst.ptr, c1->step, kRoi, 128, 128); },
           [c1] { cv::threshold(c1->srcMat, c1->dstMat, 128, 255, cv::THRESH_TRUNC); });
    // Runs in place on dst, so after the first pass the data is already clamped to 128 and later
    // passes only re-check it; the OpenCV side works in place too.
    addRow("Threshold_GTVal_8u_C1IR vs THRESH_TRUNC", c1->bytes(),
           [c1] { ippiThreshold_GTVal_8u_C1IR(c1->dst.ptr, c1->step, kRoi, 128, 128); },
           [c1] { cv::threshold(c1->dstMat, c1->dstMat, 128, 255, cv::THRESH_TRUNC); });
    // The rules differ (ours sets samples below 60 to 0 and above 190 to 255, OpenCV zeroes those
    // at or below 128), so the row compares work of the same kind rather than equal outputs.
    addRow("Threshold_LTValGTVal_8u_C1R vs TOZERO", c1->bytes(),
           [c1] {
               ippiThreshold_LTValGTVal_8u_C1R(c1->src.ptr, c1->step, c1->dst.ptr, c1->step, kRoi, 60, 0, 190, 255);
           },
           [c1] { cv::threshold(c1->srcMat, c1->dstMat, 128, 255, cv::THRESH_TOZERO); });

    auto c3 = std::make_shared<Images>(3);
    // Static, so the lambdas can use them without a capture and they outlive this function; one
    // threshold and one value per colour sample.
    static const Ipp8u t3[3] = {100, 128, 150}, v3[3] = {0, 10, 20};
    addRow("Threshold_GTVal_8u_C3R vs THRESH_TRUNC", c3->bytes(),
           [c3] { ippiThreshold_GTVal_8u_C3R(c3->src.ptr, c3->step, c3->dst.ptr, c3->step, kRoi, t3, v3); },
           [c3] { cv::threshold(c3->srcMat, c3->dstMat, 128, 255, cv::THRESH_TRUNC); });
    addRow("Threshold_LTVal_8u_C3R vs THRESH_TOZERO", c3->bytes(),
           [c3] { ippiThreshold_LTVal_8u_C3R(c3->src.ptr, c3->step, c3->dst.ptr, c3->step, kRoi, t3, v3); },
           [c3] { cv::threshold(c3->srcMat, c3->dstMat, 128, 255, cv::THRESH_TOZERO); });

    auto c4 = std::make_shared<Images>(4);
    addRow("Threshold_LTValGTVal_8u_AC4R vs TRUNC C4", c4->bytes(),
           [c4] {
               // The AC4R form takes three entries, one per colour sample.
               static const Ipp8u lt[3] = {50, 50, 50}, gt[3] = {200, 200, 200}, z[3] = {0, 0, 0};
               ippiThreshold_LTValGTVal_8u_AC4R(c4->src.ptr, c4->step, c4->dst.ptr, c4->step, kRoi, lt, z, gt, z);
           },
           [c4] { cv::threshold(c4->srcMat, c4->dstMat, 128, 255, cv::THRESH_TRUNC); });
}

void registerOtsu() {
    // Two noisy clusters: a realistic histogram; OpenCV also writes the binary image.
    auto img = std::make_shared<Images>(1);
    std::mt19937 rng(5);
    // rng() % 41 - 20 spans -20..20, so each sample is 40..80 or 150..190; the fixed seed makes
    // the data the same on every run.
    for (size_t i = 0; i < img->src.size; ++i) img->src.ptr[i] = Ipp8u((rng() & 1 ? 60 : 170) + int(rng() % 41) - 20);
    // Halved because bytes() counts a read and a write, and our side only reads the source.
    addRow("ComputeThreshold_Otsu_8u_C1R vs OTSU", img->bytes() / 2,
           [img] {
               Ipp8u t;
               ippiComputeThreshold_Otsu_8u_C1R(img->src.ptr, img->step, kRoi, &t);
               // Keeps the computed threshold observable so the call is not optimised away.
               benchmark::DoNotOptimize(t);
           },
           [img] { cv::threshold(img->srcMat, img->dstMat, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU); });
}

void registerLut() {
    // Ten control points of the tone curve; samples between two levels take values interpolated
    // between the matching entries.
    static const Ipp32s levels[10] = {0, 28, 57, 85, 113, 142, 170, 198, 227, 255};
    static const Ipp32s values[10] = {0, 62, 89, 109, 126, 141, 155, 167, 179, 255};
    // OpenCV gets the table the curve produces.
    auto table = std::make_shared<cv::Mat>(1, 256, CV_8UC1);
    {
        Ipp8u all[256];
        // An identity ramp 0..255 as one 256 x 1 row: passed through the same curve, the output
        // row is exactly the table OpenCV needs.
        for (int i = 0; i < 256; ++i) all[i] = Ipp8u(i);
        ippiLUT_Linear_8u_C1R(all, 256, table->ptr(), 256, {256, 1}, values, levels, 10);
    }
    auto c1 = std::make_shared<Images>(1);
    addRow("LUT_Linear_8u_C1R vs LUT", c1->bytes(),
           [c1] {
               ippiLUT_Linear_8u_C1R(c1->src.ptr, c1->step, c1->dst.ptr, c1->step, kRoi, values, levels, 10);
           },
           [c1, table] { cv::LUT(c1->srcMat, *table, c1->dstMat); });
    auto c3 = std::make_shared<Images>(3);
    addRow("LUT_Linear_8u_C3R vs LUT", c3->bytes(),
           [c3] {
               // The same curve for each of the three channels; static so the pointer arrays stay
               // valid while the row runs.
               static const Ipp32s* v[3] = {values, values, values};
               static const Ipp32s* l[3] = {levels, levels, levels};
               static int n[3] = {10, 10, 10};
               ippiLUT_Linear_8u_C3R(c3->src.ptr, c3->step, c3->dst.ptr, c3->step, kRoi, v, l, n);
           },
           [c3, table] { cv::LUT(c3->srcMat, *table, c3->dstMat); });
}

// A ramp only writes; `bytes` counts the written bytes and the memcpy column moves as many.
void registerRamp() {
    auto c1 = std::make_shared<Images>(1);
    // Only the destination is written, so this counts step x kHeight bytes and no read.
    const double written = double(c1->step) * kHeight;
    addRow("ImageRamp_8u_C1R x vs setTo", written,
           [c1] { ippiImageRamp_8u_C1R(c1->dst.ptr, c1->step, kRoi, 3.0f, 0.25f, ippAxsHorizontal); },
           [c1] { c1->dstMat.setTo(cv::Scalar(7)); }, true);
    addRow("ImageRamp_8u_C1R y vs setTo", written,
           [c1] { ippiImageRamp_8u_C1R(c1->dst.ptr, c1->step, kRoi, 3.0f, 0.25f, ippAxsVertical); },
           [c1] { c1->dstMat.setTo(cv::Scalar(7)); }, true);
    addRow("ImageRamp_8u_C1R xy vs setTo", written,
           [c1] { ippiImageRamp_8u_C1R(c1->dst.ptr, c1->step, kRoi, 3.0f, 0.001f, ippAxsBoth); },
           [c1] { c1->dstMat.setTo(cv::Scalar(7)); }, true);
    auto c3 = std::make_shared<Images>(3);
    addRow("ImageRamp_8u_C3R x vs setTo", double(c3->step) * kHeight,
           [c3] { ippiImageRamp_8u_C3R(c3->dst.ptr, c3->step, kRoi, 3.0f, 0.25f, ippAxsHorizontal); },
           [c3] { c3->dstMat.setTo(cv::Scalar(7, 7, 7)); }, true);
}

// OpenCV has no Porter-Duff operator; the closest per-pixel blend is addWeighted.
void registerAlphaComp() {
    // Two four-channel images; the composite goes into a's destination.
    auto a = std::make_shared<Images>(4);
    auto b = std::make_shared<Images>(4);
    // The composite reads two images and writes one, three image sizes in all; a->bytes() counts
    // two, hence 1.5 times it.
    addRow("AlphaComp_8u_AC4R over vs addWeighted", 1.5 * a->bytes(),
           [a, b] {
               ippiAlphaComp_8u_AC4R(a->src.ptr, a->step, b->src.ptr, b->step, a->dst.ptr, a->step, kRoi,
                                     ippAlphaOver);
           },
           [a, b] { cv::addWeighted(a->srcMat, 0.5, b->srcMat, 0.5, 0.0, a->dstMat); }, true);
    addRow("AlphaComp_8u_AC4R xor-premul vs addWeighted", 1.5 * a->bytes(),
           [a, b] {
               ippiAlphaComp_8u_AC4R(a->src.ptr, a->step, b->src.ptr, b->step, a->dst.ptr, a->step, kRoi,
                                     ippAlphaXorPremul);
           },
           [a, b] { cv::addWeighted(a->srcMat, 0.5, b->srcMat, 0.5, 0.0, a->dstMat); }, true);
}

// Adds the five groups of rows in this order.
void registerThreshold() {
    registerThresholds();
    registerOtsu();
    registerLut();
    registerRamp();
    registerAlphaComp();
}

// A namespace-scope object, so it is built during static initialisation, before main runs.
const FamilyRegistrar thresholdRows({200, "threshold", registerThreshold});

} // namespace

} // namespace ipbench
