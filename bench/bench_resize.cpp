// Resizing a 1920x1080 image down (to 1280x720, 2/3; the area average also to 960x540, 1/2) and
// up (to 2880x1620, 3/2) against cv::resize with the matching interpolation. Both map destination
// centres to the source alike ((x + 0.5) / factor - 0.5) and replicate the edge; the kernels
// differ (OpenCV's Lanczos has 8 taps to our 6, its cubic is a = -0.75 to our Lagrange cubic),
// so the rows compare work of the same kind, not identical outputs. The largest difference
// from OpenCV's result is reported once on stderr.
#include "bench_common.h"

#include <cstdio>
#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace ipbench {

namespace {

struct Scene {
    Scene(int channels, int dstW, int dstH, int mode)
        : ch(channels), dw(dstW), dh(dstH), src(size_t(kWidth) * kHeight * channels, 31),
          dst(size_t(dstW) * dstH * channels, 32),
          srcMat(kHeight, kWidth, CV_8UC(channels), src.ptr, size_t(kWidth) * channels),
          dstMat(dstH, dstW, CV_8UC(channels), dst.ptr, size_t(dstW) * channels) {
        // Smooth content with mild noise, so the results can be compared meaningfully.
        std::mt19937 rng(5);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth * channels; ++x)
                src.ptr[size_t(y) * kWidth * channels + x] = Ipp8u((x / 7 + y / 3) % 200 + rng() % 16);
        int size = 0;
        ippiResizeGetBufSize({0, 0, kWidth, kHeight}, {0, 0, dw, dh}, ch, mode, &size);
        work = std::make_shared<Buffer>(size_t(size));
    }
    void ours(int mode) const {
        auto fn = ch == 1 ? ippiResizeSqrPixel_8u_C1R : ch == 3 ? ippiResizeSqrPixel_8u_C3R : ippiResizeSqrPixel_8u_C4R;
        fn(src.ptr, {kWidth, kHeight}, kWidth * ch, {0, 0, kWidth, kHeight}, dst.ptr, dw * ch, {0, 0, dw, dh},
           double(dw) / kWidth, double(dh) / kHeight, 0, 0, mode, work->ptr);
    }
    double bytes() const { return double(kWidth) * kHeight * ch + double(dw) * dh * ch; }
    int ch, dw, dh;
    Buffer src, dst;
    cv::Mat srcMat, dstMat;
    std::shared_ptr<Buffer> work;
};

void registerResize() {
    struct Mode {
        int ours, cv;
        const char* name;
    };
    const Mode modes[] = {{IPPI_INTER_LINEAR, cv::INTER_LINEAR, "linear"},
                          {IPPI_INTER_CUBIC, cv::INTER_CUBIC, "cubic"},
                          {IPPI_INTER_LANCZOS, cv::INTER_LANCZOS4, "lanczos"},
                          {IPPI_INTER_SUPER, cv::INTER_AREA, "area"}};
    struct Size {
        int w, h;
        const char* name;
    };
    const Size sizes[] = {{1280, 720, "down 2/3"}, {960, 540, "down 1/2"}, {2880, 1620, "up 3/2"}};
    for (const Mode& m : modes)
        for (const Size& s : sizes) {
            const bool area = m.ours == IPPI_INTER_SUPER;
            if (area && s.w > kWidth) continue; // area only reduces; the others skip 1/2 below
            if (!area && s.w == 960) continue;
            for (int ch : {1, 3}) {
                auto scene = std::make_shared<Scene>(ch, s.w, s.h, m.ours);
                const std::string row = "Resize C" + std::to_string(ch) + " " + m.name + " " + s.name;
                scene->ours(m.ours);
                cv::Mat theirs;
                cv::resize(scene->srcMat, theirs, cv::Size(s.w, s.h), 0, 0, m.cv);
                std::fprintf(stderr, "%s: largest difference from OpenCV %.0f\n", row.c_str(),
                             cv::norm(scene->dstMat, theirs, cv::NORM_INF));
                const int mode = m.ours, cvMode = m.cv;
                addRow(row, scene->bytes(), [scene, mode] { scene->ours(mode); },
                       [scene, cvMode] {
                           cv::resize(scene->srcMat, scene->dstMat, scene->dstMat.size(), 0, 0, cvMode);
                       });
            }
        }
}

const FamilyRegistrar resizeRows({600, "resize", registerResize});

} // namespace

} // namespace ipbench
