/*
 * Holds a block of fixed-size elements, usually OpenCV points, that copies share by reference
 * count until detach() gives one copy its own bytes, plus the shape measures computed from those
 * points. The calculate members wrap the shared bytes as an OpenCV polygon header without copying
 * and store their results in the fields. calculateBoundingEllipse falls back to the boundingRect
 * field for fewer than six points, so calculateBoundingRect must run before it. Point accessors
 * and the calculations see no points unless each element is exactly one CvPoint in size.
 */
#include "ImageProcessor/LxCVSequence.h"
#include "ImageProcessor/operation.h"

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc/imgproc_c.h>

#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace {

using PointBlock = LxCVSequence::PointBlock;

// Element size that marks a block as holding points, checked by pointCount, getPoint and putPoint.
constexpr int kPointSize = int(sizeof(CvPoint));

// Like the image allocators, no block of 2^31 bytes or more.
PointBlock* newBlock(qint64 bytes) {
    if (bytes > qint64(INT_MAX))
        return nullptr;
    // Zero bytes still gives a block with non-null data. Both allocations return null rather than
    // throw, so a failed allocation leaves the caller empty.
    unsigned char* data = new (std::nothrow) unsigned char[size_t(bytes)];
    if (!data)
        return nullptr;
    // A new block has one owner; each copy of a sequence adds one and clear() removes one.
    PointBlock* block = new (std::nothrow) PointBlock{data, 1};
    if (!block)
        delete[] data;
    return block;
}

// The points seen as an OpenCV polygon, without copying them; valid while the header lives.
struct Polygon {
    CvSeq header;
    CvSeqBlock block;

    // header and block must outlive the returned sequence, so each calculation keeps its Polygon
    // in scope around the OpenCV call.
    CvSeq* wrap(unsigned char* data, int count) {
        return cvMakeSeqHeaderForArray(CV_SEQ_POLYGON, int(sizeof(CvSeq)), kPointSize, data, count, &header, &block);
    }
};

} // namespace

LxCVSequence::LxCVSequence()
    : offsetX(0), offsetY(0), boundingRect(), cog(0, 0), area(0.0), perimeter(0.0), ellipseCentre(0, 0),
      ellipseSize(-1, -1), ellipseAngle(0.0), block(nullptr), count(0), elementSize(0), empty(true) {}

// On a negative argument or a refused allocation the sequence stays empty with count 0, e.g. 10
// points of 8 bytes ask for an 80-byte block.
LxCVSequence::LxCVSequence(int count, int elementSize) : LxCVSequence() {
    if (count < 0 || elementSize < 0)
        return;
    block = newBlock(qint64(count) * elementSize);
    if (!block)
        return;
    this->count = count;
    this->elementSize = elementSize;
    empty = false;
}

LxCVSequence::LxCVSequence(const LxCVSequence& other)
    : offsetX(other.offsetX), offsetY(other.offsetY), boundingRect(other.boundingRect), cog(other.cog),
      area(other.area), perimeter(other.perimeter), ellipseCentre(other.ellipseCentre),
      ellipseSize(other.ellipseSize), ellipseAngle(other.ellipseAngle), block(other.block), count(other.count),
      elementSize(other.elementSize), empty(other.empty) {
    // The copy shares the other's bytes; writes through either show in both until one calls
    // detach().
    if (block)
        ++block->refCount;
}

LxCVSequence& LxCVSequence::operator=(const LxCVSequence& other) {
    // Without this check clear() could free the block before it is taken back again.
    if (this == &other)
        return *this;
    offsetX = other.offsetX;
    offsetY = other.offsetY;
    boundingRect = other.boundingRect;
    cog = other.cog;
    area = other.area;
    perimeter = other.perimeter;
    ellipseCentre = other.ellipseCentre;
    ellipseSize = other.ellipseSize;
    ellipseAngle = other.ellipseAngle;
    count = other.count;
    elementSize = other.elementSize;
    // The old block is released only after the fields are copied, and clear() sets empty, which
    // the last line restores from other.
    clear();
    block = other.block;
    if (block)
        ++block->refCount;
    empty = other.empty;
    return *this;
}

LxCVSequence::~LxCVSequence() { clear(); }

void LxCVSequence::clear() {
    // The bytes are freed only when the last sharer lets go.
    if (block && --block->refCount < 1) {
        delete[] block->data;
        delete block;
    }
    block = nullptr;
    empty = true;
}

void LxCVSequence::detach() {
    if (!block || block->refCount <= 1)
        return;
    const qint64 bytes = qint64(count) * elementSize;
    PointBlock* own = newBlock(bytes);
    // Without memory the block stays shared: the points are still there, only not private.
    if (!own)
        return;
    if (bytes > 0)
        std::memcpy(own->data, block->data, size_t(bytes));
    // The old block keeps its other sharers; this sequence now owns a block whose count is one.
    --block->refCount;
    block = own;
}

unsigned char* LxCVSequence::getData() { return block ? block->data : nullptr; }

unsigned char* LxCVSequence::getElement(int index) {
    // The element size is not checked here, so any layout can be addressed.
    if (!block || index < 0 || index >= count)
        return nullptr;
    return block->data + qint64(index) * elementSize;
}

void LxCVSequence::getPoint(int index, int& x, int& y) const {
    // On refusal x and y keep the values the caller passed in.
    if (!block || elementSize != kPointSize || index < 0 || index >= count)
        return;
    int p[2];
    std::memcpy(p, block->data + qint64(index) * kPointSize, sizeof p);
    x = p[0];
    y = p[1];
}

void LxCVSequence::putPoint(int index, int x, int y) {
    if (!block || elementSize != kPointSize || index < 0 || index >= count)
        return;
    const int p[2] = {x, y};
    std::memcpy(block->data + qint64(index) * kPointSize, p, sizeof p);
}

int LxCVSequence::pointCount() const { return block && elementSize == kPointSize ? count : 0; }

// Each calculation sees no points when there are none to see, and OpenCV's exceptions end
// in that result too: nothing leaves the library by throwing.

QRect LxCVSequence::calculateBoundingRect() {
    CvRect r = {0, 0, 0, 0};
    // Zero points leaves the rectangle 0,0,0,0, whose right() is -1.
    if (pointCount() > 0) {
        try {
            Polygon polygon;
            r = cvBoundingRect(polygon.wrap(block->data, count), 0);
        } catch (...) {
            r = CvRect{0, 0, 0, 0};
        }
    }
    boundingRect = QRect(r.x, r.y, r.width, r.height);
    return boundingRect;
}

QPoint LxCVSequence::calculateCoG() {
    if (pointCount() == 0)
        return QPoint(0, 0);
    try {
        Polygon polygon;
        CvMoments moments;
        cvMoments(polygon.wrap(block->data, count), &moments, 0);
        // A polygon with no enclosed area, such as collinear points, has zero m00, and dividing by
        // it is avoided by returning the origin.
        if (moments.m00 == 0.0)
            return QPoint(0, 0);
        return QPoint(lx_op::truncToInt(moments.m10 / moments.m00), lx_op::truncToInt(moments.m01 / moments.m00));
    } catch (...) {
        return QPoint(0, 0);
    }
}

double LxCVSequence::calculateArea() {
    double a = 0.0;
    if (pointCount() > 0) {
        try {
            Polygon polygon;
            a = cvContourArea(polygon.wrap(block->data, count), CV_WHOLE_SEQ, 0);
        } catch (...) {
            a = 0.0;
        }
    }
    // The magnitude is stored, so the winding direction of the points does not change the area.
    area = a < 0 ? -a : a;
    return area;
}

double LxCVSequence::calculatePerimeter(bool closed) {
    double length = 0.0;
    if (pointCount() > 0) {
        try {
            Polygon polygon;
            // With closed the segment from the last point back to the first is included.
            length = cvArcLength(polygon.wrap(block->data, count), CV_WHOLE_SEQ, closed ? 1 : 0);
        } catch (...) {
            length = 0.0;
        }
    }
    perimeter = length < 0 ? -length : length;
    return perimeter;
}

void LxCVSequence::calculateBoundingEllipse() {
    const int n = pointCount();
    if (n > 5) {
        try {
            // cvFitEllipse2 receives the points as one row of float pairs.
            std::vector<float> xy(size_t(n) * 2);
            for (int i = 0; i < n; ++i) {
                int x = 0, y = 0;
                getPoint(i, x, y);
                xy[size_t(i) * 2] = float(x);
                xy[size_t(i) * 2 + 1] = float(y);
            }
            CvMat points = cvMat(1, n, CV_32FC2, xy.data());
            setBoundingEllipse(cvFitEllipse2(&points));
            return;
        } catch (...) {
            // Falls back to the rectangle, as for too few points.
        }
    }
    const QRect& r = boundingRect;
    // The 64-bit sums avoid overflow at the int limits. For left 2 and right 9 the centre x is 5
    // and the width 9 - 2 + 1 = 8; for the empty rectangle (right -1) both give 0.
    ellipseCentre = QPoint(lx_op::truncToInt((qint64(r.left()) + r.right()) / 2), lx_op::truncToInt((qint64(r.top()) + r.bottom()) / 2));
    ellipseSize = QSize(lx_op::truncToInt(qint64(r.right()) - r.left() + 1), lx_op::truncToInt(qint64(r.bottom()) - r.top() + 1));
    ellipseAngle = 0.0;
}

void LxCVSequence::setBoundingEllipse(CvBox2D box) {
    ellipseCentre = QPoint(lx_op::truncToInt(box.center.x), lx_op::truncToInt(box.center.y));
    ellipseSize = QSize(lx_op::truncToInt(box.size.width), lx_op::truncToInt(box.size.height));
    // The angle is kept as OpenCV reports it, in degrees.
    ellipseAngle = double(box.angle);
}

QPolygon LxCVSequence::getPointArray(bool withOffset) {
    // Each element must hold its two integers, or the last one would be read past the block.
    if (!block || elementSize < kPointSize || count <= 0)
        return QPolygon();
    QPolygon polygon(count);
    const int dx = withOffset ? offsetX : 0;
    const int dy = withOffset ? offsetY : 0;
    for (int i = 0; i < count; ++i) {
        int p[2];
        std::memcpy(p, block->data + qint64(i) * elementSize, sizeof p);
        // Unsigned addition makes an offset that passes the int range wrap around instead of
        // overflowing a signed int; only the first two integers of a larger element are read.
        polygon.setPoint(i, int(unsigned(p[0]) + unsigned(dx)), int(unsigned(p[1]) + unsigned(dy)));
    }
    return polygon;
}
