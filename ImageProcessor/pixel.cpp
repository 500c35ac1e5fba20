// Pixel-wise operations of the facade: inversion, curves, arithmetic and logic, copy, mirror.
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/operation.h"
#include "ImageProcessor/primitives.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

using namespace lx_op;

namespace {

// The number of control points in each gamma curve, also the count handed to the linear look-up.
constexpr int kGammaLevels = 10;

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
    // With count 1, both assignments hit index 0, so the single point ends as 255.
    levels[0] = values[0] = 0;
    levels[count - 1] = values[count - 1] = 255;
    if (count - 1 < 2)
        return;
    // The level spacing is truncated: count 10 gives d = 28, so levels run 0, 28, ..., 224 and
    // then jump to 255. The values use the exact fraction k / (count - 1).
    const int d = int(255.0 / (count - 1));
    for (int k = 1; k <= count - 2; ++k) {
        levels[k] = k * d;
        // Example: gamma 2, count 10 and k = 1 give (1/9)^0.5 x 255 = 85.
        double v = std::pow(k * (1.0 / (count - 1)), 1.0 / gamma) * 255.0;
        // Extreme gammas overflow int; the look-up clamps to 0..255 anyway.
        if (!(v == v))
            v = 0.0;
        // Clamping to int's range first keeps the conversion from an out-of-range double, which
        // C++ leaves undefined. NaN fails every comparison, so it was mapped to 0 before this
        // step.
        v = std::min(std::max(v, double(INT_MIN)), double(INT_MAX));
        values[k] = int(v);
    }
}

int LxImageProcessor::invert(LxImage* src, LxImage* dst) {
    Operation op(this, QStringLiteral("invert"));
    if (!op.images(src, dst, Layouts::Grey))
        return op.code();
    // The block size comes from dst's ROI when a destination is given, otherwise from src's.
    const IppiSize size = dst ? roiSize(dst) : roiSize(src);
    if (!op.blocks(src, Start::Origin, size, dst))
        return op.code();
    Unaliased unaliased(src, dst);
    if (unaliased.failed())
        return op.fail(NULL_IMAGE_POINTER);
    // In place, only a whole-image temporary replaces the source: a narrower one leaves it.
    return op.run(src, dst, InPlace::RoiIfWhole, size, [&](LxImage* out) {
        // The absolute difference from 255 equals 255 - x for every 8-bit x: 0 becomes 255, 200
        // becomes 55.
        const IppStatus status = ippiAbsDiffC_8u_C1R(src->data, src->step, out->data, out->step, size, 255);
        resetRoi(src);
        return status;
    });
}

int LxImageProcessor::lut(LxImage* src, double gamma, LxImage* dst) {
    Operation op(this, QStringLiteral("lut"), QStringLiteral("lut"));
    if (!op.images(src, dst, Layouts::Grey))
        return op.code();
    const IppiSize size = roiSize(src);
    if (!op.blocks(src, Start::Origin, size, dst))
        return op.code();
    Unaliased unaliased(src, dst);
    if (unaliased.failed())
        return op.fail(NULL_IMAGE_POINTER);
    Ipp32s values[kGammaLevels];
    Ipp32s levels[kGammaLevels];
    generateGammaCurve(values, levels, kGammaLevels, gamma);
    // For each pixel, the look-up interpolates linearly between the curve's ten points.
    return op.run(src, dst, InPlace::Whole, size, [&](LxImage* out) {
        return ippiLUT_Linear_8u_C1R(src->data, src->step, out->data, out->step, size, values, levels, kGammaLevels);
    });
}

int LxImageProcessor::lut3(LxImage* src, double* gamma, LxImage* dst) {
    const QString report = QStringLiteral("lut3");
    Operation op(this, QStringLiteral("lut"), report);
    if (!op.images(src, dst, Layouts::Colour, report))
        return op.code();
    const IppiSize size = roiSize(src);
    if (!op.blocks(src, Start::Origin, size, dst))
        return op.code();
    // gamma is checked only after the image and size checks, so those failures are reported first.
    // Three entries are read, one per colour channel.
    if (!gamma)
        return op.finish(ippStsNullPtrErr);
    Unaliased unaliased(src, dst);
    if (unaliased.failed())
        return op.fail(NULL_IMAGE_POINTER);
    Ipp32s values[3][kGammaLevels];
    Ipp32s levels[3][kGammaLevels];
    for (int k = 0; k < 3; ++k)
        generateGammaCurve(values[k], levels[k], kGammaLevels, gamma[k]);
    const Ipp32s* valuePtrs[3] = {values[0], values[1], values[2]};
    const Ipp32s* levelPtrs[3] = {levels[0], levels[1], levels[2]};
    int counts[3] = {kGammaLevels, kGammaLevels, kGammaLevels};
    return op.run(src, dst, InPlace::Whole, size, [&](LxImage* out) {
        // Four-channel images take the AC4 form, which uses the three curves and keeps alpha.
        const auto form = src->channels == 3 ? ippiLUT_Linear_8u_C3R : ippiLUT_Linear_8u_AC4R;
        return form(src->data, src->step, out->data, out->step, size, valuePtrs, levelPtrs, counts);
    });
}

int LxImageProcessor::contrast(LxImage* src, int* low, int* high, LxImage* dst) {
    Operation op(this, QStringLiteral("contrast"));
    if (!op.images(src, dst, Layouts::Any))
        return op.code();
    const IppiSize size = roiSize(src);
    if (!op.blocks(src, Start::Origin, size, dst))
        return op.code();
    if (!low || !high)
        return op.finish(ippStsNullPtrErr);
    Unaliased unaliased(src, dst);
    if (unaliased.failed())
        return op.fail(NULL_IMAGE_POINTER);
    Ipp32s levels[3][4];
    Ipp32s values[3][4];
    for (int k = 0; k < 3; ++k) {
        // The four points send 0 ... low to 0 and high ... 255 to 255, and stretch low ... high
        // linearly over 0 ... 255. Example: low 50 and high 200 put 125 at 127.5 before the
        // primitive rounds.
        const Ipp32s l[4] = {0, low[k], high[k], 255};
        const Ipp32s v[4] = {0, 0, 255, 255};
        std::copy(l, l + 4, levels[k]);
        std::copy(v, v + 4, values[k]);
        // A one-channel image reads only low[0] and high[0]. The other rows stay unset, and only
        // the C1 case runs for it, which never reads them.
        if (src->channels == 1)
            break;
    }
    const Ipp32s* valuePtrs[3] = {values[0], values[1], values[2]};
    const Ipp32s* levelPtrs[3] = {levels[0], levels[1], levels[2]};
    int counts[3] = {4, 4, 4};
    return op.run(src, dst, InPlace::Whole, size, [&](LxImage* out) {
        switch (src->channels) {
        case 1:
            return ippiLUT_Linear_8u_C1R(src->data, src->step, out->data, out->step, size, values[0], levels[0], 4);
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
    Operation op(this, QStringLiteral("mulC"));
    if (!op.images(src, dst, Layouts::Any))
        return op.code();
    const IppiSize size = roiSize(src);
    if (!fits(src, src->roi.x, src->roi.y, size) || (dst && !fits(dst, dst->roi.x, dst->roi.y, size)))
        return op.fail(WRONG_IMAGE_SIZE);
    if (!value)
        return op.finish(ippStsNullPtrErr);
    Unaliased unaliased(src, dst);
    if (unaliased.failed())
        return op.fail(NULL_IMAGE_POINTER);
    // Only the values the layout multiplies by are read.
    const int used = src->channels == 4 ? (withAlpha ? 4 : 3) : src->channels;
    Ipp8u c[4] = {0, 0, 0, 0};
    for (int k = 0; k < used; ++k)
        c[k] = Ipp8u(value[k] & 255);
    // Both the separate and the in-place forms read from src's ROI start. A separate output is
    // written at its own ROI start.
    Ipp8u* s = roiStart(src);
    return op.run(src, dst, InPlace::Primitive, size, [&](LxImage* out) {
        if (out != src) {
            Ipp8u* d = roiStart(out);
            switch (src->channels) {
            // MulCScale multiplies by the constant and divides by 255. So 255 leaves pixels
            // unchanged, and 128 roughly halves them.
            case 1: return ippiMulCScale_8u_C1R(s, src->step, c[0], d, out->step, size);
            case 3: return ippiMulCScale_8u_C3R(s, src->step, c, d, out->step, size);
            default:
                // withAlpha picks the C4 form, which scales alpha too. Otherwise AC4 scales the
                // colours and keeps alpha.
                return withAlpha ? ippiMulCScale_8u_C4R(s, src->step, c, d, out->step, size)
                                 : ippiMulCScale_8u_AC4R(s, src->step, c, d, out->step, size);
            }
        }
        switch (src->channels) {
        case 1: return ippiMulCScale_8u_C1IR(c[0], s, src->step, size);
        case 3: return ippiMulCScale_8u_C3IR(c, s, src->step, size);
        default:
            return withAlpha ? ippiMulCScale_8u_C4IR(c, s, src->step, size)
                             : ippiMulCScale_8u_AC4IR(c, s, src->step, size);
        }
    });
}

namespace {

using Binary = IppStatus (*)(const Ipp8u*, int, const Ipp8u*, int, Ipp8u*, int, IppiSize);
using BinaryI = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);
using BinarySfs = IppStatus (*)(const Ipp8u*, int, const Ipp8u*, int, Ipp8u*, int, IppiSize, int);
using BinaryISfs = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize, int);

// AThenB passes a as the primitive's first source; BThenA passes b first.
enum class Operand { AThenB, BThenA };

} // namespace

// The shared frame of add, substract, andLgc and orLgc. `order` says which image the
// primitive takes first; in place the second one receives the result.
template <typename R, typename I, typename... Extra>
static int runBinary(LxImageProcessor* self, LxImage* a, LxImage* b, LxImage* dst, const QString& name,
                     const BinaryForms<R, I>& forms, Operand order, Extra... extra) {
    Operation op(self, name);
    if (!op.required(a) || !op.required(b) || !op.optional(dst))
        return op.code();
    // Both sources must share a channel count the layouts accept, and a destination must match it.
    if (a->channels != b->channels || !accepts(Layouts::Any, a->channels) || (dst && dst->channels != a->channels))
        return op.fail(LxImageProcessor::WRONG_CHANNEL);
    const IppiSize size = roiSize(a);
    // b is addressed at a's byte offset with its own step.
    const qint64 offset = emptySize(size) ? 0 : qint64(a->roi.y) * a->step + qint64(a->roi.x) * a->channels;
    // An empty size skips every coverage check. The destination is checked as a block from its
    // pixel (0, 0).
    if (!emptySize(size)
        && (!coversRoi(a) || !coversBytes(b, offset, qint64(size.width) * a->channels, size.height)
            || (dst && !covers(dst, 0, 0, size))))
        return op.fail(LxImageProcessor::WRONG_IMAGE_SIZE);
    // A destination sharing a source's buffer reads that source from a copy.
    Unaliased unaliasedA(a, dst);
    Unaliased unaliasedB(b, dst);
    if (unaliasedA.failed() || unaliasedB.failed())
        return op.fail(LxImageProcessor::NULL_IMAGE_POINTER);
    // A copy of a has its own step: only b keeps a's original byte offset.
    Ipp8u* pa = emptySize(size) ? a->data : roiStart(a);
    Ipp8u* pb = b->data + offset;
    Ipp8u* first = order == Operand::AThenB ? pa : pb;
    Ipp8u* second = order == Operand::AThenB ? pb : pa;
    const int firstStep = order == Operand::AThenB ? a->step : b->step;
    const int secondStep = order == Operand::AThenB ? b->step : a->step;
    // Without dst, the in-place form writes into `second`. extra forwards the scale factor of the
    // Sfs forms and is empty for the logic forms.
    return op.run(a, dst, InPlace::Primitive, size, [&](LxImage* out) {
        if (dst) {
            const R form = a->channels == 1 ? forms.c1 : a->channels == 3 ? forms.c3 : forms.ac4;
            return form(first, firstStep, second, secondStep, out->data, out->step, size, extra...);
        }
        const I form = a->channels == 1 ? forms.c1i : a->channels == 3 ? forms.c3i : forms.ac4i;
        return form(first, firstStep, second, secondStep, size, extra...);
    });
}

int LxImageProcessor::add(LxImage* a, LxImage* b, LxImage* dst) {
    static const BinaryForms<BinarySfs, BinaryISfs> forms{ippiAdd_8u_C1RSfs,  ippiAdd_8u_C3RSfs,
                                                          ippiAdd_8u_AC4RSfs, ippiAdd_8u_C1IRSfs,
                                                          ippiAdd_8u_C3IRSfs, ippiAdd_8u_AC4IRSfs};
    // Addition commutes, so BThenA only decides which image the in-place form overwrites: second
    // is a here. Scale factor 0 gives the plain sum, saturated at 255.
    return runBinary(this, a, b, dst, QStringLiteral("add"), forms, Operand::BThenA, 0);
}

int LxImageProcessor::substract(LxImage* a, LxImage* b, LxImage* dst) {
    // The primitive computes second - first, halved: (a - b) / 2 rounded.
    static const BinaryForms<BinarySfs, BinaryISfs> forms{ippiSub_8u_C1RSfs,  ippiSub_8u_C3RSfs,
                                                          ippiSub_8u_AC4RSfs, ippiSub_8u_C1IRSfs,
                                                          ippiSub_8u_C3IRSfs, ippiSub_8u_AC4IRSfs};
    // Scale factor 1 halves the difference, and a negative difference saturates to 0.
    return runBinary(this, a, b, dst, QStringLiteral("substract"), forms, Operand::BThenA, 1);
}

int LxImageProcessor::andLgc(LxImage* a, LxImage* b, LxImage* dst) {
    static const BinaryForms<Binary, BinaryI> forms{ippiAnd_8u_C1R,  ippiAnd_8u_C3R,  ippiAnd_8u_AC4R,
                                                    ippiAnd_8u_C1IR, ippiAnd_8u_C3IR, ippiAnd_8u_AC4IR};
    // The logic forms take no scale factor, so no extra argument follows.
    return runBinary(this, a, b, dst, QStringLiteral("and"), forms, Operand::AThenB);
}

int LxImageProcessor::orLgc(LxImage* a, LxImage* b, LxImage* dst) {
    static const BinaryForms<Binary, BinaryI> forms{ippiOr_8u_C1R,  ippiOr_8u_C3R,  ippiOr_8u_AC4R,
                                                    ippiOr_8u_C1IR, ippiOr_8u_C3IR, ippiOr_8u_AC4IR};
    return runBinary(this, a, b, dst, QStringLiteral("or"), forms, Operand::AThenB);
}

int LxImageProcessor::copy(LxImage* src, LxImage* dst) {
    Operation op(this, QStringLiteral("copy"), QStringLiteral("copy"));
    if (!op.required(src) || !op.required(dst))
        return op.code();
    if (src->channels != dst->channels)
        return op.fail(WRONG_CHANNEL);
    const LxImage::Roi r = src->roi;
    const bool empty = emptySize(roiSize(src));
    // dst must have exactly the ROI's size. The ROI itself may reach past the source; the part off
    // the image is padded black below.
    if (dst->width != r.width || dst->height != r.height || !sane(src) || (!empty && !covers(dst, 0, 0, r.width, r.height)))
        return op.fail(WRONG_IMAGE_SIZE);
    // The layout is a property of the primitive chosen after the size check, but is refused
    // before the black padding can be written.
    if (!accepts(Layouts::Any, src->channels))
        return op.fail(WRONG_CHANNEL);
    const auto copyBlock = [&](const Ipp8u* from, Ipp8u* to, IppiSize size) {
        switch (src->channels) {
        case 1: return ippiCopy_8u_C1R(from, src->step, to, dst->step, size);
        case 3: return ippiCopy_8u_C3R(from, src->step, to, dst->step, size);
        default: return ippiCopy_8u_C4R(from, src->step, to, dst->step, size);
        }
    };
    if (empty)
        return op.finish(copyBlock(src->data, dst->data, roiSize(src)));
    const RoiOnImage part = roiOnImage(src);
    // inside holds only when the whole ROI lies on the source's pixels.
    const bool inside = !part.empty() && part.whole(r);
    // The black padding is laid over dst's ROI from pixel (0, 0).
    if (!inside && !covers(dst, 0, 0, roiSize(dst)))
        return op.fail(WRONG_IMAGE_SIZE);
    // Neither the padding nor the copy may overwrite a source sharing dst's buffer before it is read.
    Unaliased unaliased(src, dst);
    if (unaliased.failed())
        return op.fail(NULL_IMAGE_POINTER);
    if (inside)
        return op.finish(copyBlock(roiStart(src), dst->data, roiSize(src)));
    dst->fillColor(0, 0, 0, false);
    // A region wholly beside the source leaves dst black; the primitive refuses the empty
    // intersection by its size.
    if (part.empty())
        return op.finish(copyBlock(src->data, dst->data, IppiSize{0, 0}));
    // The visible part lands in dst shifted by how far the ROI starts off the image. Example: ROI
    // x = -2 with width 10 on a 5-pixel-wide source gives part.left 0 and part.width 5, written
    // from dst column 2.
    return op.finish(copyBlock(pixelAt(src, part.left, part.top), pixelAt(dst, part.left - r.x, part.top - r.y),
                               IppiSize{int(part.width), int(part.height)}));
}

int LxImageProcessor::mirror(Direction direction, LxImage* src, LxImage* dst) {
    Operation op(this, QStringLiteral("mirror"));
    if (!op.images(src, dst, Layouts::Any))
        return op.code();
    // The not-in-place primitive must not read the rows it writes.
    if (dst && dst->data == src->data)
        dst = nullptr;
    const IppiSize size = dst ? roiSize(dst) : roiSize(src);
    if (!op.blocks(src, Start::Origin, size, dst))
        return op.code();
    // Vertical and Both map to their own axes; any other direction flips about the horizontal
    // axis.
    const IppiAxis axis = direction == Vertical ? ippAxsVertical : direction == Both ? ippAxsBoth : ippAxsHorizontal;
    return op.run(src, dst, InPlace::Primitive, size, [&](LxImage* out) {
        // out differs from src only for a separate destination. Otherwise the in-place form
        // mirrors the block that starts at src's data.
        if (out != src) {
            switch (src->channels) {
            case 1: return ippiMirror_8u_C1R(src->data, src->step, out->data, out->step, size, axis);
            case 3: return ippiMirror_8u_C3R(src->data, src->step, out->data, out->step, size, axis);
            default: return ippiMirror_8u_AC4R(src->data, src->step, out->data, out->step, size, axis);
            }
        }
        switch (src->channels) {
        case 1: return ippiMirror_8u_C1IR(src->data, src->step, size, axis);
        case 3: return ippiMirror_8u_C3IR(src->data, src->step, size, axis);
        default: return ippiMirror_8u_AC4IR(src->data, src->step, size, axis);
        }
    });
}
