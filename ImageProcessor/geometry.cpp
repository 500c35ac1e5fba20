// Geometry, compositing and drawing operations of the facade: resizing, pasting with alpha,
// alpha composition, gradients, filled polygons, Bezier sampling and the tone mapping of
// three exposures.
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/operation.h"
#include "ImageProcessor/primitives.h"

#include <FreeImage.h>

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc/imgproc_c.h>

#include <QPolygon>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace lx_op;

namespace {

constexpr int kLinear = 2; // IPPI_INTER_LINEAR

struct IppFree {
    void operator()(void* p) const { ippFree(p); }
};
struct IppiFree {
    void operator()(Ipp8u* p) const { ippiFree(p); }
};
struct BitmapUnload {
    void operator()(FIBITMAP* p) const { FreeImage_Unload(p); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapUnload>;

// A w x h block at pixel (0, 0) lies on the image; empty blocks pass (the primitive refuses them).
bool holdsBlock(const LxImage* image, qint64 w, qint64 h) {
    return w <= 0 || h <= 0 || covers(image, 0, 0, w, h);
}

using ResizeFn = IppStatus (*)(const Ipp8u*, IppiSize, int, IppiRect, Ipp8u*, int, IppiRect, double, double, double,
                               double, int, Ipp8u*);

ResizeFn resizeFor(int channels) {
    switch (channels) {
    case 1: return ippiResizeSqrPixel_8u_C1R;
    case 3: return ippiResizeSqrPixel_8u_C3R;
    case 4: return ippiResizeSqrPixel_8u_C4R;
    default: return nullptr;
    }
}

// A colour input in four channels: a three-channel image becomes an opaque four-channel copy
// of its `size` block from pixel (0, 0); a four-channel image is used as it is.
LxImage* fourChannels(LxImage* image, IppiSize size, std::unique_ptr<LxImage>& holder) {
    if (image->channels == 4)
        return image;
    holder.reset(new LxImage(image->width, image->height, 4));
    if (!holder->data)
        return nullptr;
    // Bytes beyond the block are never read, but stay defined.
    std::memset(holder->data, 0, size_t(holder->step) * size_t(holder->height));
    if (!emptySize(size)) {
        ippiCopy_8u_C3AC4R(image->data, image->step, holder->data, holder->step, size);
        ippiSet_8u_C4CR(255, holder->data + 3, holder->step, size);
    }
    return holder.get();
}

// The drawing library walks every row from a polygon's top down, even those above its image:
// seconds for a polygon reaching up across the int range. Polygons reaching further than this
// margin above or below the ROI are clipped to it first. The cut lies on whole rows, as the
// library rounds vertex rows; the cut points' columns keep sub-pixel precision where the
// coordinates leave room for it, so the edges through the ROI stay where they were.
constexpr qint64 kPolygonMargin = 65536;

struct PointF {
    double x, y;
};

// Sutherland-Hodgman against the row y: keep the side where keep(p) holds.
template <typename Keep>
std::vector<PointF> clipAtRow(const std::vector<PointF>& in, double y, Keep keep) {
    std::vector<PointF> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const PointF& a = in[i];
        const PointF& b = in[(i + 1) % in.size()];
        const bool aIn = keep(a), bIn = keep(b);
        if (aIn)
            out.push_back(a);
        if (aIn != bIn)
            out.push_back(PointF{a.x + (b.x - a.x) * ((y - a.y) / (b.y - a.y)), y});
    }
    return out;
}

// The polygon as the drawing library's points with `shift` fractional bits.
std::vector<CvPoint> polygonPoints(const QPolygon& polygon, qint64 roiHeight, int& shift) {
    const qint64 top = -kPolygonMargin, bottom = roiHeight + kPolygonMargin;
    bool within = true;
    for (const QPoint& p : polygon)
        within = within && p.y() >= top && p.y() <= bottom;
    std::vector<CvPoint> points;
    shift = 0;
    if (within) {
        for (const QPoint& p : polygon)
            points.push_back(cvPoint(p.x(), p.y()));
        return points;
    }
    std::vector<PointF> poly;
    for (const QPoint& p : polygon)
        poly.push_back({double(p.x()), double(p.y())});
    poly = clipAtRow(poly, double(top), [&](const PointF& p) { return p.y >= double(top); });
    poly = clipAtRow(poly, double(bottom), [&](const PointF& p) { return p.y <= double(bottom); });
    double extent = double(bottom);
    for (const PointF& p : poly)
        extent = std::max(extent, std::fabs(p.x));
    for (shift = 8; shift > 0 && extent * double(1 << shift) >= double(1 << 30);)
        --shift;
    const double scale = double(1 << shift);
    for (const PointF& p : poly)
        points.push_back(cvPoint(int(std::lround(p.x * scale)), int(std::lround(p.y * scale))));
    return points;
}

} // namespace

int LxImageProcessor::resize(LxImage* src, LxImage* dst, ScaleType type) {
    Operation op(this, QStringLiteral("resize"));
    if (!op.required(src) || !op.required(dst))
        return op.code();
    if (src->roi.width <= 0 || src->roi.height <= 0 || dst->width <= 0 || dst->height <= 0)
        return op.fail(WRONG_IMAGE_SIZE);
    const ResizeFn resizeFn = resizeFor(src->channels);
    // The primitive writes src's layout into dst.
    if (!resizeFn || dst->channels != src->channels)
        return op.fail(WRONG_CHANNEL);
    // dst's ROI is written, so it must lie on dst's pixels; the source is read around its ROI
    // up to the image's edges only.
    if (!sane(src) || !coversRoi(dst))
        return op.fail(WRONG_IMAGE_SIZE);
    Unaliased unaliased(src, dst);
    if (unaliased.failed())
        return op.fail(NULL_IMAGE_POINTER);

    // A ROI leaving the source is read from a copy padded with transparent black (alpha 0 for
    // four channels, so the padding composes as nothing).
    std::unique_ptr<LxImage> padded;
    if (!coversRoi(src)) {
        const LxImage::Roi r = src->roi;
        padded.reset(new LxImage(r.width, r.height, src->channels));
        if (!padded->data)
            return op.fail(NULL_IMAGE_POINTER);
        if (!sane(padded.get()))
            return op.fail(WRONG_IMAGE_SIZE);
        std::memset(padded->data, 0, size_t(padded->step) * size_t(padded->height));
        const RoiOnImage part = roiOnImage(src);
        if (!part.empty())
            copyRows(pixelAt(padded.get(), part.left - r.x, part.top - r.y), padded->step,
                     pixelAt(src, part.left, part.top), src->step, part.width * src->channels, part.height);
        src = padded.get();
    }

    const LxImage::Roi sr = src->roi;
    const LxImage::Roi dr = dst->roi;
    double xFactor = double(dr.width) / sr.width;
    double yFactor = double(dr.height) / sr.height;
    double cx = 0, cy = 0;
    if (type == Fill || type == Fit) {
        const double f = type == Fill ? std::max(xFactor, yFactor) : std::min(xFactor, yFactor);
        xFactor = yFactor = f;
        cx = dr.width * 0.5 - 0.5 * f * sr.width;
        cy = dr.height * 0.5 - 0.5 * f * sr.height;
    }
    const IppiRect srcRoi = {sr.x, sr.y, sr.width, sr.height};
    const IppiRect dstRoi = {dr.x, dr.y, dr.width, dr.height};
    int bufferSize = 0;
    if (ippiResizeGetBufSize(srcRoi, dstRoi, src->channels, kLinear, &bufferSize) != ippStsNoErr)
        return op.fail(WRONG_IMAGE_SIZE);
    std::unique_ptr<Ipp8u, IppFree> buffer(static_cast<Ipp8u*>(ippMalloc(bufferSize)));
    if (!buffer)
        return op.fail(NULL_IMAGE_POINTER);
    const double xShift = dr.x - sr.x * xFactor + cx;
    const double yShift = dr.y - sr.y * yFactor + cy;
    return op.finish(resizeFn(src->data, IppiSize{src->width, src->height}, src->step, srcRoi, dst->data, dst->step,
                              dstRoi, xFactor, yFactor, xShift, yShift, kLinear, buffer.get()));
}

int LxImageProcessor::copyTo(LxImage* src, LxImage* dst, int x, int y) {
    const QString name = QStringLiteral("copyTo");
    Operation op(this, name, name);
    if (!op.required(src) || !op.required(dst))
        return op.code();
    const bool blend = src->channels == 4 && dst->channels == 3;
    if (!blend && (src->channels != dst->channels || !accepts(Layouts::Any, src->channels)))
        return op.fail(WRONG_CHANNEL);
    // The source is read from its pixel (0, 0) over the ROI's size, which must stay on it.
    const qint64 w0 = src->roi.width, h0 = src->roi.height;
    if (!sane(src) || !sane(dst) || !holdsBlock(src, w0, h0))
        return op.fail(WRONG_IMAGE_SIZE);
    const qint64 ix = std::max<qint64>(x, 0), iy = std::max<qint64>(y, 0);
    const qint64 w = std::min<qint64>(qint64(x) + w0, dst->width) - ix;
    const qint64 h = std::min<qint64>(qint64(y) + h0, dst->height) - iy;
    // Nothing to paste: the copy primitive refuses the empty block.
    if (w <= 0 || h <= 0) {
        const IppiSize none = {0, 0};
        return op.finish(blend ? ippiCopy_8u_AC4C3R(src->data, src->step, dst->data, dst->step, none)
                               : ippiCopy_8u_C1R(src->data, src->step, dst->data, dst->step, none));
    }
    Unaliased unaliased(src, dst);
    if (unaliased.failed())
        return op.fail(NULL_IMAGE_POINTER);
    const IppiSize size = {int(w), int(h)};
    const Ipp8u* from = pixelAt(src, ix - x, iy - y);
    Ipp8u* to = pixelAt(dst, ix, iy);
    if (!blend) {
        switch (src->channels) {
        case 1: return op.finish(ippiCopy_8u_C1R(from, src->step, to, dst->step, size));
        case 3: return op.finish(ippiCopy_8u_C3R(from, src->step, to, dst->step, size));
        default: return op.finish(ippiCopy_8u_C4R(from, src->step, to, dst->step, size));
        }
    }
    // The source over the opaque destination block, composed in four channels.
    int underStep = 0, resultStep = 0;
    std::unique_ptr<Ipp8u, IppiFree> under(ippiMalloc_8u_AC4(size.width, size.height, &underStep));
    std::unique_ptr<Ipp8u, IppiFree> result(ippiMalloc_8u_AC4(size.width, size.height, &resultStep));
    if (!under || !result)
        return op.fail(NULL_IMAGE_POINTER);
    ippiCopy_8u_C3AC4R(to, dst->step, under.get(), underStep, size);
    ippiSet_8u_C4CR(255, under.get() + 3, underStep, size);
    ippiAlphaComp_8u_AC4R(from, src->step, under.get(), underStep, result.get(), resultStep, size, ippAlphaOver);
    return op.finish(ippiCopy_8u_AC4C3R(result.get(), resultStep, to, dst->step, size));
}

int LxImageProcessor::alphaCombine(LxImage* a, LxImage* b, AlphaCompType type, LxImage* dst) {
    Operation op(this, QStringLiteral("alphaCombine"));
    if (!op.required(a) || !op.required(b) || !op.optional(dst))
        return op.code();
    const auto colour = [](const LxImage* i) { return i->channels == 3 || i->channels == 4; };
    if (!colour(a) || !colour(b) || (a->channels != 4 && b->channels != 4) || (dst && !colour(dst)))
        return op.fail(WRONG_CHANNEL);
    if (!sane(a) || !sane(b) || (dst && !sane(dst)))
        return op.fail(WRONG_IMAGE_SIZE);
    // The composed region, at pixel (0, 0) of every image: a's ROI size for a four-channel a,
    // a's whole image for a three-channel one (its opaque copy).
    const IppiSize region = a->channels == 4 ? roiSize(a) : IppiSize{a->width, a->height};
    // What is written back: a three-channel dst's ROI (within the region), else a's ROI.
    IppiSize out = dst ? roiSize(dst) : roiSize(a);
    if (dst && dst->channels == 3) {
        out.width = std::min(out.width, region.width);
        out.height = std::min(out.height, region.height);
    }
    if (!holdsBlock(a, region.width, region.height) || !holdsBlock(b, region.width, region.height)
        || (dst && dst->channels == 4 && !holdsBlock(dst, region.width, region.height))
        || (dst && dst->channels == 3 && !holdsBlock(dst, dst->roi.width, dst->roi.height))
        || (!dst && !holdsBlock(a, out.width, out.height)))
        return op.fail(WRONG_IMAGE_SIZE);
    if (dst && dst->channels == 4) {
        // The composition reads a and b where it writes: a shared buffer is read from a copy.
        Unaliased unaliasedA(a, dst), unaliasedB(b, dst);
        if (unaliasedA.failed() || unaliasedB.failed())
            return op.fail(NULL_IMAGE_POINTER);
        std::unique_ptr<LxImage> a4Holder, b4Holder;
        LxImage* a4 = fourChannels(a, region, a4Holder);
        LxImage* b4 = fourChannels(b, region, b4Holder);
        if (!a4 || !b4)
            return op.fail(NULL_IMAGE_POINTER);
        return op.finish(ippiAlphaComp_8u_AC4R(b4->data, b4->step, a4->data, a4->step, dst->data, dst->step, region,
                                               IppiAlphaType(type)));
    }
    std::unique_ptr<LxImage> a4Holder, b4Holder;
    LxImage* a4 = fourChannels(a, region, a4Holder);
    LxImage* b4 = fourChannels(b, region, b4Holder);
    LxImage work(a->width, a->height, 4);
    if (!a4 || !b4 || !work.data)
        return op.fail(NULL_IMAGE_POINTER);
    const IppStatus status = ippiAlphaComp_8u_AC4R(b4->data, b4->step, a4->data, a4->step, work.data, work.step,
                                                   region, IppiAlphaType(type));
    // A failed composition wrote nothing: there is no result to hand out.
    if (status < 0)
        return op.finish(status);
    if (dst)
        return op.finish(ippiCopy_8u_AC4C3R(work.data, work.step, dst->data, dst->step, out));
    return op.finish(a->channels == 4 ? ippiCopy_8u_AC4R(work.data, work.step, a->data, a->step, out)
                                      : ippiCopy_8u_AC4C3R(work.data, work.step, a->data, a->step, out));
}

int LxImageProcessor::paintGradient(LxImage* image, unsigned char start, unsigned char end, Direction direction,
                                    bool mirror, Direction mirrorDirection) {
    const QString name = QStringLiteral("paintGradient");
    Operation op(this, name, name);
    if (!op.required(image))
        return op.code();
    if (!accepts(Layouts::Any, image->channels))
        return op.fail(WRONG_CHANNEL);
    const IppiSize size = roiSize(image);
    if (!fits(image, image->roi.x, image->roi.y, size))
        return op.fail(WRONG_IMAGE_SIZE);
    const float offset = start;
    const float rise = float(end) - float(start);
    float slope = 0;
    IppiAxis axis = ippAxsHorizontal;
    // An empty ROI is refused by the primitive; its slope is never used.
    if (!emptySize(size)) {
        if (direction == Vertical) {
            slope = rise / float(size.height);
            axis = ippAxsVertical;
        } else if (direction == Both) {
            slope = rise / float(qint64(size.width) * size.height);
            axis = ippAxsBoth;
        } else {
            slope = rise / float(size.width);
        }
    }
    Ipp8u* block = roiStart(image);
    IppStatus status;
    switch (image->channels) {
    case 1: status = ippiImageRamp_8u_C1R(block, image->step, size, offset, slope, axis); break;
    case 3: status = ippiImageRamp_8u_C3R(block, image->step, size, offset, slope, axis); break;
    default: status = ippiImageRamp_8u_AC4R(block, image->step, size, offset, slope, axis); break;
    }
    if (mirror && status >= 0) {
        const IppiAxis flip = mirrorDirection == Vertical ? ippAxsVertical
                            : mirrorDirection == Horizontal ? ippAxsHorizontal
                                                            : ippAxsBoth;
        switch (image->channels) {
        case 1: status = ippiMirror_8u_C1IR(block, image->step, size, flip); break;
        case 3: status = ippiMirror_8u_C3IR(block, image->step, size, flip); break;
        default: status = ippiMirror_8u_AC4IR(block, image->step, size, flip); break;
        }
    }
    return op.finish(status);
}

int LxImageProcessor::paintPolygon(LxImage* image, const QPolygon& polygon, unsigned char* colour) {
    Operation op(this, QStringLiteral("paintPolygon"));
    if (!op.required(image))
        return op.code();
    if (image->channels < 1 || image->channels > 4)
        return op.fail(WRONG_CHANNEL);
    const IppiSize size = roiSize(image);
    if (!fits(image, image->roi.x, image->roi.y, size))
        return op.fail(WRONG_IMAGE_SIZE);
    if (!colour)
        return op.finish(ippStsNullPtrErr);
    // No points or no pixels: nothing to paint (the drawing library fails on both).
    if (polygon.isEmpty() || emptySize(size))
        return op.code();
    if (polygon.size() > INT_MAX / 4)
        return op.fail(WRONG_IMAGE_SIZE);
    try {
        int shift = 0;
        std::vector<CvPoint> points = polygonPoints(polygon, size.height, shift);
        if (points.empty())
            return op.code();
        CvPoint* contours[1] = {points.data()};
        int counts[1] = {int(points.size())};
        IplImage header = image->IplHeader();
        cvFillPoly(&header, contours, counts, 1, cvScalar(colour[0], colour[1], colour[2], colour[3]), 8, shift);
    } catch (...) {
        return op.fail(CV_ERROR);
    }
    return op.code();
}

void LxImageProcessor::casteljau(double* x, double* y, double t) {
    if (!x || !y)
        return;
    if (x[0] == x[1] && y[0] == y[1] && x[3] == x[2] && y[2] == y[3]) {
        x[3] = x[0] + (x[3] - x[0]) * t;
        y[3] = y[0] + t * (y[3] - y[0]);
        return;
    }
    double bx[4][4], by[4][4];
    for (int i = 0; i < 4; ++i) {
        bx[0][i] = x[i];
        by[0][i] = y[i];
    }
    for (int r = 1; r < 4; ++r)
        for (int i = r; i < 4; ++i) {
            bx[r][i] = bx[r - 1][i - 1] + (bx[r - 1][i] - bx[r - 1][i - 1]) * t;
            by[r][i] = by[r - 1][i - 1] + (by[r - 1][i] - by[r - 1][i - 1]) * t;
        }
    x[3] = bx[3][3];
    y[3] = by[3][3];
}

QPoint LxImageProcessor::casteljau(QPoint* points, double t) {
    if (!points)
        return QPoint();
    double x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = points[i].x();
        y[i] = points[i].y();
    }
    casteljau(x, y, t);
    return QPoint(truncToInt(x[3]), truncToInt(y[3]));
}

QPolygon LxImageProcessor::divideBezierCurve(QPolygon controlPoints, int divisions, bool closed) {
    const qint64 n = controlPoints.size() / 3;
    if (n < 1 || divisions < 1)
        return QPolygon();
    const qint64 d = divisions;
    const qint64 count = closed ? n * d : (n - 1) * d + 1;
    // Results the library could not hand out as one buffer are refused, not attempted.
    if (count <= 0 || count > qint64(INT_MAX) / qint64(sizeof(QPoint)))
        return QPolygon();
    QPolygon result;
    try {
        result.resize(qsizetype(count));
    } catch (...) {
        return QPolygon();
    }
    const double step = 1.0 / double(d);
    const auto sample = [&](qint64 first, qint64 i0, qint64 i1, qint64 i2, qint64 i3) {
        const QPoint p[4] = {controlPoints[i0], controlPoints[i1], controlPoints[i2], controlPoints[i3]};
        result[first] = p[0];
        for (qint64 j = 1; j < d; ++j) {
            const double t = double(j) * step;
            const double s = 1 - t;
            const double w0 = s * s * s, w1 = 3 * t * s * s, w2 = 3 * t * t * s, w3 = t * t * t;
            result[first + j] = QPoint(truncToInt(w0 * p[0].x() + w1 * p[1].x() + w2 * p[2].x() + w3 * p[3].x()),
                                       truncToInt(w0 * p[0].y() + w1 * p[1].y() + w2 * p[2].y() + w3 * p[3].y()));
        }
    };
    for (qint64 k = 0; k + 1 < n; ++k)
        sample(k * d, 3 * k + 1, 3 * k + 2, 3 * k + 3, 3 * k + 4);
    if (closed)
        sample((n - 1) * d, 3 * n - 2, 3 * n - 1, 0, 1);
    else
        result[(n - 1) * d] = controlPoints[3 * (n - 1) + 1];
    return result;
}

LxImage* LxImageProcessor::applyToneMapping(LxImage* a, LxImage* b, LxImage* c, float ratio, float gamma,
                                            float exposure) {
    if (!a || !b || !c || !a->data || !b->data || !c->data)
        return nullptr;
    // The three share a's header (checked below), so a's sanity covers all of them.
    if (!checkConcordance(a, b, c) || !sane(a))
        return nullptr;
    uchar *darkest = nullptr, *middle = nullptr, *brightest = nullptr;
    if (!findOrder(a, b, c, darkest, middle, brightest))
        return nullptr;
    const int width = a->width, height = a->height, step = a->step;
    try {
        Bitmap radiance(FreeImage_AllocateT(FIT_RGBF, width, height, 96, 0, 0, 0));
        if (!radiance)
            return nullptr;
        const float ratio2 = ratio * ratio;
        for (int y = 0; y < height; ++y) {
            FIRGBF* line = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(radiance.get(), y));
            const size_t row = size_t(y) * size_t(step);
            for (int x = 0; x < width; ++x) {
                float v[3];
                for (int k = 0; k < 3; ++k) {
                    const size_t i = row + size_t(x) * 3 + size_t(k);
                    v[k] = float(darkest[i]) * ratio2 + float(middle[i]) * ratio + float(brightest[i]);
                }
                line[x].blue = v[0];
                line[x].green = v[1];
                line[x].red = v[2];
            }
        }
        Bitmap mapped(FreeImage_TmoDrago03(radiance.get(), double(gamma), double(exposure)));
        radiance.reset();
        if (!mapped || FreeImage_GetWidth(mapped.get()) != unsigned(width)
            || FreeImage_GetHeight(mapped.get()) != unsigned(height))
            return nullptr;
        const unsigned stride = FreeImage_GetLine(mapped.get()) / FreeImage_GetWidth(mapped.get());
        if (stride < 3)
            return nullptr;
        const int planeStep = LxImage::correctStep(width, 1);
        const int outStep = LxImage::correctStep(width, 3);
        std::vector<Ipp8u> planes(size_t(planeStep) * size_t(height) * 3);
        Ipp8u* plane[3] = {planes.data(), planes.data() + size_t(planeStep) * height,
                           planes.data() + 2 * size_t(planeStep) * height};
        for (int y = 0; y < height; ++y) {
            const BYTE* line = FreeImage_GetScanLine(mapped.get(), y);
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k)
                    plane[k][size_t(y) * planeStep + size_t(x)] = line[size_t(x) * stride + size_t(k)];
        }
        mapped.reset();
        std::vector<Ipp8u> interleaved(size_t(outStep) * size_t(height));
        for (int k = 0; k < 3; ++k)
            ippiCopy_8u_C1C3R(plane[k], planeStep, interleaved.data() + k, outStep, IppiSize{width, height});
        std::unique_ptr<LxImage> out(new LxImage());
        out->setImage(width, height, 3, interleaved.data());
        if (!out->data)
            return nullptr;
        return out.release();
    } catch (...) {
        return nullptr;
    }
}
