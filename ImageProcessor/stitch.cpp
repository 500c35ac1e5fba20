// Stitch-point search of the facade: where a second frame joins a first one along an edge,
// from the nominal overlap or, when that does not correlate convincingly, a template search
// around it.
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/operation.h"
#include "ImageProcessor/primitives.h"

#include <climits>
#include <memory>

using namespace lx_op;

namespace {

using Roi = LxImage::Roi;
using Strip = std::unique_ptr<LxImage>;

// The nominal overlap is taken outright above this quality; a searched position must beat
// both it and the nominal quality.
constexpr double kNominalAccepted = 0.95;
constexpr double kSearchAccepted = 0.8;

bool knownSide(int side) {
    return side == LxImageProcessor::Bottom || side == LxImageProcessor::Top || side == LxImageProcessor::Right
        || side == LxImageProcessor::Left;
}

bool vertical(int side) { return side == LxImageProcessor::Bottom || side == LxImageProcessor::Top; }

int truncated(double value) { return int(value); }

struct Frames {
    int w1, h1, w2, h2, pw, ph;
};

// The strips compared in each stage: in the first image and in the second.
void nominalRois(int side, const Frames& f, Roi& first, Roi& second) {
    switch (side) {
    case LxImageProcessor::Bottom:
        first = {0, f.h1 - f.ph, f.w1, f.ph};
        second = {0, 0, f.w2, f.ph};
        break;
    case LxImageProcessor::Top:
        first = {0, 0, f.w1, f.ph};
        second = {0, f.h2 - f.ph, f.w2, f.ph};
        break;
    case LxImageProcessor::Right:
        first = {f.w1 - f.pw, 0, f.pw, f.h1};
        second = {0, 0, f.pw, f.h2};
        break;
    default:
        first = {0, 0, f.pw, f.h1};
        second = {f.w2 - f.pw, 0, f.pw, f.h2};
        break;
    }
}

void searchRois(int side, const Frames& f, Roi& area, Roi& pattern) {
    switch (side) {
    case LxImageProcessor::Bottom:
        area = {0, truncated(f.h1 - 1.5 * f.ph), f.w1, truncated(1.5 * f.ph)};
        pattern = {f.pw, 0, f.w2 - 2 * f.pw, truncated(0.5 * f.ph)};
        break;
    case LxImageProcessor::Top:
        area = {0, 0, f.w1, truncated(1.5 * f.ph)};
        pattern = {f.pw, truncated(f.h2 - 0.5 * f.ph), f.w2 - 2 * f.pw, truncated(0.5 * f.ph)};
        break;
    case LxImageProcessor::Right:
        area = {truncated(f.w1 - 1.5 * f.pw), 0, truncated(1.5 * f.pw), f.h1};
        pattern = {0, f.ph, truncated(0.5 * f.pw), f.h2 - 2 * f.ph};
        break;
    default:
        area = {0, 0, truncated(1.5 * f.pw), f.h1};
        pattern = {truncated(f.w2 - 0.5 * f.pw), f.ph, truncated(0.5 * f.pw), f.h2 - 2 * f.ph};
        break;
    }
}

// Overlaps whose strips or search template would be empty, or deeper than either image (the
// search band, 1.5 times as deep, must also stay within int).
bool usableOverlap(int side, const Frames& f) {
    const qint64 depth = vertical(side) ? f.ph : f.pw;
    const qint64 margin = vertical(side) ? f.pw : f.ph;
    const qint64 length2 = vertical(side) ? f.w2 : f.h2;
    const qint64 extent1 = vertical(side) ? f.h1 : f.w1;
    const qint64 extent2 = vertical(side) ? f.h2 : f.w2;
    return depth >= 2 && margin >= 0 && length2 - 2 * margin > 0 && depth <= extent1 && depth <= extent2
        && 1.5 * double(depth) <= double(INT_MAX);
}

// Puts the caller's ROIs back whichever way the search ends.
class RoiKeeper {
public:
    RoiKeeper(LxImage* first, LxImage* second) : first_(first), second_(second), r1_(first->roi), r2_(second->roi) {}
    ~RoiKeeper() {
        second_->roi = r2_;
        first_->roi = r1_;
    }
    RoiKeeper(const RoiKeeper&) = delete;
    RoiKeeper& operator=(const RoiKeeper&) = delete;

private:
    LxImage* first_;
    LxImage* second_;
    Roi r1_, r2_;
};

// Stage 1 grey: the grey-conversion primitive.
bool toGreyByPrimitive(LxImageProcessor* self, Strip& strip) {
    if (strip->channels == 1)
        return true;
    Strip grey(new LxImage(strip->width, strip->height, 1));
    if (!grey->data) {
        self->createError(0, QStringLiteral("findStichPoint"), LxImageProcessor::NULL_IMAGE_POINTER);
        return false;
    }
    const IppiSize size{strip->width, strip->height};
    const IppStatus status = strip->channels == 3
                               ? ippiRGBToGray_8u_C3C1R(strip->data, strip->step, grey->data, grey->step, size)
                               : ippiRGBToGray_8u_AC4C1R(strip->data, strip->step, grey->data, grey->step, size);
    if (status != ippStsNoErr)
        self->createError(status, QStringLiteral("findStichPoint()"), 0);
    if (status < 0)
        return false;
    strip = std::move(grey);
    return true;
}

// Stage 2 grey: the Y plane of the facade's YUV conversion.
bool toGreyByLuma(LxImageProcessor* self, Strip& strip) {
    if (strip->channels == 1)
        return true;
    if (self->RGBtoYUV(strip.get(), nullptr) != LxImageProcessor::IMPROC_OK)
        return false;
    Strip grey(new LxImage(strip->width, strip->height, 1));
    if (self->copyChannel(strip.get(), 0, grey.get(), 0) != LxImageProcessor::IMPROC_OK)
        return false;
    strip = std::move(grey);
    return true;
}

} // namespace

int LxImageProcessor::findStitchPoint(LxImage* first, LxImage* second, StitchSide side, int percent, QPoint& point) {
    const QString name = QStringLiteral("findStichPoint");
    lx_op::Operation op(this, name);
    if (!op.required(first) || !op.required(second))
        return op.code();
    // Grey conversions exist for one, three and four channels.
    if (!accepts(Layouts::Any, first->channels) || !accepts(Layouts::Any, second->channels))
        return op.fail(WRONG_CHANNEL);
    if (!knownSide(side) || !sane(first) || !sane(second))
        return op.fail(WRONG_IMAGE_SIZE);
    if (vertical(side) ? first->width != second->width : first->height != second->height)
        return op.fail(WRONG_IMAGE_SIZE);
    const Frames f{first->width, first->height, second->width, second->height,
                   int(qint64(percent) * first->width / 100), int(qint64(percent) * first->height / 100)};
    if (qint64(percent) * first->width / 100 != f.pw || qint64(percent) * first->height / 100 != f.ph
        || !usableOverlap(side, f))
        return op.fail(WRONG_IMAGE_SIZE);

    const RoiKeeper keeper(first, second);
    // A strip of an image is copied as soon as its ROI is set, so that one image passed as
    // both frames still gives both strips.
    const auto cut = [this](LxImage* image, const Roi& roi, Strip& strip) {
        image->roi = roi;
        strip.reset(new LxImage(roi.width, roi.height, image->channels));
        return copy(image, strip.get());
    };
    const auto cutBoth = [&](const Roi& r1, const Roi& r2, Strip& s1, Strip& s2) {
        return cut(first, r1, s1) == IMPROC_OK && cut(second, r2, s2) == IMPROC_OK;
    };

    // Stage 1: the nominal overlap, grey through the grey-conversion primitive.
    Roi firstRoi, secondRoi;
    nominalRois(side, f, firstRoi, secondRoi);
    QPoint nominal(0, 0);
    float quality1 = 0;
    {
        Strip s1, s2;
        if (cutBoth(firstRoi, secondRoi, s1, s2) && toGreyByPrimitive(this, s1) && toGreyByPrimitive(this, s2)) {
            QPoint match;
            if (findPattern(s1.get(), s2.get(), CrossCorrNormLevel, match, quality1) == IMPROC_OK)
                nominal = QPoint(firstRoi.x + match.x() - secondRoi.x, firstRoi.y + match.y() - secondRoi.y);
        }
    }
    if (getCode() != IMPROC_OK || quality1 > kNominalAccepted) {
        point = nominal;
        return getCode();
    }

    // Stage 2: half the nominal overlap of the second image searched in a band one and a half
    // times as deep, grey through the luma.
    Roi areaRoi, patternRoi;
    searchRois(side, f, areaRoi, patternRoi);
    Strip area, pattern;
    if (!cutBoth(areaRoi, patternRoi, area, pattern) || !toGreyByLuma(this, area) || !toGreyByLuma(this, pattern))
        return getCode();
    float quality2 = 0;
    if (findPattern(area.get(), pattern.get(), CrossCorrNormLevel, point, quality2) != IMPROC_OK)
        return getCode();
    if (quality2 > quality1 && quality2 > kSearchAccepted)
        point = QPoint(areaRoi.x + point.x() - patternRoi.x, areaRoi.y + point.y() - patternRoi.y);
    else
        point = nominal;
    return getCode();
}
