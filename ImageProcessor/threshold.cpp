// Thresholding operations of the facade: Otsu, band thresholds, adaptive mean threshold.
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/pixel_regions.h"
#include "ImageProcessor/primitives.h"

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc/imgproc_c.h>

#include <memory>

using namespace lx_regions;

int LxImageProcessor::computeTreshold(LxImage* src, uchar* threshold) {
    reset();
    const QString name = QStringLiteral("computeTreshold");
    if (!checkImages(this, src, nullptr, name, Layouts::Any, name))
        return getCode();
    if (!checkRoiBlocks(this, src, nullptr, name))
        return getCode();
    if (!threshold) {
        createError(ippStsNullPtrErr, name, 0);
        return getCode();
    }
    const IppiSize size = roiSize(src);
    const Ipp8u* region = roiStart(src);
    IppStatus status = ippStsNoErr;
    if (src->channels == 1) {
        Ipp8u t = 0;
        status = ippiComputeThreshold_Otsu_8u_C1R(region, src->step, size, &t);
        if (status == ippStsNoErr)
            threshold[0] = t;
    } else {
        // One plane serves the three channels in turn.
        int planeStep = 0;
        Ipp8u* plane = ippiMalloc_8u_C1(size.width, size.height, &planeStep);
        if (!plane) {
            createError(0, name, NULL_IMAGE_POINTER);
            return getCode();
        }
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
    }
    if (status != ippStsNoErr)
        createError(status, name, 0);
    return getCode();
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

// Applies the steps in turn: the first reads src and writes out, the rest work on out in
// place. Stops at the first failing step, whose status is returned.
class StepRunner {
public:
    StepRunner(LxImage* src, LxImage* out, IppiSize size) : src_(src), out_(out), size_(size) {}

    template <typename R, typename I, typename... Args>
    IppStatus operator()(R notInPlace, I inPlace, Args... args) {
        if (status_ < 0)
            return status_;
        if (first_ && src_ != out_)
            status_ = notInPlace(src_->data, src_->step, out_->data, out_->step, size_, args...);
        else
            status_ = inPlace(out_->data, out_->step, size_, args...);
        first_ = false;
        return status_;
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
    reset();
    const QString name = QStringLiteral("threshold");
    if (!checkImages(this, src, dst, name, Layouts::Any, name))
        return getCode();
    const int channels = src->channels;
    const IppiSize size = roiSize(src);
    if (!checkBlocks(this, src, dst, size, name))
        return getCode();
    if (!low || !high) {
        createError(ippStsNullPtrErr, name, 0);
        return getCode();
    }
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
    if (inverted) {
        createError(ippStsThresholdErr, name, 0);
        return getCode();
    }

    StepRunner step(src, dst ? dst : src, size);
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
    if (step.status() != ippStsNoErr)
        createError(step.status(), name, 0);
    return getCode();
}

int LxImageProcessor::tresholdAuto(LxImage* src, uchar* threshold, LxImage* dst) {
    reset();
    const QString name = QStringLiteral("thresholdAuto");
    if (!validateImage(src, name, true) || !validateImage(dst, name, false))
        return getCode();
    if (!accepts(Layouts::Any, src->channels)) {
        createError(0, name, WRONG_CHANNEL);
        return getCode();
    }
    uchar t[3] = {0, 0, 0};
    const int code = computeTreshold(src, t);
    if (code != 0)
        return code;
    treshold(src, t, t, dst);
    if (threshold)
        for (int k = 0; k < 3; ++k)
            threshold[k] = t[k];
    return getCode();
}

int LxImageProcessor::adaptTreshold(LxImage* src, LxImage* dst, int blockSize, double param) {
    reset();
    const QString name = QStringLiteral("adaptTreshold");
    if (!validateImage(src, name, true) || !validateImage(dst, name, false))
        return getCode();
    if (dst && (dst->width != src->width || dst->height != src->height)) {
        createError(0, name, WRONG_IMAGE_SIZE);
        return getCode();
    }
    if (src->channels != 1) {
        createError(0, name, WRONG_CHANNEL);
        return getCode();
    }
    std::unique_ptr<LxImage> temp;
    LxImage* out = dst;
    if (!dst) {
        temp.reset(new LxImage(src->width, src->height, 1));
        if (!temp->data) {
            createError(0, name, NULL_IMAGE_POINTER);
            return getCode();
        }
        out = temp.get();
    }
    // OpenCV works on the two ROIs; they must lie inside their images and agree in size.
    if (!coversRoi(src) || !coversRoi(out) || out->roi.width != src->roi.width
        || out->roi.height != src->roi.height) {
        createError(0, name, WRONG_IMAGE_SIZE);
        return getCode();
    }
    IplImage srcHeader = src->IplHeader();
    IplImage dstHeader = out->IplHeader();
    bool failed = false;
    try {
        // A status left by an earlier call must not count as this call's failure.
        cvSetErrStatus(CV_StsOk);
        cvAdaptiveThreshold(&srcHeader, &dstHeader, 255.0, CV_ADAPTIVE_THRESH_MEAN_C, CV_THRESH_BINARY_INV,
                            blockSize, param);
        failed = cvGetErrStatus() != 0;
    } catch (const cv::Exception&) {
        failed = true;
    } catch (...) {
        failed = true;
    }
    if (failed) {
        createError(0, QStringLiteral("adaptTreshold()"), CV_ERROR);
        return getCode();
    }
    if (temp) {
        temp->roi = LxImage::Roi{0, 0, temp->width, temp->height};
        return copy(temp.get(), src);
    }
    return getCode();
}
