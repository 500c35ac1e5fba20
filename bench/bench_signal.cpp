// The real DFT against cv::dft on one row of doubles, single-threaded: once as the facade runs
// it (record made, used and freed per call) and once with the record made once and reused.
// Both sides transform the same signal; the magnitudes are compared once (stderr on mismatch).
#include "bench_common.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "primitives/signal/dft_spec.h"

namespace ipbench {

namespace {

struct SpecDeleter {
    void operator()(IppsDFTSpec_R_64f* s) const { ippsDFTFree_R_64f(s); }
};

struct Signal {
    explicit Signal(int length) : n(length), x(1, length, CV_64F), out(size_t(length + 2), 0.0) {
        cv::RNG rng(static_cast<uint64_t>(length));
        rng.fill(x, cv::RNG::UNIFORM, -1.0, 1.0);
    }
    const double* data() const { return x.ptr<double>(); }
    int n;
    cv::Mat x;
    std::vector<double> out;
};

// |X(k)| from our CCS against OpenCV's complex output, relative to the largest.
void compare(const std::string& row, Signal& s) {
    cv::Mat full;
    cv::dft(s.x, full, cv::DFT_COMPLEX_OUTPUT);
    double worst = 0, top = 0;
    for (int k = 0; 2 * k <= s.n; ++k) {
        const cv::Vec2d v = full.at<cv::Vec2d>(0, k);
        const double ours = std::hypot(s.out[size_t(2 * k)], s.out[size_t(2 * k + 1)]);
        worst = std::max(worst, std::fabs(ours - std::hypot(v[0], v[1])));
        top = std::max(top, ours);
    }
    if (worst > 1e-9 * std::max(top, 1.0)) std::fprintf(stderr, "%s: magnitudes differ from OpenCV by %g\n", row.c_str(), worst);
}

void registerSignal() {
    for (int n : {1000, 4096, 1009}) {
        auto s = std::make_shared<Signal>(n);
        const double bytes = 8.0 * n + 8.0 * (n + 2);
        auto theirs = std::make_shared<cv::Mat>();
        auto opencv = [s, theirs] { cv::dft(s->x, *theirs); };

        const std::string once = "DFTFwd_RToCCS_64f n=" + std::to_string(n) + " made per call vs cv::dft";
        auto perCall = [s] {
            IppsDFTSpec_R_64f* spec = nullptr;
            ippsDFTInitAlloc_R_64f(&spec, s->n, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone);
            ippsDFTFwd_RToCCS_64f(s->data(), s->out.data(), spec, nullptr);
            ippsDFTFree_R_64f(spec);
        };
        perCall();
        compare(once, *s);
        addRow(once, bytes, perCall, opencv);

        IppsDFTSpec_R_64f* raw = nullptr;
        ippsDFTInitAlloc_R_64f(&raw, n, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone);
        std::shared_ptr<IppsDFTSpec_R_64f> spec(raw, SpecDeleter());
        // The caller's work buffer, kept with the record (its size is the record's own).
        auto work = std::make_shared<std::vector<Ipp8u>>(size_t(raw->workBytes) + 32);
        const std::string reused = "DFTFwd_RToCCS_64f n=" + std::to_string(n) + " reused record vs cv::dft";
        addRow(reused, bytes,
               [s, spec, work] { ippsDFTFwd_RToCCS_64f(s->data(), s->out.data(), spec.get(), work->data()); },
               opencv);
    }
}

const FamilyRegistrar signalRows({900, "signal", registerSignal});

} // namespace

} // namespace ipbench
