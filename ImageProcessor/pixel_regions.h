// Region checks shared by the pixel-wise and threshold operations: every block a
// primitive is handed must lie inside the pixels of its image. Also the checks that open
// an operation on a source and an optional destination.
#ifndef IMAGEPROCESSOR_PIXEL_REGIONS_H
#define IMAGEPROCESSOR_PIXEL_REGIONS_H

#include "ImageProcessor/LxImage.h"
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/ipp_types.h"

#include <algorithm>

namespace lx_regions {

inline IppiSize roiSize(const LxImage* image) { return IppiSize{image->roi.width, image->roi.height}; }

// The image's own fields describe a buffer that holds its pixels.
inline bool sane(const LxImage* image) {
    return image->width >= 0 && image->height >= 0 && image->channels >= 1
        && qint64(image->step) >= qint64(image->width) * image->channels;
}

// The non-empty w x h block at pixel (x, y) lies inside the image. 64-bit sums, since
// callers may pass any ROI.
inline bool covers(const LxImage* image, qint64 x, qint64 y, qint64 w, qint64 h) {
    return sane(image) && w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= image->width
        && y + h <= image->height;
}

inline bool covers(const LxImage* image, qint64 x, qint64 y, IppiSize size) {
    return covers(image, x, y, size.width, size.height);
}

inline bool coversRoi(const LxImage* image) {
    return covers(image, image->roi.x, image->roi.y, roiSize(image));
}

// Rows of rowBytes bytes, `rows` of them, starting `offset` bytes into the image's buffer
// and `step` apart, stay inside the image's pixels (not just its buffer: no padding).
inline bool coversBytes(const LxImage* image, qint64 offset, qint64 rowBytes, qint64 rows) {
    if (!sane(image) || image->step <= 0 || offset < 0 || rowBytes <= 0 || rows <= 0)
        return false;
    const qint64 row = offset / image->step;
    const qint64 column = offset % image->step;
    return column + rowBytes <= qint64(image->width) * image->channels && row + rows <= image->height;
}

// The part of the image's ROI that lies on its pixels: its first pixel and its size (not
// positive when they do not meet).
struct RoiOnImage {
    qint64 left, top, width, height;

    bool empty() const { return width <= 0 || height <= 0; }
    bool whole(const LxImage::Roi& r) const {
        return left == r.x && top == r.y && width == r.width && height == r.height;
    }
};

inline RoiOnImage roiOnImage(const LxImage* image) {
    const LxImage::Roi& r = image->roi;
    const qint64 left = std::max<qint64>(r.x, 0);
    const qint64 top = std::max<qint64>(r.y, 0);
    return {left, top, std::min<qint64>(qint64(r.x) + r.width, image->width) - left,
            std::min<qint64>(qint64(r.y) + r.height, image->height) - top};
}

inline Ipp8u* pixelAt(LxImage* image, int x, int y) {
    return image->data + qint64(y) * image->step + qint64(x) * image->channels;
}

inline Ipp8u* roiStart(LxImage* image) { return pixelAt(image, image->roi.x, image->roi.y); }

// The layouts an operation takes.
enum class Layouts { Grey, Colour, Any };

inline bool accepts(Layouts layouts, int channels) {
    switch (layouts) {
    case Layouts::Grey: return channels == 1;
    case Layouts::Colour: return channels == 3 || channels == 4;
    default: return channels == 1 || channels == 3 || channels == 4;
    }
}

// src is valid, dst valid or absent; then src has one of `layouts` and dst, if given, src's.
// The first failure is reported (the layout one under layoutName) and gives false.
inline bool checkImages(LxImageProcessor* self, LxImage* src, LxImage* dst, const QString& name, Layouts layouts,
                        const QString& layoutName) {
    if (!self->validateImage(src, name, true) || !self->validateImage(dst, name, false))
        return false;
    if (!accepts(layouts, src->channels) || (dst && dst->channels != src->channels)) {
        self->createError(0, layoutName, LxImageProcessor::WRONG_CHANNEL);
        return false;
    }
    return true;
}

// The block of `size` at pixel (0, 0) lies inside src and, if given, dst; reported otherwise.
inline bool checkBlocks(LxImageProcessor* self, const LxImage* src, const LxImage* dst, IppiSize size,
                        const QString& name) {
    if (!covers(src, 0, 0, size) || (dst && !covers(dst, 0, 0, size))) {
        self->createError(0, name, LxImageProcessor::WRONG_IMAGE_SIZE);
        return false;
    }
    return true;
}

// src's ROI lies inside src and a block of its size at pixel (0, 0) inside dst, if given;
// reported otherwise.
inline bool checkRoiBlocks(LxImageProcessor* self, const LxImage* src, const LxImage* dst, const QString& name) {
    if (!coversRoi(src) || (dst && !covers(dst, 0, 0, roiSize(src)))) {
        self->createError(0, name, LxImageProcessor::WRONG_IMAGE_SIZE);
        return false;
    }
    return true;
}

} // namespace lx_regions

#endif
