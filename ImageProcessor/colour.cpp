// Colour operations of the facade: colour-space conversions, grey, red-blue swap, colour
// matrix, camera YUV formats, channel-count conversion and single-channel copies.
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/operation.h"
#include "ImageProcessor/primitives.h"

#include <climits>

using namespace lx_op;

namespace {

using ConvertFn = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);

constexpr int kRedBlueOrder[3] = {2, 1, 0};

// The operations that read the source ROI into dst's pixel (0, 0) or, without dst, back
// over the ROI. The source as its own destination is the in-place call. False when a check
// failed (recorded).
bool openRoiToSameLayout(Operation& op, LxImage* src, LxImage*& dst) {
    if (dst == src)
        dst = nullptr;
    return op.images(src, dst, Layouts::Colour) && op.blocks(src, Start::RoiOrigin, roiSize(src), dst);
}

int convertColour(LxImageProcessor& ip, LxImage* src, LxImage* dst, const char* name, ConvertFn c3, ConvertFn ac4) {
    Operation op(&ip, QString::fromLatin1(name));
    if (!openRoiToSameLayout(op, src, dst))
        return op.code();
    const ConvertFn convert = src->channels == 3 ? c3 : ac4;
    return op.run(src, dst, InPlace::Roi, roiSize(src), [&](LxImage* out) {
        return convert(roiStart(src), src->step, out->data, out->step, roiSize(src));
    });
}

// One pixel through a three-channel conversion, as a 1 x 1 image with 4-byte rows.
int convertPixel(LxImageProcessor& ip, ConvertFn convert, const char* report, uchar a, uchar b, uchar c, uchar& x,
                 uchar& y, uchar& z) {
    Operation op(&ip, QString(), QString::fromLatin1(report));
    const Ipp8u in[4] = {a, b, c, 0};
    Ipp8u out[4] = {0, 0, 0, 0};
    const IppStatus status = convert(in, 4, out, 4, IppiSize{1, 1});
    if (status >= 0) {
        x = out[0];
        y = out[1];
        z = out[2];
    }
    return op.finish(status);
}

// Copies one plane from src into channel `sample` of an n-channel dst (n = 1, 3, 4).
IppStatus insertPlane(const Ipp8u* src, int srcStep, LxImage* dst, Ipp8u* dstStart, IppiSize size) {
    switch (dst->channels) {
    case 1: return ippiCopy_8u_C1R(src, srcStep, dstStart, dst->step, size);
    case 3: return ippiCopy_8u_C1C3R(src, srcStep, dstStart, dst->step, size);
    default: return ippiCopy_8u_C1C4R(src, srcStep, dstStart, dst->step, size);
    }
}

} // namespace

int LxImageProcessor::YUVtoRGB(LxImage* src, LxImage* dst) {
    return convertColour(*this, src, dst, "YUVtoRGB", ippiYUVToRGB_8u_C3R, ippiYUVToRGB_8u_AC4R);
}

int LxImageProcessor::RGBtoYUV(LxImage* src, LxImage* dst) {
    return convertColour(*this, src, dst, "RGBtoYUV", ippiRGBToYUV_8u_C3R, ippiRGBToYUV_8u_AC4R);
}

int LxImageProcessor::LUVtoRGB(LxImage* src, LxImage* dst) {
    return convertColour(*this, src, dst, "LUVtoRGB", ippiLUVToRGB_8u_C3R, ippiLUVToRGB_8u_AC4R);
}

int LxImageProcessor::RGBtoLUV(LxImage* src, LxImage* dst) {
    return convertColour(*this, src, dst, "RGBtoLUV", ippiRGBToLUV_8u_C3R, ippiRGBToLUV_8u_AC4R);
}

int LxImageProcessor::HLStoRGB(LxImage* src, LxImage* dst) {
    return convertColour(*this, src, dst, "HLStoRGB", ippiHLSToRGB_8u_C3R, ippiHLSToRGB_8u_AC4R);
}

int LxImageProcessor::RGBtoHLS(LxImage* src, LxImage* dst) {
    return convertColour(*this, src, dst, "RGBtoHLS", ippiRGBToHLS_8u_C3R, ippiRGBToHLS_8u_AC4R);
}

int LxImageProcessor::HSVtoRGB(LxImage* src, LxImage* dst) {
    return convertColour(*this, src, dst, "HSVtoRGB", ippiHSVToRGB_8u_C3R, ippiHSVToRGB_8u_AC4R);
}

int LxImageProcessor::RGBtoHSV(LxImage* src, LxImage* dst) {
    return convertColour(*this, src, dst, "RGBtoHSV", ippiRGBToHSV_8u_C3R, ippiRGBToHSV_8u_AC4R);
}

int LxImageProcessor::RGBtoGrayscale(LxImage* src, LxImage* dst) {
    Operation op(this, QStringLiteral("RGBtoGrayscale"));
    if (!op.required(src) || !op.optional(dst))
        return op.code();
    if ((dst && dst->channels != 1) || (src->channels != 3 && src->channels != 4))
        return op.fail(WRONG_CHANNEL);
    const IppiSize size = roiSize(src);
    if (!op.blocks(src, Start::RoiOrigin, size, dst))
        return op.code();
    const ConvertFn toGray = src->channels == 3 ? ippiRGBToGray_8u_C3C1R : ippiRGBToGray_8u_AC4C1R;
    // Every pixel changes layout, so in place the whole image becomes grey whatever its ROI:
    // a buffer of the ROI's size would not match the image's width and height.
    return op.run(src, dst, InPlace::Exchange, size, [&](LxImage* out) {
        if (out == dst || out == src)
            return toGray(roiStart(src), src->step, out->data, out->step, size);
        return toGray(src->data, src->step, out->data, out->step, IppiSize{src->width, src->height});
    }, 1);
}

int LxImageProcessor::swapRB(LxImage* src, LxImage* dst) {
    Operation op(this, QStringLiteral("SwapRB"));
    if (!openRoiToSameLayout(op, src, dst))
        return op.code();
    const IppiSize size = roiSize(src);
    const InPlace mode = src->channels == 3 ? InPlace::Primitive : InPlace::Roi;
    return op.run(src, dst, mode, size, [&](LxImage* out) {
        if (out == src)
            return src->channels == 3 ? ippiSwapChannels_8u_C3IR(roiStart(src), src->step, size, kRedBlueOrder)
                                      : ippiSwapChannels_8u_AC4R(roiStart(src), src->step, roiStart(src), src->step,
                                                                 size, kRedBlueOrder);
        const auto swap = src->channels == 3 ? ippiSwapChannels_8u_C3R : ippiSwapChannels_8u_AC4R;
        return swap(roiStart(src), src->step, out->data, out->step, size, kRedBlueOrder);
    });
}

int LxImageProcessor::colorTwist(LxImage* src, float twist[3][4], LxImage* dst) {
    Operation op(this, QStringLiteral("colorTwist"));
    if (!openRoiToSameLayout(op, src, dst))
        return op.code();
    const IppiSize size = roiSize(src);
    return op.run(src, dst, InPlace::Primitive, size, [&](LxImage* out) {
        if (src->channels == 3)
            return out != src ? ippiColorTwist32f_8u_C3R(roiStart(src), src->step, out->data, out->step, size, twist)
                              : ippiColorTwist32f_8u_C3IR(roiStart(src), src->step, size, twist);
        return out != src ? ippiColorTwist32f_8u_AC4R(roiStart(src), src->step, out->data, out->step, size, twist)
                          : ippiColorTwist32f_8u_AC4IR(roiStart(src), src->step, size, twist);
    });
}

int LxImageProcessor::YUV422toRGB(LxImage* src, LxImage* dst) {
    Operation op(this, QStringLiteral("YUV422toRGB"));
    if (!op.required(src) || !op.required(dst))
        return op.code();
    // The primitive writes three samples per pixel: any other dst would be overrun.
    if (src->channels != 2 || dst->channels != 3)
        return op.fail(WRONG_CHANNEL);
    const IppiSize size = roiSize(src);
    if (!op.blocks(src, Start::RoiOrigin, size, dst))
        return op.code();
    Unaliased unaliased(src, dst);
    if (unaliased.failed())
        return op.fail(NULL_IMAGE_POINTER);
    return op.finish(ippiYUV422ToRGB_8u_C2C3R(roiStart(src), src->step, dst->data, dst->step, size));
}

int LxImageProcessor::YUV420toRGB(uchar* data, uint size, LxImage* dst) {
    Operation op(this, QStringLiteral("YUV420toRGB"));
    if (!op.required(dst))
        return op.code();
    if (dst->channels != 3)
        return op.fail(WRONG_CHANNEL);
    if (!data)
        return op.fail(NULL_IMAGE_POINTER);
    const int W = dst->width;
    const int H = dst->height;
    const int w2 = W / 2;
    const int h2 = H / 2;
    // Without one whole 2 x 2 block there is nothing to convert; the caller's buffer must
    // hold the three planes the primitive reads.
    const qint64 lumaBytes = qint64(W) * H;
    const qint64 chromaBytes = qint64(w2) * h2;
    if (!covers(dst, 0, 0, W, H) || w2 < 1 || h2 < 1 || qint64(size) < lumaBytes + 2 * chromaBytes
        || 3 * lumaBytes > INT_MAX)
        return op.fail(WRONG_IMAGE_SIZE);
    // The caller's planes are already laid out as the primitive reads them: rows of W and
    // W / 2 bytes, no padding.
    const Ipp8u* const planes[3] = {data, data + lumaBytes, data + lumaBytes + chromaBytes};
    IppStatus status;
    if (dst->step == 3 * W) {
        status = ippiYUV420ToRGB_8u_P3C3(planes, dst->data, IppiSize{W, H});
    } else {
        // The primitive writes rows 3 W bytes apart; dst rows are padded to 4 bytes.
        Ipp8u* packed = static_cast<Ipp8u*>(ippMalloc(int(3 * lumaBytes)));
        if (!packed)
            return op.fail(NULL_IMAGE_POINTER);
        status = ippiYUV420ToRGB_8u_P3C3(planes, packed, IppiSize{W, H});
        if (status >= 0) {
            // Only the complete blocks: an odd last row or column stays as it was.
            const IppStatus copied = ippiCopy_8u_C3R(packed, 3 * W, dst->data, dst->step, IppiSize{2 * w2, 2 * h2});
            if (copied != ippStsNoErr)
                status = copied;
        }
        ippFree(packed);
    }
    return op.finish(status);
}

int LxImageProcessor::calcRGB(uchar l, uchar u, uchar v, uchar& r, uchar& g, uchar& b) {
    return convertPixel(*this, ippiLUVToRGB_8u_C3R, "RGB()", l, u, v, r, g, b);
}

int LxImageProcessor::calcLUV(uchar r, uchar g, uchar b, uchar& l, uchar& u, uchar& v) {
    return convertPixel(*this, ippiRGBToLUV_8u_C3R, "LUV()", r, g, b, l, u, v);
}

int LxImageProcessor::convertChannelNum(LxImage* src, LxImage* dst) {
    Operation op(this, QStringLiteral("convertChannelNum"));
    if (!op.required(src) || !op.required(dst))
        return op.code();
    if (src->width != dst->width || src->height != dst->height)
        return op.fail(WRONG_IMAGE_SIZE);
    // An unsupported count would otherwise pass as success with nothing converted.
    if (!accepts(Layouts::Any, src->channels) || !accepts(Layouts::Any, dst->channels))
        return op.fail(WRONG_CHANNEL);
    if (!sane(src) || !sane(dst))
        return op.fail(WRONG_IMAGE_SIZE);
    if (src == dst)
        return op.code();
    // Another header over the source's buffer: layouts of other widths would overwrite
    // samples not read yet.
    Unaliased unaliased(src, dst);
    if (unaliased.failed())
        return op.fail(NULL_IMAGE_POINTER);
    const IppiSize size = {src->width, src->height};
    const Ipp8u* from = src->data;
    const int fromStep = src->step;
    Ipp8u* to = dst->data;
    const int toStep = dst->step;
    IppStatus status = ippStsNoErr;
    switch (src->channels * 10 + dst->channels) {
    case 11: status = ippiCopy_8u_C1R(from, fromStep, to, toStep, size); break;
    case 13:
    case 14:
        for (int sample = 0; sample < 3 && status == ippStsNoErr; ++sample)
            status = insertPlane(from, fromStep, dst, to + sample, size);
        break;
    case 31: status = ippiRGBToGray_8u_C3C1R(from, fromStep, to, toStep, size); break;
    case 33: status = ippiCopy_8u_C3R(from, fromStep, to, toStep, size); break;
    case 34: status = ippiCopy_8u_C3AC4R(from, fromStep, to, toStep, size); break;
    case 41: status = ippiRGBToGray_8u_AC4C1R(from, fromStep, to, toStep, size); break;
    case 43: status = ippiCopy_8u_AC4C3R(from, fromStep, to, toStep, size); break;
    default: status = ippiCopy_8u_C4R(from, fromStep, to, toStep, size); break;
    }
    return op.finish(status);
}

int LxImageProcessor::convertChannelNum(LxImage* image, int channels) {
    Operation op(this, QStringLiteral("convertChannelNum"));
    if (!op.required(image))
        return op.code();
    if (image->channels == channels)
        return op.code();
    if (!accepts(Layouts::Any, image->channels) || !accepts(Layouts::Any, channels))
        return op.fail(WRONG_CHANNEL);
    // Refused before the temporary, whose size a lying header would choose.
    if (!sane(image))
        return op.fail(WRONG_IMAGE_SIZE);
    LxImage temp(image->width, image->height, channels);
    if (!temp.data)
        return op.fail(NULL_IMAGE_POINTER);
    if (channels == 4)
        ippiSet_8u_C4CR(255, temp.data + 3, temp.step, IppiSize{temp.width, temp.height});
    // The image keeps its own pixels unless the conversion succeeded.
    if (!isError(convertChannelNum(image, &temp)))
        swapBuffers(image, &temp);
    return op.code();
}

int LxImageProcessor::copyChannel(LxImage* src, int srcChannel, LxImage* dst, int dstChannel) {
    Operation op(this, QStringLiteral("copyChannel"));
    if (!op.required(src) || !op.required(dst))
        return op.code();
    // Unsupported layouts are refused before the black fill below can touch dst.
    if (srcChannel < 0 || srcChannel >= src->channels || dstChannel < 0 || dstChannel >= dst->channels
        || !accepts(Layouts::Any, src->channels) || !accepts(Layouts::Any, dst->channels))
        return op.fail(WRONG_CHANNEL);
    const LxImage::Roi r = src->roi;
    const RoiOnImage part = roiOnImage(src);
    const bool clipped = !part.whole(r);
    const qint64 placeX = part.left - r.x;
    const qint64 placeY = part.top - r.y;
    // A block of pixels must fit dst where it lands; without pixels (an empty ROI, or one
    // beside the image) the primitive refuses the size, after the black fill of a clipped ROI.
    if (!sane(src) || (!part.empty() && !covers(dst, placeX, placeY, part.width, part.height))
        || (part.empty() && clipped && !covers(dst, 0, 0, roiSize(dst))))
        return op.fail(WRONG_IMAGE_SIZE);
    const IppiSize size = part.empty() ? IppiSize{0, 0} : IppiSize{int(part.width), int(part.height)};

    // The same buffer on both sides reads from an untouched copy (the fill and overlapping
    // rows would otherwise corrupt the source).
    Unaliased unaliased(src, dst);
    if (unaliased.failed())
        return op.fail(NULL_IMAGE_POINTER);
    if (clipped)
        dst->fillColor(0, 0, 0, false);

    Ipp8u* from = part.empty() ? src->data : pixelAt(src, part.left, part.top) + (src->channels > 1 ? srcChannel : 0);
    Ipp8u* to = part.empty() ? dst->data : pixelAt(dst, placeX, placeY) + (dst->channels > 1 ? dstChannel : 0);
    IppStatus status = ippStsNoErr;
    if (src->channels == 1) {
        status = insertPlane(from, src->step, dst, to, size);
    } else if (src->channels == dst->channels) {
        status = src->channels == 3 ? ippiCopy_8u_C3CR(from, src->step, to, dst->step, size)
                                    : ippiCopy_8u_C4CR(from, src->step, to, dst->step, size);
    } else if (dst->channels == 1 || part.empty()) {
        status = src->channels == 3 ? ippiCopy_8u_C3C1R(from, src->step, to, dst->step, size)
                                    : ippiCopy_8u_C4C1R(from, src->step, to, dst->step, size);
    } else {
        // Three to four channels or back: extract into one plane, then insert it.
        LxImage plane(size.width, size.height, 1);
        if (!plane.data)
            return op.fail(NULL_IMAGE_POINTER);
        status = src->channels == 3 ? ippiCopy_8u_C3C1R(from, src->step, plane.data, plane.step, size)
                                    : ippiCopy_8u_C4C1R(from, src->step, plane.data, plane.step, size);
        if (status >= 0)
            status = insertPlane(plane.data, plane.step, dst, to, size);
    }
    return op.finish(status);
}
