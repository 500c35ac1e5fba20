// Pixel-wise operations of the facade: inversion, curves, arithmetic and logic, copy, mirror.
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/pixel_regions.h"
#include "ImageProcessor/primitives.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

using namespace lx_regions;

namespace {

constexpr int kGammaLevels = 10;

void resetRoi(LxImage* image) { image->roi = LxImage::Roi{0, 0, image->width, image->height}; }

// Runs `apply` into dst or, without dst, into a copy of the whole source that replaces the
// source only on success: starting from the source's bytes keeps the fourth sample of the
// AC4 forms and every pixel outside the processed block. A failed copy is reported under
// name, a failing primitive under report; returns the code.
template <typename Apply>
int applyThroughCopy(LxImageProcessor* self, LxImage* src, LxImage* dst, const QString& name,
                     const QString& report, Apply apply) {
    IppStatus status;
    if (dst) {
        status = apply(dst);
    } else {
        LxImage temp(src->width, src->height, src->channels, src->data);
        if (!temp.data) {
            self->createError(0, name, LxImageProcessor::NULL_IMAGE_POINTER);
            return self->getCode();
        }
        status = apply(&temp);
        if (status >= 0)
            src->setImage(uint(temp.height * temp.step), temp.data);
    }
    if (status != ippStsNoErr)
        self->createError(status, report, 0);
    return self->getCode();
}

// Two-source operations: the three primitive forms of one operation.
template <typename R, typename I>
struct BinaryForms {
    R c1, c3, ac4;
    I c1i, c3i, ac4i;
};

} // namespace

void LxImageProcessor::generateGammaCurve(int* values, int* levels, int count, double gamma) {
    if (!values || !levels || count < 1)
        return;
    levels[0] = values[0] = 0;
    levels[count - 1] = values[count - 1] = 255;
    if (count - 1 < 2)
        return;
    const int d = int(255.0 / (count - 1));
    for (int k = 1; k <= count - 2; ++k) {
        levels[k] = k * d;
        double v = std::pow(k * (1.0 / (count - 1)), 1.0 / gamma) * 255.0;
        // Extreme gammas overflow int; the look-up clamps to 0..255 anyway.
        if (!(v == v))
            v = 0.0;
        v = std::min(std::max(v, double(INT_MIN)), double(INT_MAX));
        values[k] = int(v);
    }
}

int LxImageProcessor::invert(LxImage* src, LxImage* dst) {
    reset();
    const QString name = QStringLiteral("invert");
    if (!checkImages(this, src, dst, name, Layouts::Grey, name))
        return getCode();
    const IppiSize size = dst ? roiSize(dst) : roiSize(src);
    if (!checkBlocks(this, src, dst, size, name))
        return getCode();
    std::unique_ptr<LxImage> temp;
    LxImage* out = dst;
    if (!dst) {
        temp.reset(new LxImage(size.width, size.height, 1));
        if (!temp->data) {
            createError(0, name, NULL_IMAGE_POINTER);
            return getCode();
        }
        out = temp.get();
    }
    const IppStatus status = ippiAbsDiffC_8u_C1R(src->data, src->step, out->data, out->step, size, 255);
    resetRoi(src);
    // Only a whole-image temporary replaces the source: a narrower one may share the
    // source's byte size, but its padding column was never written.
    if (temp && status >= 0 && temp->width == src->width && temp->height == src->height)
        src->setImage(uint(temp->height * temp->step), temp->data);
    if (status != ippStsNoErr)
        createError(status, QStringLiteral("invert()"), 0);
    return getCode();
}

int LxImageProcessor::lut(LxImage* src, double gamma, LxImage* dst) {
    reset();
    const QString name = QStringLiteral("lut");
    if (!checkImages(this, src, dst, name, Layouts::Grey, name))
        return getCode();
    const IppiSize size = roiSize(src);
    if (!checkBlocks(this, src, dst, size, name))
        return getCode();
    Ipp32s values[kGammaLevels];
    Ipp32s levels[kGammaLevels];
    generateGammaCurve(values, levels, kGammaLevels, gamma);
    return applyThroughCopy(this, src, dst, name, name, [&](LxImage* out) {
        return ippiLUT_Linear_8u_C1R(src->data, src->step, out->data, out->step, size, values, levels,
                                     kGammaLevels);
    });
}

int LxImageProcessor::lut3(LxImage* src, double* gamma, LxImage* dst) {
    reset();
    const QString name = QStringLiteral("lut");
    const QString report = QStringLiteral("lut3");
    if (!checkImages(this, src, dst, name, Layouts::Colour, report))
        return getCode();
    const IppiSize size = roiSize(src);
    if (!checkBlocks(this, src, dst, size, name))
        return getCode();
    if (!gamma) {
        createError(ippStsNullPtrErr, report, 0);
        return getCode();
    }
    Ipp32s values[3][kGammaLevels];
    Ipp32s levels[3][kGammaLevels];
    for (int k = 0; k < 3; ++k)
        generateGammaCurve(values[k], levels[k], kGammaLevels, gamma[k]);
    const Ipp32s* valuePtrs[3] = {values[0], values[1], values[2]};
    const Ipp32s* levelPtrs[3] = {levels[0], levels[1], levels[2]};
    int counts[3] = {kGammaLevels, kGammaLevels, kGammaLevels};
    return applyThroughCopy(this, src, dst, name, report, [&](LxImage* out) {
        if (src->channels == 3)
            return ippiLUT_Linear_8u_C3R(src->data, src->step, out->data, out->step, size, valuePtrs, levelPtrs,
                                         counts);
        return ippiLUT_Linear_8u_AC4R(src->data, src->step, out->data, out->step, size, valuePtrs, levelPtrs,
                                      counts);
    });
}

int LxImageProcessor::contrast(LxImage* src, int* low, int* high, LxImage* dst) {
    reset();
    const QString name = QStringLiteral("contrast");
    const QString report = QStringLiteral("contrast()");
    if (!checkImages(this, src, dst, name, Layouts::Any, name))
        return getCode();
    const IppiSize size = roiSize(src);
    if (!checkBlocks(this, src, dst, size, name))
        return getCode();
    if (!low || !high) {
        createError(ippStsNullPtrErr, report, 0);
        return getCode();
    }
    Ipp32s levels[3][4];
    Ipp32s values[3][4];
    for (int k = 0; k < 3; ++k) {
        const Ipp32s l[4] = {0, low[k], high[k], 255};
        const Ipp32s v[4] = {0, 0, 255, 255};
        std::copy(l, l + 4, levels[k]);
        std::copy(v, v + 4, values[k]);
        if (src->channels == 1)
            break;
    }
    const Ipp32s* valuePtrs[3] = {values[0], values[1], values[2]};
    const Ipp32s* levelPtrs[3] = {levels[0], levels[1], levels[2]};
    int counts[3] = {4, 4, 4};
    return applyThroughCopy(this, src, dst, name, report, [&](LxImage* out) {
        switch (src->channels) {
        case 1:
            return ippiLUT_Linear_8u_C1R(src->data, src->step, out->data, out->step, size, values[0], levels[0],
                                         4);
        case 3:
            return ippiLUT_Linear_8u_C3R(src->data, src->step, out->data, out->step, size, valuePtrs, levelPtrs,
                                         counts);
        default:
            return ippiLUT_Linear_8u_AC4R(src->data, src->step, out->data, out->step, size, valuePtrs, levelPtrs,
                                          counts);
        }
    });
}

int LxImageProcessor::mulC(LxImage* src, uint* value, bool withAlpha, LxImage* dst) {
    reset();
    const QString name = QStringLiteral("mulC");
    const QString report = QStringLiteral("mulC()");
    if (!checkImages(this, src, dst, name, Layouts::Any, name))
        return getCode();
    const IppiSize size = roiSize(src);
    if (!coversRoi(src) || (dst && !covers(dst, dst->roi.x, dst->roi.y, size))) {
        createError(0, name, WRONG_IMAGE_SIZE);
        return getCode();
    }
    if (!value) {
        createError(ippStsNullPtrErr, report, 0);
        return getCode();
    }
    Ipp8u c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = Ipp8u(value[k] & 255);
    Ipp8u* s = roiStart(src);
    IppStatus status;
    if (dst) {
        Ipp8u* d = roiStart(dst);
        switch (src->channels) {
        case 1: status = ippiMulCScale_8u_C1R(s, src->step, c[0], d, dst->step, size); break;
        case 3: status = ippiMulCScale_8u_C3R(s, src->step, c, d, dst->step, size); break;
        default:
            status = withAlpha ? ippiMulCScale_8u_C4R(s, src->step, c, d, dst->step, size)
                               : ippiMulCScale_8u_AC4R(s, src->step, c, d, dst->step, size);
        }
    } else {
        switch (src->channels) {
        case 1: status = ippiMulCScale_8u_C1IR(c[0], s, src->step, size); break;
        case 3: status = ippiMulCScale_8u_C3IR(c, s, src->step, size); break;
        default:
            status = withAlpha ? ippiMulCScale_8u_C4IR(c, s, src->step, size)
                               : ippiMulCScale_8u_AC4IR(c, s, src->step, size);
        }
    }
    if (status != ippStsNoErr)
        createError(status, report, 0);
    return getCode();
}

namespace {

using Binary = IppStatus (*)(const Ipp8u*, int, const Ipp8u*, int, Ipp8u*, int, IppiSize);
using BinaryI = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);
using BinarySfs = IppStatus (*)(const Ipp8u*, int, const Ipp8u*, int, Ipp8u*, int, IppiSize, int);
using BinaryISfs = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize, int);

enum class Operand { AThenB, BThenA };

} // namespace

// The shared frame of add, substract, andLgc and orLgc. `order` says which image the
// primitive takes first; in place the second one receives the result.
template <typename R, typename I, typename... Extra>
static int runBinary(LxImageProcessor* self, LxImage* a, LxImage* b, LxImage* dst, const QString& name,
                     const QString& report, const BinaryForms<R, I>& forms, Operand order, Extra... extra) {
    self->reset();
    if (!self->validateImage(a, name, true) || !self->validateImage(b, name, true)
        || !self->validateImage(dst, name, false))
        return self->getCode();
    if (a->channels != b->channels || !accepts(Layouts::Any, a->channels) || (dst && dst->channels != a->channels)) {
        self->createError(0, name, LxImageProcessor::WRONG_CHANNEL);
        return self->getCode();
    }
    const IppiSize size = roiSize(a);
    // b is addressed at a's byte offset with its own step.
    const qint64 offset = qint64(a->roi.y) * a->step + qint64(a->roi.x) * a->channels;
    if (!coversRoi(a) || !coversBytes(b, offset, qint64(size.width) * a->channels, size.height)
        || (dst && !covers(dst, 0, 0, size))) {
        self->createError(0, name, LxImageProcessor::WRONG_IMAGE_SIZE);
        return self->getCode();
    }
    Ipp8u* pa = a->data + offset;
    Ipp8u* pb = b->data + offset;
    Ipp8u* first = order == Operand::AThenB ? pa : pb;
    Ipp8u* second = order == Operand::AThenB ? pb : pa;
    const int firstStep = order == Operand::AThenB ? a->step : b->step;
    const int secondStep = order == Operand::AThenB ? b->step : a->step;
    IppStatus status;
    if (dst) {
        const R form = a->channels == 1 ? forms.c1 : a->channels == 3 ? forms.c3 : forms.ac4;
        status = form(first, firstStep, second, secondStep, dst->data, dst->step, size, extra...);
    } else {
        const I form = a->channels == 1 ? forms.c1i : a->channels == 3 ? forms.c3i : forms.ac4i;
        status = form(first, firstStep, second, secondStep, size, extra...);
    }
    if (status != ippStsNoErr)
        self->createError(status, report, 0);
    return self->getCode();
}

int LxImageProcessor::add(LxImage* a, LxImage* b, LxImage* dst) {
    static const BinaryForms<BinarySfs, BinaryISfs> forms{ippiAdd_8u_C1RSfs,  ippiAdd_8u_C3RSfs,
                                                          ippiAdd_8u_AC4RSfs, ippiAdd_8u_C1IRSfs,
                                                          ippiAdd_8u_C3IRSfs, ippiAdd_8u_AC4IRSfs};
    return runBinary(this, a, b, dst, QStringLiteral("add"), QStringLiteral("add()"), forms, Operand::BThenA, 0);
}

int LxImageProcessor::substract(LxImage* a, LxImage* b, LxImage* dst) {
    // The primitive computes second - first, halved: (a - b) / 2 rounded.
    static const BinaryForms<BinarySfs, BinaryISfs> forms{ippiSub_8u_C1RSfs,  ippiSub_8u_C3RSfs,
                                                          ippiSub_8u_AC4RSfs, ippiSub_8u_C1IRSfs,
                                                          ippiSub_8u_C3IRSfs, ippiSub_8u_AC4IRSfs};
    return runBinary(this, a, b, dst, QStringLiteral("substract"), QStringLiteral("substract()"), forms,
                     Operand::BThenA, 1);
}

int LxImageProcessor::andLgc(LxImage* a, LxImage* b, LxImage* dst) {
    static const BinaryForms<Binary, BinaryI> forms{ippiAnd_8u_C1R,  ippiAnd_8u_C3R,  ippiAnd_8u_AC4R,
                                                    ippiAnd_8u_C1IR, ippiAnd_8u_C3IR, ippiAnd_8u_AC4IR};
    return runBinary(this, a, b, dst, QStringLiteral("and"), QStringLiteral("and()"), forms, Operand::AThenB);
}

int LxImageProcessor::orLgc(LxImage* a, LxImage* b, LxImage* dst) {
    static const BinaryForms<Binary, BinaryI> forms{ippiOr_8u_C1R,  ippiOr_8u_C3R,  ippiOr_8u_AC4R,
                                                    ippiOr_8u_C1IR, ippiOr_8u_C3IR, ippiOr_8u_AC4IR};
    return runBinary(this, a, b, dst, QStringLiteral("or"), QStringLiteral("or()"), forms, Operand::AThenB);
}

int LxImageProcessor::copy(LxImage* src, LxImage* dst) {
    reset();
    const QString name = QStringLiteral("copy");
    if (!validateImage(src, name, true) || !validateImage(dst, name, true))
        return getCode();
    if (src->channels != dst->channels) {
        createError(0, name, WRONG_CHANNEL);
        return getCode();
    }
    const LxImage::Roi r = src->roi;
    if (dst->width != r.width || dst->height != r.height || !covers(dst, 0, 0, r.width, r.height)
        || !sane(src)) {
        createError(0, name, WRONG_IMAGE_SIZE);
        return getCode();
    }
    // The layout is a property of the primitive chosen after the size check, but is refused
    // before the black padding can be written.
    if (!accepts(Layouts::Any, src->channels)) {
        createError(0, name, WRONG_CHANNEL);
        return getCode();
    }
    const RoiOnImage part = roiOnImage(src);
    const bool empty = part.empty();
    const bool inside = !empty && part.whole(r);
    IppiSize size = roiSize(src);
    const Ipp8u* from = nullptr;
    Ipp8u* to = dst->data;
    if (inside) {
        from = roiStart(src);
    } else {
        // The black padding is laid over dst's ROI from pixel (0, 0).
        if (!covers(dst, 0, 0, roiSize(dst))) {
            createError(0, name, WRONG_IMAGE_SIZE);
            return getCode();
        }
        dst->fillColor(0, 0, 0, false);
        // A region wholly outside the source leaves dst black: nothing to copy.
        if (empty)
            return getCode();
        size = IppiSize{int(part.width), int(part.height)};
        from = pixelAt(src, int(part.left), int(part.top));
        to = pixelAt(dst, int(part.left - r.x), int(part.top - r.y));
    }
    IppStatus status;
    switch (src->channels) {
    case 1: status = ippiCopy_8u_C1R(from, src->step, to, dst->step, size); break;
    case 3: status = ippiCopy_8u_C3R(from, src->step, to, dst->step, size); break;
    default: status = ippiCopy_8u_C4R(from, src->step, to, dst->step, size); break;
    }
    if (status != ippStsNoErr)
        createError(status, name, 0);
    return getCode();
}

int LxImageProcessor::mirror(Direction direction, LxImage* src, LxImage* dst) {
    reset();
    const QString name = QStringLiteral("mirror");
    if (!checkImages(this, src, dst, name, Layouts::Any, name))
        return getCode();
    const IppiSize size = dst ? roiSize(dst) : roiSize(src);
    if (!checkBlocks(this, src, dst, size, name))
        return getCode();
    const IppiAxis axis = direction == Vertical ? ippAxsVertical : direction == Both ? ippAxsBoth : ippAxsHorizontal;
    IppStatus status;
    if (dst) {
        switch (src->channels) {
        case 1: status = ippiMirror_8u_C1R(src->data, src->step, dst->data, dst->step, size, axis); break;
        case 3: status = ippiMirror_8u_C3R(src->data, src->step, dst->data, dst->step, size, axis); break;
        default: status = ippiMirror_8u_AC4R(src->data, src->step, dst->data, dst->step, size, axis); break;
        }
    } else {
        switch (src->channels) {
        case 1: status = ippiMirror_8u_C1IR(src->data, src->step, size, axis); break;
        case 3: status = ippiMirror_8u_C3IR(src->data, src->step, size, axis); break;
        default: status = ippiMirror_8u_AC4IR(src->data, src->step, size, axis); break;
        }
    }
    if (status != ippStsNoErr)
        createError(status, QStringLiteral("mirror()"), 0);
    return getCode();
}
