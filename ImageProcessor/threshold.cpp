// Thresholding operations of the facade: Otsu, band thresholds, adaptive mean threshold.
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/operation.h"
#include "ImageProcessor/primitives.h"

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc/imgproc_c.h>

#include <memory>

using namespace lx_op;

int LxImageProcessor::computeTreshold(LxImage* src, uchar* threshold) {
    const QString name = QStringLiteral("computeTreshold");
    Operation op(this, name, name);
    if (!op.images(src, nullptr, Layouts::Any))
        return op.code();
    const IppiSize size = roiSize(src);
    if (!op.blocks(src, Start::RoiOrigin, size, nullptr))
        return op.code();
    if (!threshold)
        return op.finish(ippStsNullPtrErr);
    const Ipp8u* region = roiStart(src);
    // An empty region goes straight to the primitive, which refuses its size.
    if (src->channels == 1 || emptySize(size)) {
        Ipp8u t = 0;
        const IppStatus status = ippiComputeThreshold_Otsu_8u_C1R(region, src->step, size, &t);
        if (status == ippStsNoErr)
            threshold[0] = t;
        return op.finish(status);
    }
    // One plane serves the three channels in turn.
    int planeStep = 0;
    Ipp8u* plane = ippiMalloc_8u_C1(size.width, size.height, &planeStep);
    if (!plane)
        return op.fail(NULL_IMAGE_POINTER);
    IppStatus status = ippStsNoErr;
    for (int k = 0; k < 3 && status == ippStsNoErr; ++k) {
        status = src->channels == 3 ? ippiCopy_8u_C3C1R(region + k, src->step, plane, planeStep, size)
                                    : ippiCopy_8u_C4C1R(region + k, src->step, plane, planeStep, size);
        Ipp8u t = 0;
        if (status == ippStsNoErr)
            status = ippiComputeThreshold_Otsu_8u_C1R(plane, planeStep, size, &t);
        if (status == ippStsNoErr)
            threshold[k] = t;
    }
    ippiFree(plane);
    return op.finish(status);
}

namespace {

// The bounds of one band threshold, derived so that the strict comparisons of the
// primitives mark low..high (inclusive) with 255.
struct Bands {
    Ipp8u L[3], H[3], ltThreshold[3], ltValue[3];
    bool anyLowZero = false;
    bool allDistinct = true;
};

Bands deriveBands(const uchar* low, const uchar* high) {
    Bands b;
    for (int k = 0; k < 3; ++k) {
        b.L[k] = low[k];
        b.H[k] = high[k];
        b.ltThreshold[k] = 0;
        b.ltValue[k] = 255;
        if (low[k] != high[k]) {
            if (b.L[k] > 0) {
                b.L[k] = Ipp8u(b.L[k] - 1);
            } else {
                b.ltThreshold[k] = 1;
                b.ltValue[k] = Ipp8u(high[k] >> 1);
            }
            if (b.H[k] < 255)
                b.H[k] = Ipp8u(b.H[k] + 1);
        } else {
            b.allDistinct = false;
        }
        if (b.L[k] == 0)
            b.anyLowZero = true;
    }
    return b;
}

// Applies the steps in turn: the first reads src and writes out (the not-in-place form),
// the rest work on out in place. Stops at the first failing step, whose status is kept.
class Steps {
public:
    Steps(LxImage* src, LxImage* out, IppiSize size) : src_(src), out_(out), size_(size) {}

    template <typename R, typename I, typename... Args>
    void operator()(R notInPlace, I inPlace, Args... args) {
        if (status_ < 0)
            return;
        if (first_ && src_ != out_)
            status_ = notInPlace(src_->data, src_->step, out_->data, out_->step, size_, args...);
        else
            status_ = inPlace(out_->data, out_->step, size_, args...);
        first_ = false;
    }

    IppStatus status() const { return status_; }

private:
    LxImage* src_;
    LxImage* out_;
    IppiSize size_;
    bool first_ = true;
    IppStatus status_ = ippStsNoErr;
};

} // namespace

int LxImageProcessor::treshold(LxImage* src, uchar* low, uchar* high, LxImage* dst) {
    const QString name = QStringLiteral("threshold");
    Operation op(this, name, name);
    if (!op.images(src, dst, Layouts::Any))
        return op.code();
    // Every step maps each sample where it lies: a dst on the source's buffer is the in-place call.
    if (dst && dst->data == src->data)
        dst = nullptr;
    const int channels = src->channels;
    const IppiSize size = roiSize(src);
    if (!op.blocks(src, Start::Origin, size, dst))
        return op.code();
    if (!low || !high)
        return op.finish(ippStsNullPtrErr);
    const Bands b = deriveBands(low, high);
    const Ipp8u zeros[3] = {0, 0, 0};
    const Ipp8u full[3] = {255, 255, 255};

    // A band whose upper bound lies below its lower one makes the double-bound step fail;
    // refuse it before any step writes, as that step would.
    bool inverted = false;
    if (channels == 1)
        inverted = b.L[0] != 0 && low[0] != high[0] && b.H[0] < b.L[0];
    else if (b.allDistinct)
        for (int k = 0; k < 3; ++k)
            inverted = inverted || b.H[k] < b.L[k];
    if (inverted)
        return op.finish(ippStsThresholdErr);

    return op.run(src, dst, InPlace::Primitive, size, [&](LxImage* out) {
        Steps step(src, out, size);
        if (channels == 1) {
            if (b.L[0] != 0 && low[0] != high[0]) {
                step(ippiThreshold_LTValGTVal_8u_C1R, ippiThreshold_LTValGTVal_8u_C1IR, b.L[0], Ipp8u(0), b.H[0],
                     Ipp8u(0));
                step(ippiThreshold_GTVal_8u_C1R, ippiThreshold_GTVal_8u_C1IR, b.L[0], Ipp8u(255));
            } else if (b.L[0] != 0) {
                step(ippiThreshold_LTValGTVal_8u_C1R, ippiThreshold_LTValGTVal_8u_C1IR, b.L[0], Ipp8u(0), b.L[0],
                     Ipp8u(255));
            } else {
                step(ippiThreshold_LTValGTVal_8u_C1R, ippiThreshold_LTValGTVal_8u_C1IR, b.H[0], Ipp8u(255), b.H[0],
                     Ipp8u(0));
            }
        } else if (channels == 3) {
            if (b.allDistinct) {
                if (b.anyLowZero)
                    step(ippiThreshold_LTVal_8u_C3R, ippiThreshold_LTVal_8u_C3IR, b.ltThreshold, b.ltValue);
                step(ippiThreshold_LTValGTVal_8u_C3R, ippiThreshold_LTValGTVal_8u_C3IR, b.L, zeros, b.H, zeros);
                step(ippiThreshold_GTVal_8u_C3R, ippiThreshold_GTVal_8u_C3IR, b.L, full);
            } else {
                step(ippiThreshold_LTValGTVal_8u_C3R, ippiThreshold_LTValGTVal_8u_C3IR, b.L, zeros, b.L, full);
            }
        } else {
            if (b.allDistinct) {
                if (b.anyLowZero)
                    step(ippiThreshold_LTVal_8u_AC4R, ippiThreshold_LTVal_8u_AC4IR, b.ltThreshold, b.ltValue);
                step(ippiThreshold_LTValGTVal_8u_AC4R, ippiThreshold_LTValGTVal_8u_AC4IR, b.L, zeros, b.H, zeros);
                step(ippiThreshold_GTVal_8u_AC4R, ippiThreshold_GTVal_8u_AC4IR, b.L, full);
            } else {
                step(ippiThreshold_LTValGTVal_8u_AC4R, ippiThreshold_LTValGTVal_8u_AC4IR, b.L, zeros, b.L, full);
            }
        }
        return step.status();
    });
}

int LxImageProcessor::tresholdAuto(LxImage* src, uchar* threshold, LxImage* dst) {
    Operation op(this, QStringLiteral("thresholdAuto"));
    if (!op.required(src) || !op.optional(dst))
        return op.code();
    if (!accepts(Layouts::Any, src->channels))
        return op.fail(WRONG_CHANNEL);
    uchar t[3] = {0, 0, 0};
    const int code = computeTreshold(src, t);
    if (code != 0)
        return code;
    treshold(src, t, t, dst);
    if (threshold)
        for (int k = 0; k < 3; ++k)
            threshold[k] = t[k];
    return op.code();
}

int LxImageProcessor::adaptTreshold(LxImage* src, LxImage* dst, int blockSize, double param) {
    Operation op(this, QStringLiteral("adaptTreshold"));
    if (!op.required(src) || !op.optional(dst))
        return op.code();
    if (dst && (dst->width != src->width || dst->height != src->height))
        return op.fail(WRONG_IMAGE_SIZE);
    if (src->channels != 1 || (dst && dst->channels != 1))
        return op.fail(WRONG_CHANNEL);
    // A window wider than twice the image averages nothing more, while its cost grows with
    // its area: such sizes are refused before OpenCV allocates for them.
    if (blockSize > 2 * qint64(std::max(src->width, src->height)) + 1)
        return op.fail(WRONG_IMAGE_SIZE);
    // Before the temporary: a header claiming more than its rows hold must not size one.
    if (!coversRoi(src))
        return op.fail(WRONG_IMAGE_SIZE);
    std::unique_ptr<LxImage> temp;
    LxImage* out = dst;
    if (!dst) {
        temp.reset(new LxImage(src->width, src->height, 1));
        if (!temp->data)
            return op.fail(NULL_IMAGE_POINTER);
        out = temp.get();
    }
    // OpenCV works on the two ROIs; they must lie inside their images and agree in size.
    if (!coversRoi(src) || !coversRoi(out) || out->roi.width != src->roi.width || out->roi.height != src->roi.height)
        return op.fail(WRONG_IMAGE_SIZE);
    Unaliased unaliased(src, out);
    if (unaliased.failed())
        return op.fail(NULL_IMAGE_POINTER);
    IplImage srcHeader = src->IplHeader();
    IplImage dstHeader = out->IplHeader();
    bool failed = false;
    try {
        // A status left by an earlier call must not count as this call's failure.
        cvSetErrStatus(CV_StsOk);
        cvAdaptiveThreshold(&srcHeader, &dstHeader, 255.0, CV_ADAPTIVE_THRESH_MEAN_C, CV_THRESH_BINARY_INV,
                            blockSize, param);
        failed = cvGetErrStatus() != 0;
    } catch (...) {
        // cv::Exception and anything else OpenCV throws stay inside the library.
        failed = true;
    }
    if (failed)
        return op.failAs(QStringLiteral("adaptTreshold()"), CV_ERROR);
    if (temp) {
        temp->roi = LxImage::Roi{0, 0, temp->width, temp->height};
        return copy(temp.get(), src);
    }
    return op.code();
}
