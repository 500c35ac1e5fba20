// The frame every facade operation runs in: its names, the checks that open it, the blocks
// it may hand to primitives, and the one way it writes into a destination or back into its
// source.
//
// Regions. Each operation says where its source block starts (`Start`): at the ROI origin,
// or at pixel (0, 0) with only the ROI's size. A block of positive size must lie on the
// image's pixels (code 5 otherwise); a neighbourhood operation may read up to its radius
// around the block, never outside the image. An empty or negative size is not refused here:
// the primitive refuses it with its size status (code 4) and writes nothing.
//
// Targets. With a destination the primitive writes into it. Without one, either the
// primitive's in-place form works on the source, or a temporary that starts as a copy of
// what it stands for receives the result and replaces that part of the source only on
// success, so a failed call leaves the source as it was.
//
// Names. A check failure is recorded under the operation's name, a primitive failure under
// its report name ("name()" unless the operation has its own text).
#ifndef IMAGEPROCESSOR_OPERATION_H
#define IMAGEPROCESSOR_OPERATION_H

#include "ImageProcessor/LxImage.h"
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/ipp_types.h"
#include "ImageProcessor/primitives.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace lx_op {

// Truncation toward zero into int; out-of-range values saturate and NaN gives 0, so a hostile
// parameter or OpenCV's floating-point results cannot make the conversion undefined.
inline int truncToInt(double v) {
    if (!(v == v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

inline IppiSize roiSize(const LxImage* image) { return IppiSize{image->roi.width, image->roi.height}; }

inline bool emptySize(IppiSize size) { return size.width <= 0 || size.height <= 0; }

// The image's own fields describe a buffer that holds its pixels, and one the allocators
// could have made: none of them hands out 2^31 bytes or more.
inline bool sane(const LxImage* image) {
    return image->width >= 0 && image->height >= 0 && image->channels >= 1
        && qint64(image->step) >= qint64(image->width) * image->channels
        && qint64(image->step) * image->height <= qint64(INT_MAX);
}

// The non-empty w x h block at pixel (x, y) lies on the image's pixels. 64-bit sums, since
// callers may pass any ROI.
inline bool covers(const LxImage* image, qint64 x, qint64 y, qint64 w, qint64 h) {
    return sane(image) && w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= image->width && y + h <= image->height;
}

inline bool covers(const LxImage* image, qint64 x, qint64 y, IppiSize size) {
    return covers(image, x, y, size.width, size.height);
}

inline bool coversRoi(const LxImage* image) { return covers(image, image->roi.x, image->roi.y, roiSize(image)); }

// A block a primitive may be handed: empty (the primitive refuses it) or on the image.
// `border` pixels around it are read too (neighbourhood operations).
inline bool fits(const LxImage* image, qint64 x, qint64 y, IppiSize size, int border = 0) {
    return emptySize(size) || covers(image, x - border, y - border, qint64(size.width) + 2 * border,
                                     qint64(size.height) + 2 * border);
}

// Rows of rowBytes bytes, `rows` of them, starting `offset` bytes into the image's buffer
// and `step` apart, stay on the image's pixels (not just its buffer: no padding).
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
    bool whole(const LxImage::Roi& r) const { return left == r.x && top == r.y && width == r.width && height == r.height; }
};

inline RoiOnImage roiOnImage(const LxImage* image) {
    const LxImage::Roi& r = image->roi;
    const qint64 left = std::max<qint64>(r.x, 0);
    const qint64 top = std::max<qint64>(r.y, 0);
    return {left, top, std::min<qint64>(qint64(r.x) + r.width, image->width) - left,
            std::min<qint64>(qint64(r.y) + r.height, image->height) - top};
}

inline Ipp8u* pixelAt(LxImage* image, qint64 x, qint64 y) { return image->data + y * image->step + x * image->channels; }

// Where an operation's source block starts.
enum class Start { RoiOrigin, Origin };

// The first pixel of the block. An empty ROI may lie anywhere: the primitive gets pixel
// (0, 0), which it refuses by size before reading.
inline Ipp8u* blockStart(LxImage* image, Start start) {
    if (start == Start::Origin || emptySize(roiSize(image)))
        return image->data;
    return pixelAt(image, image->roi.x, image->roi.y);
}

inline Ipp8u* roiStart(LxImage* image) { return blockStart(image, Start::RoiOrigin); }

inline void resetRoi(LxImage* image) { image->roi = LxImage::Roi{0, 0, image->width, image->height}; }

// Copies `rows` rows of rowBytes bytes between images of any steps.
inline void copyRows(Ipp8u* to, qint64 toStep, const Ipp8u* from, qint64 fromStep, qint64 rowBytes, qint64 rows) {
    for (qint64 y = 0; y < rows; ++y)
        std::memmove(to + y * toStep, from + y * fromStep, size_t(rowBytes));
}

// The layouts an operation takes.
enum class Layouts { Grey, Colour, Any };

inline bool accepts(Layouts layouts, int channels) {
    switch (layouts) {
    case Layouts::Grey: return channels == 1;
    case Layouts::Colour: return channels == 3 || channels == 4;
    default: return channels == 1 || channels == 3 || channels == 4;
    }
}

// Without destination, how the result reaches the source.
enum class InPlace {
    Primitive,  // the primitive's in-place form works on the source
    Whole,      // a temporary copy of the whole image, replacing it
    Roi,        // a temporary copy of the ROI's block, copied back over the ROI
    RoiIfWhole, // a temporary of the ROI's size, copied back only when that is the whole image
    Exchange,   // a whole-image temporary of another channel count, whose buffer the source takes
};

// A destination sharing its source's buffer would be written while still being read: the
// source is then read from a copy taken before the call.
class Unaliased {
public:
    Unaliased(LxImage*& src, const LxImage* dst) {
        if (src && dst && src->data && src->data == dst->data) {
            copy_.reset(new LxImage(*src));
            if (copy_->data)
                src = copy_.get();
            else
                failed_ = true;
        }
    }
    // No copy could be made.
    bool failed() const { return failed_; }

private:
    std::unique_ptr<LxImage> copy_;
    bool failed_ = false;
};

class Operation {
public:
    // Resets the record: every operation starts with it.
    Operation(LxImageProcessor* self, const QString& name, const QString& report = QString())
        : self_(self), name_(name), report_(report.isNull() ? name + QStringLiteral("()") : report) {
        self_->reset();
    }

    const QString& name() const { return name_; }
    const QString& report() const { return report_; }
    LxImageProcessor* self() const { return self_; }
    int code() const { return self_->getCode(); }

    // A library code under the operation's name (or `as`); returns the record's code.
    int fail(int code) { return failAs(name_, code); }
    int failAs(const QString& as, int code) {
        self_->createError(0, as, code);
        return self_->getCode();
    }
    // A non-zero primitive status under the report name; returns the record's code.
    int finish(IppStatus status) {
        if (status != ippStsNoErr)
            self_->createError(status, report_, 0);
        return self_->getCode();
    }

    bool required(LxImage* image) { return self_->validateImage(image, name_, true); }
    bool optional(LxImage* image) { return self_->validateImage(image, name_, false); }

    // src valid, dst valid or absent; src has one of `layouts` and dst, if given, src's
    // channel count (code 8 under layoutName, the operation's name by default).
    bool images(LxImage* src, LxImage* dst, Layouts layouts, const QString& layoutName = QString()) {
        if (!required(src) || !optional(dst))
            return false;
        if (!accepts(layouts, src->channels) || (dst && dst->channels != src->channels)) {
            failAs(layoutName.isNull() ? name_ : layoutName, LxImageProcessor::WRONG_CHANNEL);
            return false;
        }
        return true;
    }

    // The source block of `size` at `start` and, if given, the destination block of that size
    // at pixel (0, 0) may be handed to the primitive (code 5 otherwise).
    bool blocks(LxImage* src, Start start, IppiSize size, LxImage* dst) {
        const bool fromRoi = start == Start::RoiOrigin;
        if (!fits(src, fromRoi ? src->roi.x : 0, fromRoi ? src->roi.y : 0, size) || (dst && !fits(dst, 0, 0, size))) {
            fail(LxImageProcessor::WRONG_IMAGE_SIZE);
            return false;
        }
        return true;
    }

    // Runs apply(out) -> IppStatus with out = dst or, without dst, the source or a
    // temporary as `mode` says, then records a non-zero status under the report name and
    // returns the code. `size` is the block the primitive works on: an empty one reaches
    // the primitive without a temporary, to be refused there. `tempChannels` is the
    // exchanged temporary's channel count.
    template <typename Apply>
    int run(LxImage* src, LxImage* dst, InPlace mode, IppiSize size, Apply apply, int tempChannels = 0) {
        if (dst || mode == InPlace::Primitive || emptySize(size))
            return finish(apply(dst ? dst : src));
        // The part of the source the temporary stands for.
        const bool roi = mode == InPlace::Roi || mode == InPlace::RoiIfWhole;
        const qint64 x = mode == InPlace::Roi ? src->roi.x : 0;
        const qint64 y = mode == InPlace::Roi ? src->roi.y : 0;
        const int w = roi ? size.width : src->width;
        const int h = roi ? size.height : src->height;
        const int channels = mode == InPlace::Exchange ? tempChannels : src->channels;
        LxImage temp(w, h, channels);
        if (!temp.data)
            return fail(LxImageProcessor::NULL_IMAGE_POINTER);
        const qint64 rowBytes = qint64(w) * channels;
        if (mode == InPlace::Whole || mode == InPlace::Roi)
            copyRows(temp.data, temp.step, pixelAt(src, x, y), src->step, rowBytes, h);
        const IppStatus status = apply(&temp);
        if (status >= 0) {
            if (mode == InPlace::Exchange) {
                self_->swapBuffers(src, &temp);
            } else if (mode != InPlace::RoiIfWhole || (w == src->width && h == src->height)) {
                copyRows(pixelAt(src, x, y), src->step, temp.data, temp.step, rowBytes, h);
            }
        }
        return finish(status);
    }

private:
    LxImageProcessor* self_;
    QString name_;
    QString report_;
};

} // namespace lx_op

#endif
