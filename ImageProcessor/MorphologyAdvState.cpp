/*
 * Keeps one advanced-morphology primitive state for a given ROI size, channel count (one or three)
 * and square or disc mask of side 2 × radius + 1. getState returns the cached state while all four
 * still match; otherwise createState frees the old state and mask, builds a new mask image and
 * initialises a fresh state from it. On any failure the state stays null, which getState then
 * returns.
 */
#include "ImageProcessor/MorphologyAdvState.h"

#include "ImageProcessor/LxImage.h"
#include "ImageProcessor/primitives.h"

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc/imgproc_c.h>

#include <climits>

MorphologyAdvState::MorphologyAdvState()
    : state(nullptr), channels(1), disc(false), mask(nullptr), roiWidth(0), roiHeight(0), maskWidth(0),
      maskHeight(0) {}

MorphologyAdvState::~MorphologyAdvState() {
    if (state)
        ippiMorphAdvFree(state);
    delete mask;
}

bool MorphologyAdvState::createState(LxImage* image, int radius, bool disc) {
    if (!image)
        return false;
    roiWidth = image->roi.width;
    roiHeight = image->roi.height;
    if (state)
        ippiMorphAdvFree(state);
    state = nullptr;
    delete mask;
    mask = nullptr;
    // A side that does not fit an int builds no mask and so no state.
    const qint64 side = 2 * qint64(radius) + 1;
    // A radius of 3 gives a 7 x 7 mask; a negative radius gives a side of 0 or less, which becomes
    // 0 and is refused.
    maskWidth = maskHeight = side > 0 && side <= INT_MAX ? int(side) : 0;
    this->disc = disc;
    channels = image->channels;
    if (maskWidth == 0 || (channels != 1 && channels != 3))
        return false;
    mask = new LxImage(maskWidth, maskHeight, 1);
    if (!mask->data)
        return false;
    if (disc) {
        mask->fillColor(0, 0, 0, false);
        IplImage header = mask->IplHeader();
        try {
            // Draws a filled circle of value 1 centred on the anchor; corners outside it keep the
            // 0 fill.
            cvCircle(&header, cvPoint(radius, radius), radius, cvScalarAll(1.0), -1, 8, 0);
        } catch (...) {
            // cv::Exception stays inside the library: no disc, no state.
            return false;
        }
    } else {
        mask->fillColor(1, 1, 1, false);
    }
    // The primitive takes the mask as contiguous rows; the image's rows are padded to 4 bytes.
    Ipp8u* cells = static_cast<Ipp8u*>(ippMalloc(maskWidth * maskHeight));
    if (!cells)
        return false;
    for (int y = 0; y < maskHeight; ++y)
        for (int x = 0; x < maskWidth; ++x)
            cells[qint64(y) * maskWidth + x] = mask->data[qint64(y) * mask->step + x];
    const IppiSize roi = {roiWidth, roiHeight};
    const IppiSize maskSize = {maskWidth, maskHeight};
    const IppiPoint anchor = {radius, radius};
    const IppStatus status = channels == 1 ? ippiMorphAdvInitAlloc_8u_C1R(&state, roi, cells, maskSize, anchor)
                                           : ippiMorphAdvInitAlloc_8u_C3R(&state, roi, cells, maskSize, anchor);
    ippFree(cells);
    if (status != ippStsNoErr) {
        // Cleared so that getState reports the failure as a null state.
        state = nullptr;
        return false;
    }
    return true;
}

IppiMorphAdvState* MorphologyAdvState::getState(LxImage* image, int radius, bool disc) {
    if (!image)
        return nullptr;
    // With a 64-bit side, a radius whose mask could not be built never matches, so every such call
    // tries again.
    if (state && roiHeight == image->roi.height && roiWidth == image->roi.width
        && qint64(maskWidth) == 2 * qint64(radius) + 1 && this->disc == disc && channels == image->channels)
        return state;
    createState(image, radius, disc);
    return state;
}
