// Measurement operations of the facade: extreme values and where they lie, and grey-level
// histograms of a region (under a mask or inside an outline) with their mean level.
//
// Histograms are OpenCV's; every call into it sits in a try block whose catch records code 9,
// so nothing leaves the library by throwing.
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/operation.h"
#include "ImageProcessor/primitives.h"

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace lx_op;

namespace {

constexpr int kPointSize = int(sizeof(CvPoint));

// Owns an OpenCV histogram until the end of the scope.
class Histogram {
public:
    Histogram() = default;
    ~Histogram() {
        if (hist_)
            cvReleaseHist(&hist_);
    }
    Histogram(const Histogram&) = delete;
    Histogram& operator=(const Histogram&) = delete;
    CvHistogram*& get() { return hist_; }

private:
    CvHistogram* hist_ = nullptr;
};

// OpenCV's header of the whole image, whatever its ROI says.
IplImage wholeHeader(LxImage& image) {
    IplImage header = image.IplHeader();
    header.roi = nullptr;
    return header;
}

// A bin value as an unsigned 32-bit count: negatives give 0, fractions are dropped, and the
// range's top end (and anything beyond it) gives the largest count.
unsigned int toCount(double v) {
    if (!(v > 0.0))
        return 0;
    if (v >= 4294967295.0)
        return 4294967295u;
    return static_cast<unsigned int>(v);
}

// An empty region goes to the copy primitive, which refuses it by size: the report of
// copying it into the temporary.
int refuseEmptyRegion(LxImageProcessor* self, LxImage* image, IppiSize size) {
    self->createError(ippiCopy_8u_C1R(image->data, image->step, image->data, image->step, size),
                      QStringLiteral("copy"), 0);
    return self->getCode();
}

// The smallest rectangle holding a sequence's points, in point coordinates (64-bit, since a
// caller's points may lie anywhere).
struct PointBox {
    qint64 left, top, width, height;
};

PointBox pointBox(LxCVSequence& s) {
    const int* xy = reinterpret_cast<const int*>(s.getData());
    qint64 left = xy[0], right = xy[0], top = xy[1], bottom = xy[1];
    for (int i = 1; i < s.count; ++i) {
        left = std::min<qint64>(left, xy[2 * i]);
        right = std::max<qint64>(right, xy[2 * i]);
        top = std::min<qint64>(top, xy[2 * i + 1]);
        bottom = std::max<qint64>(bottom, xy[2 * i + 1]);
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

} // namespace

int LxImageProcessor::findMinMax(LxImage* image, int channel, int& min, int& max, QPoint& minPos, QPoint& maxPos) {
    Operation op(this, QStringLiteral("findMinMax"));
    if (!op.required(image))
        return op.code();
    if (image->channels != 1 && image->channels != 3)
        return op.fail(WRONG_CHANNEL);
    const IppiSize size = roiSize(image);
    if (!op.blocks(image, Start::Origin, size, nullptr))
        return op.code();
    Ipp32f low = 0, high = 0;
    IppiPoint lowAt{0, 0}, highAt{0, 0};
    // Channels past the third (or before the first) are the primitive's to refuse; the
    // channel of interest counts from 1 there.
    const int coi = channel >= 0 && channel < 3 ? channel + 1 : 0;
    const IppStatus status =
        image->channels == 1
            ? ippiMinMaxIndx_8u_C1R(image->data, image->step, size, &low, &high, &lowAt, &highAt)
            : ippiMinMaxIndx_8u_C3CR(image->data, image->step, size, coi, &low, &high, &lowAt, &highAt);
    // A refusal leaves the caller's values as they were: there is nothing to report in them.
    if (status >= 0) {
        min = int(low);
        max = int(high);
        minPos = QPoint(lowAt.x, lowAt.y);
        maxPos = QPoint(highAt.x, highAt.y);
    }
    return op.finish(status);
}

int LxImageProcessor::minMax(LxImage* image, int* min, int* max) {
    Operation op(this, QStringLiteral("minMax"));
    if (!op.images(image, nullptr, Layouts::Any))
        return op.code();
    const IppiSize size = roiSize(image);
    if (!op.blocks(image, Start::Origin, size, nullptr))
        return op.code();
    if (!min || !max)
        return op.finish(ippStsNullPtrErr);
    Ipp8u low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    IppStatus status;
    switch (image->channels) {
    case 1: status = ippiMinMax_8u_C1R(image->data, image->step, size, low, high); break;
    case 3: status = ippiMinMax_8u_C3R(image->data, image->step, size, low, high); break;
    default: status = ippiMinMax_8u_AC4R(image->data, image->step, size, low, high); break;
    }
    if (status >= 0) {
        for (int c = 0; c < std::min(image->channels, 3); ++c) {
            min[c] = low[c];
            max[c] = high[c];
        }
        // Alpha is not measured.
        if (image->channels == 4)
            min[3] = max[3] = 0;
    }
    return op.finish(status);
}

int LxImageProcessor::createHistogram(unsigned int* histogram, double* mean, LxImage* image, LxImage* mask,
                                      int normFactor, int bins) {
    Operation op(this, QStringLiteral("createHistogram"));
    if (!op.required(image) || !op.optional(mask))
        return op.code();
    if (image->channels != 1 || (mask && mask->channels != 1))
        return op.fail(WRONG_CHANNEL);
    const IppiSize size = roiSize(image);
    if (!emptySize(size) && !coversRoi(image))
        return op.fail(WRONG_IMAGE_SIZE);
    // The mask stands for the region pixel by pixel: any other size would leave pixels
    // without a mask value or mask values beyond the region.
    if (mask && (mask->width != size.width || mask->height != size.height
                 || (!emptySize(size) && !covers(mask, 0, 0, size))))
        return op.fail(WRONG_IMAGE_SIZE);
    if (!histogram || !mean)
        return op.finish(ippStsNullPtrErr);
    if (emptySize(size))
        return refuseEmptyRegion(this, image, size);
    if (bins < 1)
        return op.failAs(QStringLiteral("createHistogram()"), CV_ERROR);
    LxImage temp(size.width, size.height, 1);
    if (!temp.data)
        return op.fail(NULL_IMAGE_POINTER);
    if (isError(copy(image, &temp)))
        return getCode();
    float weighted = 0.0f;
    try {
        Histogram hist;
        float range[2] = {0.0f, 255.0f};
        float* ranges[1] = {range};
        int binCount = bins;
        cvSetErrStatus(CV_StsOk);
        hist.get() = cvCreateHist(1, &binCount, CV_HIST_ARRAY, ranges, 1);
        IplImage tempHeader = wholeHeader(temp);
        IplImage maskHeader;
        if (mask)
            maskHeader = wholeHeader(*mask);
        CvArr* planes[1] = {&tempHeader};
        cvCalcArrHist(planes, hist.get(), 0, mask ? &maskHeader : nullptr);
        if (normFactor != 0)
            cvNormalizeHist(hist.get(), normFactor);
        if (cvGetErrStatus() != 0)
            return op.failAs(QStringLiteral("createHistogram()"), CV_ERROR);
        // Read fully before the caller's array is written, so a failure leaves it as it was.
        std::vector<double> values(size_t(bins), 0.0);
        for (int i = 0; i < bins; ++i)
            values[size_t(i)] = cvGetReal1D(hist.get()->bins, i);
        for (int i = 0; i < bins; ++i) {
            weighted += float(i) * float(values[size_t(i)]);
            histogram[i] = toCount(values[size_t(i)]);
        }
    } catch (...) {
        return op.failAs(QStringLiteral("createHistogram()"), CV_ERROR);
    }
    *mean = normFactor != 0 ? double(weighted / float(normFactor)) : 0.0;
    return op.code();
}

int LxImageProcessor::createHistogram(unsigned int* histogram, double* mean, LxImage* image, LxCVSequence* region,
                                      int normFactor, int bins) {
    Operation op(this, QStringLiteral("createHistogram"));
    if (!op.required(image))
        return op.code();
    if (image->channels != 1)
        return op.fail(WRONG_CHANNEL);
    if (!region)
        return op.fail(NULL_IMAGE_POINTER);
    if (!histogram || !mean)
        return op.finish(ippStsNullPtrErr);
    // No points, no pixels inside: refused as an empty ROI is.
    if (!region->block || region->count <= 0)
        return refuseEmptyRegion(this, image, IppiSize{0, 0});
    if (region->elementSize != kPointSize)
        return op.failAs(QStringLiteral("createHistogram()"), CV_ERROR);
    // The mask covers the points' own rectangle, wherever it lies: outlines of a flood fill start
    // at (0, 0), those of a contour search at their place in the searched region.
    const PointBox box = pointBox(*region);
    const qint64 left = qint64(region->offsetX) + box.left;
    const qint64 top = qint64(region->offsetY) + box.top;
    if (!covers(image, left, top, box.width, box.height))
        return op.fail(WRONG_IMAGE_SIZE);
    LxImage mask(int(box.width), int(box.height), 1);
    if (!mask.data)
        return op.fail(NULL_IMAGE_POINTER);
    mask.fillColor(0, 0, 0, false);
    try {
        CvSeq header;
        CvSeqBlock block;
        CvSeq* polygon = cvMakeSeqHeaderForArray(CV_SEQ_POLYGON, int(sizeof(CvSeq)), kPointSize, region->getData(),
                                                 region->count, &header, &block);
        IplImage maskHeader = wholeHeader(mask);
        cvSetErrStatus(CV_StsOk);
        cvDrawContours(&maskHeader, polygon, cvScalarAll(255), cvScalarAll(255), 0, -1, 8,
                       cvPoint(int(-box.left), int(-box.top)));
        if (cvGetErrStatus() != 0)
            return op.failAs(QStringLiteral("createHistogram()"), CV_ERROR);
    } catch (...) {
        return op.failAs(QStringLiteral("createHistogram()"), CV_ERROR);
    }
    image->roi = LxImage::Roi{int(left), int(top), int(box.width), int(box.height)};
    return createHistogram(histogram, mean, image, &mask, normFactor, bins);
}
