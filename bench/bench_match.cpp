// Template scores against cv::matchTemplate (CCORR_NORMED, CCOEFF_NORMED, SQDIFF_NORMED) for a
// small and a large template on a 640x480 source; minimum, maximum and their positions against
// cv::minMaxLoc, and the mean against cv::mean, on the 1920x1080 frame.
#include "bench_common.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

namespace ipbench {

namespace {

// Score rows use a 640 x 480 source; the statistics rows use the full frame.
constexpr int SW = 640, SH = 480;

// A camera-like source (gradients, blocks, noise) and a template cut from it.
struct Scene {
    // result and ours each hold one float score per template position, (480 - t + 1) x (640 - t +
    // 1): 465 x 625 for t = 16 and 353 x 513 for t = 128.
    explicit Scene(int t)
        : tpl(t), src(SH, SW, CV_8UC1), templ(), result(SH - t + 1, SW - t + 1, CV_32FC1),
          ours(SH - t + 1, SW - t + 1, CV_32FC1) {
        // Fixed seed, so both scenes get the same source pixels.
        std::mt19937 rng(5);
        for (int y = 0; y < SH; ++y)
            for (int x = 0; x < SW; ++x) src.at<uchar>(y, x) = uchar((x / 6 + y / 4) % 180 + rng() % 16);
        for (int i = 0; i < 40; ++i) {
            const cv::Point c(int(rng() % SW), int(rng() % SH));
            cv::circle(src, c, 5 + int(rng() % 60), cv::Scalar(double(rng() % 256)), cv::FILLED);
        }
        // Cut at (213, 120), that is SW / 3 and SH / 4, and cloned into its own contiguous buffer,
        // so templ.step is t.
        templ = src(cv::Rect(SW / 3, SH / 4, t, t)).clone();
    }
    int tpl;
    cv::Mat src, templ, result, ours;
    IppiSize srcSize() const { return {SW, SH}; }
    IppiSize tplSize() const { return {tpl, tpl}; }
    // The source is read once and the float scores are written; the template is not counted.
    double bytes() const { return double(SW) * SH + double(result.total()) * 4; }
};

using ScoreFn = IppStatus (*)(const Ipp8u*, int, IppiSize, const Ipp8u*, int, IppiSize, Ipp32f*, int);

void registerScores() {
    // Each entry pairs our score function with the matchTemplate method it is compared against and
    // the name printed in the row.
    const struct {
        const char* name;
        ScoreFn ours;
        int method;
        const char* cvName;
    } forms[] = {
        {"CrossCorrValid_Norm_8u32f_C1R", ippiCrossCorrValid_Norm_8u32f_C1R, cv::TM_CCORR_NORMED, "CCORR_NORMED"},
        {"CrossCorrValid_NormLevel_8u32f_C1R", ippiCrossCorrValid_NormLevel_8u32f_C1R, cv::TM_CCOEFF_NORMED,
         "CCOEFF_NORMED"},
        {"SqrDistanceValid_Norm_8u32f_C1R", ippiSqrDistanceValid_Norm_8u32f_C1R, cv::TM_SQDIFF_NORMED,
         "SQDIFF_NORMED"},
    };
    // One Scene per template size, shared by that size's three rows.
    for (int t : {16, 128}) {
        auto scene = std::make_shared<Scene>(t);
        for (const auto& f : forms) {
            const std::string name = std::string(f.name) + " 640x480 tpl " + std::to_string(t) + " vs matchTemplate " +
                                     f.cvName;
            // Copied to locals so the lambdas capture the values rather than the loop element.
            const ScoreFn ours = f.ours;
            const int method = f.method;
            addRow(name, scene->bytes(),
                   [scene, ours] {
                       // Our scores go to scene->ours and OpenCV's to scene->result, so the two
                       // sides never write the same buffer.
                       ours(scene->src.ptr(), int(scene->src.step), scene->srcSize(), scene->templ.ptr(),
                            int(scene->templ.step), scene->tplSize(), scene->ours.ptr<Ipp32f>(),
                            int(scene->ours.step));
                   },
                   [scene, method] { cv::matchTemplate(scene->src, scene->templ, scene->result, method); });
        }
    }
}

// The frame as bytes and as floats.
struct Frame {
    Frame() : bytes(kHeight, kWidth, CV_8UC1), floats(kHeight, kWidth, CV_32FC1) {
        std::mt19937 rng(3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // No 0 or 255, so no scan may stop early.
                bytes.at<uchar>(y, x) = uchar(1 + rng() % 254);
                // Floats from 0 to 999.99 in steps of 0.01.
                floats.at<float>(y, x) = float(rng() % 100000) * 0.01f;
            }
    }
    cv::Mat bytes, floats;
    IppiSize size() const { return {kWidth, kHeight}; }
};

void registerStatistics() {
    auto frame = std::make_shared<Frame>();
    // One byte per frame pixel, read only; the float row scales this by 4.
    const double bytes = double(kWidth) * kHeight;
    addRow("MinMax_8u_C1R vs minMaxLoc", bytes,
           [frame] {
               Ipp8u lo, hi;
               ippiMinMax_8u_C1R(frame->bytes.ptr(), int(frame->bytes.step), frame->size(), &lo, &hi);
               // DoNotOptimize keeps each result in use, so the compiler keeps the scan.
               benchmark::DoNotOptimize(lo + hi);
           },
           [frame] {
               double lo, hi;
               cv::minMaxLoc(frame->bytes, &lo, &hi);
               benchmark::DoNotOptimize(lo + hi);
           });
    addRow("MinMaxIndx_8u_C1R vs minMaxLoc with positions", bytes,
           [frame] {
               Ipp32f lo, hi;
               IppiPoint loAt, hiAt;
               // Returns the extrema as Ipp32f and their positions as points; only the x
               // coordinates feed DoNotOptimize.
               ippiMinMaxIndx_8u_C1R(frame->bytes.ptr(), int(frame->bytes.step), frame->size(), &lo, &hi, &loAt,
                                     &hiAt);
               benchmark::DoNotOptimize(loAt.x + hiAt.x);
           },
           [frame] {
               double lo, hi;
               cv::Point loAt, hiAt;
               cv::minMaxLoc(frame->bytes, &lo, &hi, &loAt, &hiAt);
               benchmark::DoNotOptimize(loAt.x + hiAt.x);
           });
    addRow("MinIndx + MaxIndx_32f_C1R vs minMaxLoc with positions", bytes * 4,
           [frame] {
               Ipp32f lo, hi;
               int lx, ly, hx, hy;
               // Two separate passes, min then max, against a single minMaxLoc pass over the same
               // floats.
               ippiMinIndx_32f_C1R(frame->floats.ptr<Ipp32f>(), int(frame->floats.step), frame->size(), &lo, &lx, &ly);
               ippiMaxIndx_32f_C1R(frame->floats.ptr<Ipp32f>(), int(frame->floats.step), frame->size(), &hi, &hx, &hy);
               benchmark::DoNotOptimize(lx + hx);
           },
           [frame] {
               double lo, hi;
               cv::Point loAt, hiAt;
               cv::minMaxLoc(frame->floats, &lo, &hi, &loAt, &hiAt);
               benchmark::DoNotOptimize(loAt.x + hiAt.x);
           });
    addRow("Mean_8u_C1R vs mean", bytes,
           [frame] {
               Ipp64f m;
               ippiMean_8u_C1R(frame->bytes.ptr(), int(frame->bytes.step), frame->size(), &m);
               benchmark::DoNotOptimize(m);
           },
           [frame] { benchmark::DoNotOptimize(cv::mean(frame->bytes)); });
}

void registerMatch() {
    registerScores();
    registerStatistics();
}

// Order 700 places these rows after the other families listed here.
const FamilyRegistrar matchRows({700, "match", registerMatch});

} // namespace

} // namespace ipbench
