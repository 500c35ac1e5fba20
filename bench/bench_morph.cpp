// Dilation against cv::dilate with a rectangular kernel, opening against cv::morphologyEx with an
// elliptic kernel and a replicated border. Both sides get the same mask and compute the same outputs
// (checked once, reported on stderr): the plain dilation reads a margin around its region, which
// OpenCV reads from the parent image; the opening replicates the edge of an image of its own.
#include "bench_common.h"

#include <cstdio>
#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace ipbench {

namespace {

constexpr int kMargin = 8; // enough for the largest plain mask below

// A 1920x1080 region inside an image with a margin on every side (none for the opening).
struct Framed {
    Framed(int channels, int margin)
        : ch(channels), step((kWidth + 2 * margin) * channels), src(size_t(step) * (kHeight + 2 * margin), 21),
          dst(size_t(kWidth) * ch * kHeight, 22),
          full(kHeight + 2 * margin, kWidth + 2 * margin, CV_8UC(channels), src.ptr, size_t(step)),
          srcRoi(full(cv::Rect(margin, margin, kWidth, kHeight))),
          dstMat(kHeight, kWidth, CV_8UC(channels), dst.ptr, size_t(kWidth) * channels) {}
    const Ipp8u* roi() const { return srcRoi.ptr(); }
    int dstStep() const { return kWidth * ch; }
    double bytes() const { return 2.0 * kWidth * kHeight * ch; }
    int ch, step;
    Buffer src, dst;
    cv::Mat full, srcRoi, dstMat;
};

struct StateDeleter {
    void operator()(IppiMorphAdvState* s) const { ippiMorphAdvFree(s); }
};

void reportMismatch(const char* row, const cv::Mat& ours, const cv::Mat& theirs) {
    if (cv::norm(ours, theirs, cv::NORM_INF) != 0) std::fprintf(stderr, "%s: results differ from OpenCV\n", row);
}

void registerDilate() {
    for (int ch : {1, 3})
        for (int n : {3, 7, 15}) {
            if (ch == 3 && n != 3) continue;
            auto img = std::make_shared<Framed>(ch, kMargin);
            const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(n, n));
            auto mask = std::make_shared<std::vector<Ipp8u>>(kernel.datastart, kernel.dataend);
            const IppiSize maskSize{n, n};
            const IppiPoint anchor{n / 2, n / 2};
            auto fn = ch == 1 ? ippiDilate_8u_C1R : ippiDilate_8u_C3R;
            const std::string row = "Dilate_8u_C" + std::to_string(ch) + "R " + std::to_string(n) + "x" +
                                    std::to_string(n) + " vs dilate rect";
            auto ours = [img, mask, fn, maskSize, anchor] {
                fn(img->roi(), img->step, img->dst.ptr, img->dstStep(), {kWidth, kHeight}, mask->data(), maskSize,
                   anchor);
            };
            auto theirs = std::make_shared<cv::Mat>();
            ours();
            cv::dilate(img->srcRoi, *theirs, kernel);
            reportMismatch(row.c_str(), img->dstMat, *theirs);
            addRow(row, img->bytes(), ours, [img, kernel, theirs] { cv::dilate(img->srcRoi, *theirs, kernel); });
        }
}

void registerOpen() {
    for (int ch : {1, 3})
        for (int r : {2, 3, 5}) {
            if (ch == 3 && r != 3) continue;
            auto img = std::make_shared<Framed>(ch, 0);
            const int n = 2 * r + 1;
            const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(n, n));
            const std::vector<Ipp8u> mask(kernel.datastart, kernel.dataend);
            IppiMorphAdvState* raw = nullptr;
            (ch == 1 ? ippiMorphAdvInitAlloc_8u_C1R : ippiMorphAdvInitAlloc_8u_C3R)(
                &raw, {kWidth, kHeight}, mask.data(), {n, n}, {r, r});
            std::shared_ptr<IppiMorphAdvState> state(raw, StateDeleter());
            auto fn = ch == 1 ? ippiMorphOpenBorder_8u_C1R : ippiMorphOpenBorder_8u_C3R;
            const std::string row = "MorphOpenBorder_8u_C" + std::to_string(ch) + "R disc " + std::to_string(n) +
                                    " vs morphologyEx";
            auto ours = [img, state, fn] {
                fn(img->roi(), img->step, img->dst.ptr, img->dstStep(), {kWidth, kHeight}, 1, state.get());
            };
            auto theirs = std::make_shared<cv::Mat>();
            auto opencv = [img, kernel, theirs] {
                cv::morphologyEx(img->srcRoi, *theirs, cv::MORPH_OPEN, kernel, cv::Point(-1, -1), 1,
                                 cv::BORDER_REPLICATE);
            };
            ours();
            opencv();
            reportMismatch(row.c_str(), img->dstMat, *theirs);
            addRow(row, img->bytes(), ours, opencv);
        }
}

void registerMorph() {
    registerDilate();
    registerOpen();
}

const FamilyRegistrar morphRows({500, "morph", registerMorph});

} // namespace

} // namespace ipbench
