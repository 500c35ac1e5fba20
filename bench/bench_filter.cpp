// Box, maximum, Sobel and Canny against cv::blur, cv::dilate (rectangle), cv::Sobel and cv::Canny
// (from derivatives). The sources carry a margin as wide as the mask reaches and OpenCV filters a
// view of the inner 1920x1080 region, so it reads the same pixels and computes the same outputs.
#include "bench_common.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

namespace ipbench {

namespace {

constexpr int W = kWidth, H = kHeight;
const IppiSize kRoi{W, H};

// A source of the region plus `margin` pixels on every side, and a destination of the region.
struct Framed {
    // The source step is (W + 2 * margin) * channels; for 15x15 on three channels the margin is 7,
    // giving (1920 + 14) * 3 = 5802 bytes. inner is a view of the centred W x H region of srcMat.
    // bytesOut 2 selects a 16-bit signed single-channel destination, used here only with one
    // channel.
    Framed(int channels, int margin, int bytesOut = 1)
        : ch(channels), m(margin), srcStep((W + 2 * margin) * channels), dstStep(W * channels * bytesOut),
          src(size_t(srcStep) * (H + 2 * margin), 21), dst(size_t(dstStep) * H, 22),
          srcMat(H + 2 * margin, W + 2 * margin, CV_8UC(channels), src.ptr, size_t(srcStep)),
          inner(srcMat(cv::Rect(margin, margin, W, H))),
          dstMat(H, W, bytesOut == 2 ? CV_16SC1 : CV_8UC(channels), dst.ptr, size_t(dstStep)) {}
    // Address of the region's first pixel: m rows down and m pixels (m * ch bytes) across.
    const Ipp8u* region() const { return src.ptr + size_t(m) * srcStep + size_t(m) * ch; }
    int ch, m, srcStep, dstStep;
    Buffer src, dst;
    cv::Mat srcMat, inner, dstMat;
    // One byte per sample read and one written; the margin is not counted.
    double bytes() const { return double(W) * H * ch * 2; }
};

void registerBox() {
    for (int ch : {1, 3})
        for (int k : {3, 5, 15, 31}) {
            // A margin of k/2 is what a centred k x k mask reaches on each side, 15 for k = 31.
            auto img = std::make_shared<Framed>(ch, k / 2);
            const std::string name = "FilterBox_8u_C" + std::to_string(ch) + "R " + std::to_string(k) + "x" +
                                     std::to_string(k) + " vs blur";
            addRow(name, img->bytes(),
                   [img, k, ch] {
                       const IppiSize mask{k, k};
                       // Centred anchor, the position cv::blur uses by default.
                       const IppiPoint anchor{k / 2, k / 2};
                       // ch selects the one- or three-channel primitive; the OpenCV call handles
                       // both through the Mat type.
                       if (ch == 1)
                           ippiFilterBox_8u_C1R(img->region(), img->srcStep, img->dst.ptr, img->dstStep, kRoi, mask,
                                                anchor);
                       else
                           ippiFilterBox_8u_C3R(img->region(), img->srcStep, img->dst.ptr, img->dstStep, kRoi, mask,
                                                anchor);
                   },
                   [img, k] { cv::blur(img->inner, img->dstMat, cv::Size(k, k)); });
        }
}

void registerMax() {
    for (int ch : {1, 3})
        for (int k : {3, 5, 15}) {
            auto img = std::make_shared<Framed>(ch, k / 2);
            // Built once per row and shared by the lambda, so the timed call doesn't rebuild it.
            auto kernel = std::make_shared<cv::Mat>(cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k, k)));
            const std::string name = "FilterMax_8u_C" + std::to_string(ch) + "R " + std::to_string(k) + "x" +
                                     std::to_string(k) + " vs dilate";
            addRow(name, img->bytes(),
                   [img, k, ch] {
                       const IppiSize mask{k, k};
                       const IppiPoint anchor{k / 2, k / 2};
                       if (ch == 1)
                           ippiFilterMax_8u_C1R(img->region(), img->srcStep, img->dst.ptr, img->dstStep, kRoi, mask,
                                                anchor);
                       else
                           ippiFilterMax_8u_C3R(img->region(), img->srcStep, img->dst.ptr, img->dstStep, kRoi, mask,
                                                anchor);
                   },
                   [img, kernel] { cv::dilate(img->inner, img->dstMat, *kernel); });
        }
}

void registerSobel() {
    for (int k : {3, 5}) {
        auto img = std::make_shared<Framed>(1, k / 2, 2);
        const int code = k == 3 ? 33 : 55;
        // 3 bytes per pixel: one byte read and one 16-bit value written.
        const double bytes = double(W) * H * 3;
        const std::string size = " " + std::to_string(k) + "x" + std::to_string(k);
        // The horizontal-edge filter is compared with a vertical derivative (dy), and the vertical
        // one with dx; both rows write the same shared destination.
        addRow("FilterSobelHoriz_8u16s_C1R" + size + " vs Sobel dy", bytes,
               [img, code] {
                   ippiFilterSobelHoriz_8u16s_C1R(img->region(), img->srcStep, reinterpret_cast<Ipp16s*>(img->dst.ptr),
                                                  img->dstStep, kRoi, code);
               },
               [img, k] { cv::Sobel(img->inner, img->dstMat, CV_16S, 0, 1, k); });
        addRow("FilterSobelVert_8u16s_C1R" + size + " vs Sobel dx", bytes,
               [img, code] {
                   ippiFilterSobelVert_8u16s_C1R(img->region(), img->srcStep, reinterpret_cast<Ipp16s*>(img->dst.ptr),
                                                 img->dstStep, kRoi, code);
               },
               [img, k] { cv::Sobel(img->inner, img->dstMat, CV_16S, 1, 0, k); });
    }
}

// Derivatives of a frame with shapes, gradients and mild noise: edges as a camera would give them.
struct CannyInput {
    cv::Mat dx, dy, edges;
    std::shared_ptr<Buffer> buffer;
    CannyInput() {
        // Diagonal bands (x / 8 + y / 5) % 160 plus 0 to 11 of noise, then 60 filled shapes
        // alternating between circles and rectangles with random grey levels.
        cv::Mat img(H, W, CV_8UC1);
        std::mt19937 rng(9);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) img.at<uchar>(y, x) = uchar((x / 8 + y / 5) % 160 + rng() % 12);
        for (int i = 0; i < 60; ++i) {
            const cv::Point c(int(rng() % W), int(rng() % H));
            const int r = 10 + int(rng() % 120);
            if (i % 2) cv::circle(img, c, r, cv::Scalar(double(rng() % 256)), cv::FILLED);
            else cv::rectangle(img, c, c + cv::Point(r, r / 2), cv::Scalar(double(rng() % 256)), cv::FILLED);
        }
        // Replicated borders give a derivative for every pixel, and both sides then read the same
        // dx and dy.
        cv::Sobel(img, dx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
        cv::Sobel(img, dy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
        // Allocated once so that neither side reallocates in the timed loop; both sides write it.
        edges.create(H, W, CV_8UC1);
        int size = 0;
        // Scratch size for the region, allocated once here rather than on each call.
        ippiCannyGetSize(kRoi, &size);
        buffer = std::make_shared<Buffer>(size_t(size));
    }
};

void registerCanny() {
    auto in = std::make_shared<CannyInput>();
    // 5 bytes per pixel: two 16-bit derivatives read and one edge byte written. The thresholds are
    // 60 and 180, and false selects OpenCV's L1 gradient norm.
    addRow("Canny_16s8u_C1R vs Canny(dx, dy)", double(W) * H * 5,
           [in] {
               ippiCanny_16s8u_C1R(in->dx.ptr<Ipp16s>(), int(in->dx.step), in->dy.ptr<Ipp16s>(), int(in->dy.step),
                                   in->edges.ptr(), int(in->edges.step), kRoi, 60.0f, 180.0f, in->buffer->ptr);
           },
           [in] { cv::Canny(in->dx, in->dy, in->edges, 60.0, 180.0, false); });
}

void registerFilter() {
    registerBox();
    registerMax();
    registerSobel();
    registerCanny();
}

// Order 400 places the filter rows after the colour family's 300.
const FamilyRegistrar filterRows({400, "filter", registerFilter});

} // namespace

} // namespace ipbench
