// Neighbourhood operations of the facade: box blur, maximum filter, square dilation and
// erosion, disc opening and closing, Canny edges and the running mean.
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/operation.h"
#include "ImageProcessor/primitives.h"

#include <QMutexLocker>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

using namespace lx_op;

namespace {

using FilterFn = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize, IppiSize, IppiPoint);
using FilterInPlaceFn = IppStatus (*)(Ipp8u*, int, IppiSize, IppiSize, IppiPoint);
using MorphFn = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize, const Ipp8u*, IppiSize, IppiPoint);
using MorphInPlaceFn = IppStatus (*)(Ipp8u*, int, IppiSize, const Ipp8u*, IppiSize, IppiPoint);
using BorderFn = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize, int, IppiMorphAdvState*);

constexpr int kSobel3x3 = 33;      // mask code of the 3 x 3 Sobel filters
constexpr int kBorderReplicate = 1; // border type: the nearest region pixel

// The three forms of a filter by channel count 1, 3, 4; null where none exists.
template <typename F>
F byChannels(int channels, F c1, F c3, F c4) {
    return channels == 1 ? c1 : channels == 3 ? c3 : channels == 4 ? c4 : nullptr;
}

// A mask of `side` pixels needs an image larger than it: on a smaller one the inner region
// would be empty and the ROI left as it was, and the filter would read outside the image.
bool largerThanMask(const LxImage* image, qint64 side) {
    return image->width > side && image->height > side;
}

} // namespace

int LxImageProcessor::blur(LxImage* src, unsigned int maskSize, LxImage* dst) {
    Operation op(this, QStringLiteral("blur"));
    if (!op.required(src) || !op.optional(dst))
        return op.code();
    if (!largerThanMask(src, maskSize))
        return op.fail(WRONG_IMAGE_SIZE);
    const int a = int(maskSize / 2);
    src->setInnerRoi(a, a, src->width - maskSize, src->height - maskSize);
    const IppiSize size = roiSize(src);
    if (dst && (!fits(dst, 0, 0, size) || dst->channels != src->channels)) {
        // A dst of another layout or too small would be written past its pixels.
        resetRoi(src);
        return op.fail(dst->channels != src->channels ? WRONG_CHANNEL : WRONG_IMAGE_SIZE);
    }
    const FilterFn filter = byChannels<FilterFn>(src->channels, ippiFilterBox_8u_C1R, ippiFilterBox_8u_C3R,
                                                 ippiFilterBox_8u_AC4R);
    const FilterInPlaceFn inPlace = byChannels<FilterInPlaceFn>(src->channels, ippiFilterBox_8u_C1IR,
                                                                ippiFilterBox_8u_C3IR, ippiFilterBox_8u_AC4IR);
    // The inner ROI stays on a channel error, as the caller may rely on.
    if (!filter)
        return op.fail(WRONG_CHANNEL);
    // Rows the header cannot hold would be read and written past the buffer.
    if (!sane(src)) {
        resetRoi(src);
        return op.fail(WRONG_IMAGE_SIZE);
    }
    const IppiSize mask = {int(maskSize), int(maskSize)};
    const IppiPoint anchor = {a, a};
    Ipp8u* from = roiStart(src);
    const IppStatus status = dst ? filter(from, src->step, dst->data, dst->step, size, mask, anchor)
                                 : inPlace(from, src->step, size, mask, anchor);
    resetRoi(src);
    return op.finish(status);
}

int LxImageProcessor::maxFilter(LxImage* src, unsigned int maskSize, LxImage* dst) {
    Operation op(this, QStringLiteral("maxFilter"));
    if (!op.required(src) || !op.optional(dst))
        return op.code();
    const int a = int(maskSize / 2);
    if (!largerThanMask(src, 2 * qint64(a)) || maskSize > unsigned(INT_MAX))
        return op.fail(WRONG_IMAGE_SIZE);
    src->setInnerRoi(a, a, src->width - 2 * a, src->height - 2 * a);
    const IppiSize size = roiSize(src);
    if (dst && (!fits(dst, a, a, size) || dst->channels != src->channels)) {
        resetRoi(src);
        return op.fail(dst->channels != src->channels ? WRONG_CHANNEL : WRONG_IMAGE_SIZE);
    }
    const FilterFn filter = byChannels<FilterFn>(src->channels, ippiFilterMax_8u_C1R, ippiFilterMax_8u_C3R,
                                                 ippiFilterMax_8u_AC4R);
    if (!filter)
        return op.fail(WRONG_CHANNEL);
    if (!sane(src)) {
        resetRoi(src);
        return op.fail(WRONG_IMAGE_SIZE);
    }
    const IppiSize mask = {int(maskSize), int(maskSize)};
    const IppiPoint anchor = {a, a};
    const Ipp8u* from = roiStart(src);
    const int fromStep = src->step;
    resetRoi(src);
    // Without dst the result lands in a copy of the whole source, so the frame around the
    // block and a fourth sample keep the source's values; it replaces the source on success.
    return op.run(src, dst, InPlace::Whole, size, [&](LxImage* out) {
        return filter(from, fromStep, pixelAt(out, a, a), out->step, size, mask, anchor);
    });
}

int LxImageProcessor::dilate_erode(LxImage* src, int size, LxImage* dst) {
    const QString name = QStringLiteral("dilate_erode");
    Operation op(this, name, name);
    if (!op.required(src) || !op.optional(dst))
        return op.code();
    const bool dilate = size < 0;
    const qint64 n = dilate ? -qint64(size) : size;
    if (!largerThanMask(src, n))
        return op.fail(WRONG_IMAGE_SIZE);
    const int a = int(n / 2);
    src->setInnerRoi(a, a, uint(src->width - n), uint(src->height - n));
    const IppiSize roi = roiSize(src);
    if (dst && (!fits(dst, 0, 0, roi) || dst->channels != src->channels)) {
        resetRoi(src);
        return op.fail(dst->channels != src->channels ? WRONG_CHANNEL : WRONG_IMAGE_SIZE);
    }
    const MorphFn notInPlace = dilate ? byChannels<MorphFn>(src->channels, ippiDilate_8u_C1R, ippiDilate_8u_C3R,
                                                            ippiDilate_8u_AC4R)
                                      : byChannels<MorphFn>(src->channels, ippiErode_8u_C1R, ippiErode_8u_C3R,
                                                            ippiErode_8u_AC4R);
    const MorphInPlaceFn inPlace = dilate ? byChannels<MorphInPlaceFn>(src->channels, ippiDilate_8u_C1IR,
                                                                       ippiDilate_8u_C3IR, ippiDilate_8u_AC4IR)
                                          : byChannels<MorphInPlaceFn>(src->channels, ippiErode_8u_C1IR,
                                                                       ippiErode_8u_C3IR, ippiErode_8u_AC4IR);
    if (!notInPlace)
        return op.fail(WRONG_CHANNEL);
    if (!sane(src)) {
        resetRoi(src);
        return op.fail(WRONG_IMAGE_SIZE);
    }
    // n < the image's sides, so n x n bytes fit the image's own buffer size.
    std::vector<Ipp8u> element(size_t(n * n), 1);
    const IppiSize mask = {int(n), int(n)};
    const IppiPoint anchor = {a, a};
    Ipp8u* from = roiStart(src);
    const IppStatus status = dst ? notInPlace(from, src->step, dst->data, dst->step, roi, element.data(), mask, anchor)
                                 : inPlace(from, src->step, roi, element.data(), mask, anchor);
    resetRoi(src);
    return op.finish(status);
}

// The shared frame of open and close.
static int openClose(LxImageProcessor* self, QMutex& mutex, MorphologyAdvState& cache, LxImage* src,
                     unsigned int radius, LxImage* dst, const QString& name, BorderFn c1, BorderFn c3, BorderFn c4) {
    Operation op(self, name, name);
    if (!op.required(src) || !op.optional(dst))
        return op.code();
    const BorderFn morph = byChannels<BorderFn>(src->channels, c1, c3, c4);
    if (!morph)
        return op.fail(LxImageProcessor::WRONG_CHANNEL);
    if (dst && dst->channels != src->channels)
        return op.fail(LxImageProcessor::WRONG_CHANNEL);
    // The primitive reads the region from the source ROI with a replicated border, and
    // writes it at dst's pixel (0, 0): both blocks must lie on their images.
    const IppiSize size = dst ? roiSize(dst) : roiSize(src);
    if (!fits(src, src->roi.x, src->roi.y, size) || (dst && !fits(dst, 0, 0, size)))
        return op.fail(LxImageProcessor::WRONG_IMAGE_SIZE);
    Unaliased unaliased(src, dst);
    if (unaliased.failed())
        return op.fail(LxImageProcessor::NULL_IMAGE_POINTER);
    std::unique_ptr<LxImage> temp;
    LxImage* out = dst;
    if (!dst && !emptySize(size)) {
        temp.reset(new LxImage(size.width, size.height, src->channels));
        if (!temp->data)
            return op.fail(LxImageProcessor::NULL_IMAGE_POINTER);
        out = temp.get();
    }
    QMutexLocker lock(&mutex);
    IppiMorphAdvState* state = cache.getState(src, int(std::min<unsigned>(radius, unsigned(INT_MAX))), true);
    const IppStatus status = morph(roiStart(src), src->step, out ? out->data : src->data, out ? out->step : src->step,
                                   size, kBorderReplicate, state);
    // Only a result replaces the source: a failed call leaves it as it was.
    if (temp && status >= 0)
        *src = *temp;
    return op.finish(status);
}

int LxImageProcessor::open(LxImage* src, unsigned int radius, LxImage* dst) {
    return openClose(this, mutex, morphAdvState, src, radius, dst, QStringLiteral("open"), ippiMorphOpenBorder_8u_C1R,
                     ippiMorphOpenBorder_8u_C3R, ippiMorphOpenBorder_8u_C4R);
}

int LxImageProcessor::close(LxImage* src, unsigned int radius, LxImage* dst) {
    return openClose(this, mutex, morphAdvState, src, radius, dst, QStringLiteral("close"),
                     ippiMorphCloseBorder_8u_C1R, ippiMorphCloseBorder_8u_C3R, ippiMorphCloseBorder_8u_C4R);
}

int LxImageProcessor::cannyEdges(LxImage* src, LxImage* dst, float lowThreshold, float highThreshold) {
    const QString name = QStringLiteral("cannyEdges");
    Operation op(this, name, name);
    if (!op.required(src) || !op.required(dst))
        return op.code();
    if (src->channels != 1 || dst->channels != 1)
        return op.fail(WRONG_CHANNEL);
    const IppiSize size = roiSize(src);
    if (!fits(src, 0, 0, size) || !fits(dst, 0, 0, size))
        return op.fail(WRONG_IMAGE_SIZE);
    const int w = std::max(size.width, 1);
    const int h = std::max(size.height, 1);
    // The 3 x 3 Sobel filters read one pixel around the region: they run on a copy with a
    // replicated one-pixel frame, so nothing outside the source is read.
    LxImage framed(w + 2, h + 2, 1);
    int planeStep = 0;
    Ipp16s* dy = ippiMalloc_16s_C1(w, h, &planeStep);
    Ipp16s* dx = ippiMalloc_16s_C1(w, h, &planeStep);
    int bufferSize = 0;
    Ipp8u* buffer = nullptr;
    IppStatus status = ippStsNoErr;
    if (!framed.data || !dy || !dx) {
        ippiFree(dy);
        ippiFree(dx);
        return op.fail(NULL_IMAGE_POINTER);
    }
    if (!emptySize(size)) {
        for (int y = -1; y <= h; ++y) {
            const Ipp8u* row = src->data + qint64(std::min(std::max(y, 0), h - 1)) * src->step;
            Ipp8u* to = framed.data + qint64(y + 1) * framed.step;
            to[0] = row[0];
            std::memcpy(to + 1, row, size_t(w));
            to[w + 1] = row[w - 1];
        }
    }
    const Ipp8u* inner = framed.data + framed.step + 1;
    // Canny takes dx = d/dx and dy = d/dy: the horizontal Sobel filter differentiates down
    // the rows (d/dy), the vertical one left minus right (-d/dx).
    status = ippiFilterSobelHoriz_8u16s_C1R(inner, framed.step, dy, planeStep, size, kSobel3x3);
    if (status == ippStsNoErr)
        status = ippiFilterSobelVert_8u16s_C1R(inner, framed.step, dx, planeStep, size, kSobel3x3);
    if (status == ippStsNoErr) {
        for (int y = 0; y < h; ++y) {
            Ipp16s* row = reinterpret_cast<Ipp16s*>(reinterpret_cast<Ipp8u*>(dx) + qint64(y) * planeStep);
            for (int x = 0; x < w; ++x)
                row[x] = Ipp16s(-row[x]);
        }
        status = ippiCannyGetSize(size, &bufferSize);
    }
    if (status == ippStsNoErr) {
        buffer = static_cast<Ipp8u*>(ippMalloc(bufferSize));
        if (!buffer) {
            ippiFree(dy);
            ippiFree(dx);
            return op.fail(NULL_IMAGE_POINTER);
        }
        status = ippiCanny_16s8u_C1R(dx, planeStep, dy, planeStep, dst->data, dst->step, size, lowThreshold,
                                     highThreshold, buffer);
    }
    ippFree(buffer);
    ippiFree(dy);
    ippiFree(dx);
    return op.finish(status);
}

int LxImageProcessor::mean(LxImage* accumulator, LxImage* image, unsigned int n) {
    const QString name = QStringLiteral("mean");
    Operation op(this, name);
    if (n <= 1)
        return op.failAs(QStringLiteral("mean - aN<=0"), IMPROC_ERROR);
    if (!op.required(accumulator) || !op.required(image))
        return op.code();
    if (accumulator->channels != image->channels)
        return op.fail(WRONG_CHANNEL);
    if (accumulator->width != image->width || accumulator->height != image->height)
        return op.fail(WRONG_IMAGE_SIZE);
    if (accumulator->channels != 1 && accumulator->channels != 3)
        return op.fail(WRONG_CHANNEL);
    if (!sane(accumulator) || !sane(image))
        return op.fail(WRONG_IMAGE_SIZE);
    const bool grey = accumulator->channels == 1;
    const IppiSize size = {accumulator->width, accumulator->height};
    const auto alloc = grey ? ippiMalloc_32f_C1 : ippiMalloc_32f_C3;
    int step = 0; // the images are the same size: one row step serves both
    Ipp32f* acc = alloc(size.width, size.height, &step);
    Ipp32f* add = alloc(size.width, size.height, &step);
    if (!acc || !add) {
        ippiFree(acc);
        ippiFree(add);
        return op.fail(NULL_IMAGE_POINTER);
    }
    const Ipp32f keep[3] = {Ipp32f(n - 1), Ipp32f(n - 1), Ipp32f(n - 1)};
    const Ipp32f count[3] = {Ipp32f(n), Ipp32f(n), Ipp32f(n)};
    const auto toFloat = grey ? ippiConvert_8u32f_C1R : ippiConvert_8u32f_C3R;
    const auto toBytes = grey ? ippiConvert_32f8u_C1R : ippiConvert_32f8u_C3R;
    const auto plus = grey ? ippiAdd_32f_C1IR : ippiAdd_32f_C3IR;
    // The one-channel forms take their constant by value.
    const auto times = [&](const Ipp32f* k) {
        return grey ? ippiMulC_32f_C1IR(k[0], acc, step, size) : ippiMulC_32f_C3IR(k, acc, step, size);
    };
    const auto divide = [&](const Ipp32f* k) {
        return grey ? ippiDivC_32f_C1IR(k[0], acc, step, size) : ippiDivC_32f_C3IR(k, acc, step, size);
    };
    // The chain stops at the first status that is not success.
    IppStatus status = toFloat(accumulator->data, accumulator->step, acc, step, size);
    if (status == ippStsNoErr)
        status = toFloat(image->data, image->step, add, step, size);
    if (status == ippStsNoErr)
        status = times(keep);
    if (status == ippStsNoErr)
        status = plus(add, step, acc, step, size);
    if (status == ippStsNoErr)
        status = divide(count);
    if (status == ippStsNoErr)
        status = toBytes(acc, step, accumulator->data, accumulator->step, size, ippRndNear);
    ippiFree(acc);
    ippiFree(add);
    return op.finish(status);
}
