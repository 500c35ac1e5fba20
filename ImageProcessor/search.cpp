// Pattern and motion search of the facade: template search by a match map, the same search
// guided by the optical flow, and the dense Lucas-Kanade flow with its mean.
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/operation.h"
#include "ImageProcessor/primitives.h"
#include "optical_flow.h"

#include <cmath>
#include <vector>

using namespace lx_op;

namespace {

using MatchFn = IppStatus (*)(const Ipp8u*, int, IppiSize, const Ipp8u*, int, IppiSize, Ipp32f*, int);

// Passed as both window extents to lx_flow::velocityAt when findPatternOF predicts the pattern's
// motion at a single point.
constexpr int kPatternFlowWindow = 5;

// Only 0 to 2 pass. matchPrimitive sends every value but its two named cases to the
// level-normalised correlation, so each search checks this first.
bool knownMethod(int method) { return method >= 0 && method <= 2; }

// Each primitive is a valid-mode match: it writes one score for every placement of the whole
// template inside the searched block.
MatchFn matchPrimitive(int method) {
    switch (method) {
    case LxImageProcessor::SqrDistanceNorm: return ippiSqrDistanceValid_Norm_8u32f_C1R;
    case LxImageProcessor::CrossCorrNorm: return ippiCrossCorrValid_Norm_8u32f_C1R;
    default: return ippiCrossCorrValid_NormLevel_8u32f_C1R;
    }
}

// The score map of a template over a searched block, freed with the object. Sizes the
// primitive refuses get one value, so that the primitive, not the allocation, answers them.
class MatchMap {
public:
    // A 100x80 search with a 20x10 pattern gives an 81x71 map, one score per top-left corner of
    // the template. An empty or oversized pattern gives 1x1.
    MatchMap(IppiSize search, IppiSize pattern) {
        const bool valid = !emptySize(search) && !emptySize(pattern) && pattern.width <= search.width
                        && pattern.height <= search.height;
        size = valid ? IppiSize{search.width - pattern.width + 1, search.height - pattern.height + 1} : IppiSize{1, 1};
        // On allocation failure data stays null, and both searches test for that before filling.
        data = ippiMalloc_32f_C1(size.width, size.height, &step);
    }
    ~MatchMap() { ippiFree(data); }
    MatchMap(const MatchMap&) = delete;
    MatchMap& operator=(const MatchMap&) = delete;

    IppStatus fill(int method, const Ipp8u* search, int searchStep, IppiSize searchSize, const Ipp8u* pattern,
                   int patternStep, IppiSize patternSize) {
        // Scores are written at data with step, so the map's own row stride holds rather than a
        // packed width.
        return matchPrimitive(method)(search, searchStep, searchSize, pattern, patternStep, patternSize, data, step);
    }
    // The first minimum (distance) or maximum (correlations) in row-major order.
    IppStatus extreme(int method, Ipp32f& value, QPoint& at) const {
        int x = 0, y = 0;
        const IppStatus status = method == LxImageProcessor::SqrDistanceNorm
                                   ? ippiMinIndx_32f_C1R(data, step, size, &value, &x, &y)
                                   : ippiMaxIndx_32f_C1R(data, step, size, &value, &x, &y);
        // The index is the template's top-left offset inside the searched block, not an image
        // coordinate.
        at = QPoint(x, y);
        return status;
    }
    Ipp32f at(int x, int y) const {
        // step is in bytes, so the row is found on a byte pointer first. qint64 keeps y times step
        // from overflowing int on tall maps.
        return reinterpret_cast<const Ipp32f*>(reinterpret_cast<const Ipp8u*>(data) + qint64(y) * step)[x];
    }

    // Null when the allocation failed; step is the byte stride of a row and size the map's extent
    // in scores.
    Ipp32f* data = nullptr;
    int step = 0;
    IppiSize size{0, 0};
};

// The flow reads from the ROI origin with the full row step, so flow coordinates are ROI
// coordinates.
lx_flow::Frame frameAtRoi(LxImage* image) { return {pixelAt(image, image->roi.x, image->roi.y), image->step}; }

bool sameSize(IppiSize a, IppiSize b) { return a.width == b.width && a.height == b.height; }

} // namespace

// The image is searched within its ROI, but the pattern from its pixel (0, 0) with its ROI's size.
// The resulting position is therefore relative to the image's ROI origin.
int LxImageProcessor::findPattern(LxImage* image, LxImage* pattern, MatchMethod method, QPoint& position,
                                  float& value) {
    const QString name = QStringLiteral("findPattern");
    Operation op(this, name, name);
    if (!op.required(image) || !op.required(pattern))
        return op.code();
    if (image->channels != 1 || pattern->channels != 1)
        return op.fail(WRONG_CHANNEL);
    if (!knownMethod(method))
        return op.fail(IMPROC_ERROR);
    const IppiSize searchSize = roiSize(image);
    const IppiSize patternSize = roiSize(pattern);
    if (!fits(image, image->roi.x, image->roi.y, searchSize) || !fits(pattern, 0, 0, patternSize))
        return op.fail(WRONG_IMAGE_SIZE);
    MatchMap map(searchSize, patternSize);
    // An allocation failure is reported as a null image pointer rather than as a primitive status.
    if (!map.data)
        return op.fail(NULL_IMAGE_POINTER);
    IppStatus status = map.fill(method, roiStart(image), image->step, searchSize, pattern->data, pattern->step,
                                patternSize);
    // Sizes the primitive refuses, such as a pattern larger than the search area, end here with
    // the primitive's own status.
    if (status != ippStsNoErr)
        return op.finish(status);
    Ipp32f best = 0;
    QPoint at;
    status = map.extreme(method, best, at);
    // position and value stay untouched unless the extreme was found.
    if (status == ippStsNoErr) {
        position = at;
        value = best;
    }
    return op.finish(status);
}

int LxImageProcessor::findPatternOF(LxImage* previous, LxImage* current, LxImage* pattern, MatchMethod method,
                                    float threshold, QPoint& reference, QPoint& position, float& value) {
    const QString name = QStringLiteral("findPatternOF");
    Operation op(this, name, name);
    if (!op.required(previous) || !op.required(current) || !op.required(pattern))
        return op.code();
    if (previous->channels != 1 || current->channels != 1 || pattern->channels != 1)
        return op.fail(WRONG_CHANNEL);
    if (!knownMethod(method))
        return op.fail(IMPROC_ERROR);
    // The map searches the current frame from its pixel (0, 0) with its ROI's size; the flow
    // runs between the two frames' ROIs, which must then agree.
    const IppiSize searchSize = roiSize(current);
    const IppiSize patternSize = roiSize(pattern);
    if (!fits(current, 0, 0, searchSize) || !fits(pattern, 0, 0, patternSize))
        return op.fail(WRONG_IMAGE_SIZE);
    // An empty search skips the ROI agreement so that the match primitive, not this check, refuses
    // it.
    if (!emptySize(searchSize)
        && (!sameSize(roiSize(previous), searchSize) || !coversRoi(previous) || !coversRoi(current)))
        return op.fail(WRONG_IMAGE_SIZE);
    MatchMap map(searchSize, patternSize);
    if (!map.data)
        return op.fail(NULL_IMAGE_POINTER);
    IppStatus status = map.fill(method, current->data, current->step, searchSize, pattern->data, pattern->step,
                                patternSize);
    if (status != ippStsNoErr)
        return op.finish(status);
    Ipp32f best = 0;
    QPoint at;
    status = map.extreme(method, best, at);
    if (status != ippStsNoErr)
        return op.finish(status);

    // The predicted motion at the pattern's centre, which comes from the caller: clamped onto
    // the flow field, so that no reference can make it read outside the frames.
    const qint64 cx = qint64(reference.x()) + pattern->width / 2;
    const qint64 cy = qint64(reference.y()) + pattern->height / 2;
    const int fx = int(std::min<qint64>(std::max<qint64>(cx, 0), searchSize.width - 1));
    const int fy = int(std::min<qint64>(std::max<qint64>(cy, 0), searchSize.height - 1));
    const lx_flow::Velocity v = lx_flow::velocityAt(frameAtRoi(previous), frameAtRoi(current), searchSize.width,
                                                    searchSize.height, kPatternFlowWindow, kPatternFlowWindow, fx, fy);
    // lx_flow::displacement turns each velocity component into an integer pixel offset used to
    // shift the expected position.
    const qint64 vx = lx_flow::displacement(v.x);
    const qint64 vy = lx_flow::displacement(v.y);

    // Among the scores that pass the threshold, the one nearest reference + velocity wins. With
    // reference (10, 4) and motion (3, -1), a candidate at (15, 3) lies 2 away. Strict < keeps the
    // first in row-major order on ties.
    bool found = false;
    double nearest = 0;
    for (int r = 0; r < map.size.height; ++r)
        for (int c = 0; c < map.size.width; ++c) {
            const Ipp32f f = map.at(c, r);
            // Distances pass at or below the threshold, and correlations at or above it.
            const bool passes = method == SqrDistanceNorm ? f <= threshold : f >= threshold;
            if (!passes)
                continue;
            const double dx = double(c - qint64(reference.x()) - vx);
            const double dy = double(r - qint64(reference.y()) - vy);
            const double distance = std::sqrt(dx * dx + dy * dy);
            if (!found || distance < nearest) {
                found = true;
                nearest = distance;
                at = QPoint(c, r);
                best = f;
            }
        }
    // If no score passed, at and best still hold the global extreme from map.extreme.
    position = at;
    value = best;
    return op.finish(ippStsNoErr);
}

// The flow is computed between the two ROIs and written into the two velocity planes' ROIs, one
// byte per pixel.
int LxImageProcessor::findOpticalFlowLK(LxImage* previous, LxImage* current, LxImage* velocityX, LxImage* velocityY,
                                        QPoint window) {
    const QString name = QStringLiteral("findOpticalFlowLK");
    Operation op(this, name, name);
    if (!op.required(previous) || !op.required(current) || !op.required(velocityX) || !op.required(velocityY))
        return op.code();
    if (previous->channels != 1 || current->channels != 1 || velocityX->channels != 1 || velocityY->channels != 1)
        return op.fail(WRONG_CHANNEL);
    // Four ROIs of one size on their images, and a window of at least one pixel.
    const IppiSize size = roiSize(previous);
    for (LxImage* image : {previous, current, velocityX, velocityY})
        if (!sameSize(roiSize(image), size) || !coversRoi(image))
            return op.fail(WRONG_IMAGE_SIZE);
    // A window below one pixel in either direction is refused as a size error.
    if (window.x() < 1 || window.y() < 1)
        return op.fail(WRONG_IMAGE_SIZE);
    std::vector<float> vx, vy;
    // The velocities come back in row-major vectors of width times height; a false return is
    // recorded as a null image pointer.
    if (!lx_flow::lucasKanade(frameAtRoi(previous), frameAtRoi(current), size.width, size.height, window.x(),
                              window.y(), vx, vy))
        return op.fail(NULL_IMAGE_POINTER);
    // The planes are written only now: they may share a frame's buffer.
    for (int y = 0; y < size.height; ++y) {
        Ipp8u* rowX = pixelAt(velocityX, velocityX->roi.x, qint64(velocityX->roi.y) + y);
        Ipp8u* rowY = pixelAt(velocityY, velocityY->roi.x, qint64(velocityY->roi.y) + y);
        for (int x = 0; x < size.width; ++x) {
            // The index is taken in size_t so that y times width cannot overflow int on large
            // ROIs.
            const size_t i = size_t(y) * size_t(size.width) + size_t(x);
            // lx_flow::encodeVelocity packs each float velocity into one byte of the output plane.
            rowX[x] = lx_flow::encodeVelocity(vx[i]);
            rowY[x] = lx_flow::encodeVelocity(vy[i]);
        }
    }
    return op.code();
}

int LxImageProcessor::findMeanOpticalFlowLK(LxImage* previous, LxImage* current, double& meanX, double& meanY,
                                            QPoint window) {
    const QString name = QStringLiteral("findMeanOpticalFlowLK");
    Operation op(this, name, name);
    if (!op.required(previous) || !op.required(current))
        return op.code();
    if (previous->channels != 1 || current->channels != 1)
        return op.fail(WRONG_CHANNEL);
    // Planes of the flow's size: the previous frame's ROI, which must lie on it.
    if (!coversRoi(previous))
        return op.fail(WRONG_IMAGE_SIZE);
    // Both planes have the previous frame's ROI size, which findOpticalFlowLK then checks against
    // all four ROIs.
    LxImage planeX(previous->roi.width, previous->roi.height, 1);
    LxImage planeY(previous->roi.width, previous->roi.height, 1);
    if (!planeX.data || !planeY.data)
        return op.fail(NULL_IMAGE_POINTER);
    // A failure keeps the record findOpticalFlowLK made under its own name.
    const int code = findOpticalFlowLK(previous, current, &planeX, &planeY, window);
    if (code != IMPROC_OK)
        return code;
    Ipp64f planeMeanX = 0, planeMeanY = 0;
    // The mean is taken over the encoded bytes and only then decoded, not over the float
    // velocities.
    IppStatus status = ippiMean_8u_C1R(planeX.data, planeX.step, roiSize(&planeX), &planeMeanX);
    if (status == ippStsNoErr)
        status = ippiMean_8u_C1R(planeY.data, planeY.step, roiSize(&planeY), &planeMeanY);
    if (status == ippStsNoErr) {
        meanX = lx_flow::decodeVelocity(planeMeanX);
        meanY = lx_flow::decodeVelocity(planeMeanY);
    }
    // findOpticalFlowLK reset the record under its own name.
    if (status != ippStsNoErr)
        createError(status, name, 0);
    // Returns whatever the record now holds, either findOpticalFlowLK's result or the mean's
    // failure.
    return getCode();
}
