#ifndef IMAGEPROCESSOR_LXCVSEQUENCE_H
#define IMAGEPROCESSOR_LXCVSEQUENCE_H

#include "ImageProcessor/export.h"

#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>

#include <opencv2/core/types_c.h>

// One outline: integer points in a point block that copies share, the offset that places
// them in their source image, and the geometry derived from them. The reference count is
// a plain integer: sequences sharing a block are used by one thread at a time.
class LX_IMAGEPROCESSOR_EXPORT LxCVSequence {
public:
    struct PointBlock {
        unsigned char* data;
        int refCount;
    };

    // A point's image position is (x + offsetX, y + offsetY).
    int offsetX;
    int offsetY;
    // In point coordinates, inclusive right and bottom edges.
    QRect boundingRect;
    QPoint cog;
    double area;
    double perimeter;
    QPoint ellipseCentre;
    QSize ellipseSize;
    double ellipseAngle; // degrees
    PointBlock* block;
    int count;
    int elementSize; // 8 for points: x, then y, as 32-bit integers
    bool empty;      // true exactly while no block is held

    LxCVSequence();
    // count x elementSize uninitialised bytes. A negative count or element size, 2^31 bytes or
    // more, or a block the allocator cannot give leave the sequence as the default constructor
    // makes it.
    LxCVSequence(int count, int elementSize);
    LxCVSequence(const LxCVSequence& other);
    LxCVSequence& operator=(const LxCVSequence& other);
    ~LxCVSequence();

    // Releases the block; count and the derived fields keep their values.
    void clear();
    // Gives this sequence a private copy of a shared block.
    void detach();

    unsigned char* getData();
    // Null outside 0 <= index < count or without a block.
    unsigned char* getElement(int index);
    // x and y are left alone unless a point is there.
    void getPoint(int index, int& x, int& y) const;
    // Writes into the shared block: detach first for private points.
    void putPoint(int index, int x, int y);

    // The geometry of the points (none without a block or for elements other than points).
    QRect calculateBoundingRect();
    QPoint calculateCoG(); // cog is not changed
    double calculateArea();
    double calculatePerimeter(bool closed);
    // Fitted to more than 5 points; otherwise taken from boundingRect as it stands.
    void calculateBoundingEllipse();
    void setBoundingEllipse(CvBox2D box);

    // Empty when there are no whole points to read.
    QPolygon getPointArray(bool withOffset);

private:
    // Points the geometry may be computed from: a block of count elements of 8 bytes.
    int pointCount() const;
};

#endif
