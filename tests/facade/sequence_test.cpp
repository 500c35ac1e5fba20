// The outline type: its shared point block, the accessors' bounds and the geometry.
#include "ImageProcessor/LxCVSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Plain coordinate pair for building test outlines; sequenceOf stores each one as two ints.
struct Pt {
    int x, y;
};

// Builds a sequence with one 8-byte element per point, which is two ints. Vector index i becomes
// element i, and the block starts with a single holder.
LxCVSequence sequenceOf(const std::vector<Pt>& points) {
    LxCVSequence s(int(points.size()), 8);
    for (size_t i = 0; i < points.size(); ++i)
        s.putPoint(int(i), points[i].x, points[i].y);
    return s;
}

// The corners of the square of side 10 at (0, 0), in both orientations.
const std::vector<Pt> kClockwise = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::vector<Pt> kCounterClockwise = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};

} // namespace

TEST(LxCVSequence, ConstructorsGiveTheInitialState) {
    // A default sequence owns no block. Its bounding rectangle is Qt's null rectangle, with
    // corners (0, 0) and (-1, -1), so its width and height are 0.
    const LxCVSequence plain;
    EXPECT_TRUE(plain.empty);
    EXPECT_EQ(plain.block, nullptr);
    EXPECT_EQ(plain.count, 0);
    EXPECT_EQ(plain.elementSize, 0);
    EXPECT_TRUE(plain.boundingRect.isNull());
    EXPECT_EQ(plain.boundingRect, QRect(QPoint(0, 0), QPoint(-1, -1)));
    EXPECT_EQ(plain.ellipseSize, QSize(-1, -1));
    EXPECT_EQ(plain.cog, QPoint(0, 0));
    EXPECT_EQ(plain.area, 0.0);

    // A sized sequence allocates one block with one holder, and getData points straight at that
    // block's data.
    LxCVSequence sized(3, 8);
    EXPECT_FALSE(sized.empty);
    ASSERT_NE(sized.block, nullptr);
    EXPECT_EQ(sized.block->refCount, 1);
    EXPECT_EQ(sized.count, 3);
    EXPECT_EQ(sized.elementSize, 8);
    EXPECT_EQ(sized.getData(), sized.block->data);

    // No points is still a block: the sequence is not empty.
    LxCVSequence none(0, 8);
    EXPECT_FALSE(none.empty);
    EXPECT_NE(none.block, nullptr);
}

TEST(LxCVSequence, NegativeOrUnallocatableSizesGiveAnEmptySequence) {
    // Each pair is either negative or has a byte product no allocation can meet, such as INT_MAX x
    // INT_MAX. Every case must fall back to the default empty state rather than keep a partial
    // block.
    const struct {
        int count, elementSize;
    } cases[] = {{-1, 8}, {4, -8}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.elementSize));
        LxCVSequence s(c.count, c.elementSize);
        EXPECT_TRUE(s.empty);
        EXPECT_EQ(s.block, nullptr);
        EXPECT_EQ(s.count, 0);
        // With no block there is nothing to index, so element access gives null and the point
        // array is empty.
        EXPECT_EQ(s.getElement(0), nullptr);
        EXPECT_TRUE(s.getPointArray(false).isEmpty());
    }
}

TEST(LxCVSequence, CopiesShareTheBlockUntilDetached) {
    LxCVSequence original = sequenceOf({{1, 2}, {3, 4}});
    original.offsetX = 7;
    original.area = 12.5;

    // Copy construction shares the block and raises its holder count from 1 to 2. All other fields
    // are copied, including the offset and the area.
    LxCVSequence copy(original);
    EXPECT_EQ(copy.block, original.block);
    EXPECT_EQ(original.block->refCount, 2);
    EXPECT_EQ(copy.offsetX, 7);
    EXPECT_EQ(copy.area, 12.5);
    copy.putPoint(0, 100, 200);
    int x = 0, y = 0;
    original.getPoint(0, x, y);
    EXPECT_EQ(x, 100) << "a write through a copy reaches the shared block";
    EXPECT_EQ(y, 200);

    // detach copies only when the block has more than one holder. Here a count of 2 becomes two
    // blocks with one holder each, and the copy keeps the points it held at that moment: (100,
    // 200) and (3, 4).
    copy.detach();
    EXPECT_NE(copy.block, original.block);
    EXPECT_EQ(original.block->refCount, 1);
    EXPECT_EQ(copy.block->refCount, 1);
    copy.putPoint(1, -5, -6);
    original.getPoint(1, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    copy.getPoint(0, x, y);
    EXPECT_EQ(x, 100) << "the detached copy keeps the points it had";

    LxCVSequence::PointBlock* own = original.block;
    original.detach();
    EXPECT_EQ(original.block, own) << "the only holder keeps its block";

    // A cleared sequence has no block, so detach has nothing to copy and the block stays null.
    LxCVSequence cleared(original);
    cleared.clear();
    cleared.detach();
    EXPECT_EQ(cleared.block, nullptr);
}

TEST(LxCVSequence, AssignmentReleasesItsBlockAndSharesTheOther) {
    LxCVSequence a = sequenceOf({{1, 1}});
    LxCVSequence b = sequenceOf({{2, 2}, {3, 3}});
    LxCVSequence keepsA(a);
    ASSERT_EQ(a.block->refCount, 2);

    // a's rectangle now differs from b's null one, so the check after assignment shows that this
    // field was overwritten too.
    a.boundingRect = QRect(1, 1, 5, 5);
    b.offsetY = -4;
    // Assignment drops a's hold on its old block, taking that count from 2 to 1 and leaving it to
    // keepsA. It then takes a hold on b's block, whose count goes from 1 to 2.
    a = b;
    EXPECT_EQ(keepsA.block->refCount, 1) << "a let go of its old block";
    EXPECT_EQ(a.block, b.block);
    EXPECT_EQ(b.block->refCount, 2);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.offsetY, -4);
    EXPECT_TRUE(a.boundingRect.isNull()) << "every field is taken from the other";

    const auto* sharedBlock = a.block;
    a = *&a;
    EXPECT_EQ(a.block, sharedBlock);
    EXPECT_EQ(sharedBlock->refCount, 2) << "self-assignment changes nothing";

    // Assigning a default sequence empties a and returns b's holder count to 1.
    a = LxCVSequence();
    EXPECT_TRUE(a.empty);
    EXPECT_EQ(a.block, nullptr);
    EXPECT_EQ(b.block->refCount, 1);

    // Two holders of one block assigned to each other keep it alive.
    LxCVSequence c(b);
    // c already shares b's block, so the assignment gives up and takes back the same block. The
    // count must end at 2, not at 1 or 3.
    c = b;
    EXPECT_EQ(b.block->refCount, 2);
}

TEST(LxCVSequence, ClearReleasesOnlyItsOwnHold) {
    LxCVSequence original = sequenceOf({{4, 5}, {6, 7}});
    original.area = 3.0;
    {
        // The copy lives only in this scope. Its clears and its destruction all run while original
        // still holds the block.
        LxCVSequence copy(original);
        copy.clear();
        EXPECT_TRUE(copy.empty);
        EXPECT_EQ(copy.block, nullptr);
        EXPECT_EQ(copy.count, 2) << "count and derived fields stay";
        EXPECT_EQ(copy.area, 3.0);
        EXPECT_EQ(original.block->refCount, 1);
        // A second clear on a sequence without a block must not release anything again, so
        // original's count stays 1.
        copy.clear();
    }
    int x = 0, y = 0;
    original.getPoint(1, x, y);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 7);
    original.clear(); // the last holder frees the block (the sanitizer build sees a leak or double free)
    EXPECT_EQ(original.block, nullptr);
}

// After clear the count still says there are points, but no block holds them.
TEST(LxCVSequence, AClearedSequenceReachesNoBlock) {
    // Seven points, so count still says 7 after clear even though the block is gone. Every
    // accessor below must check the block, not count.
    LxCVSequence s = sequenceOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 15}, {-5, 5}, {2, 2}});
    s.clear();
    ASSERT_EQ(s.count, 7);

    // The write is dropped, and the read leaves x and y at their -3 sentinels.
    s.putPoint(0, 1, 1);
    int x = -3, y = -3;
    s.getPoint(0, x, y);
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, -3);
    EXPECT_EQ(s.getElement(0), nullptr);
    EXPECT_EQ(s.getData(), nullptr);
    EXPECT_TRUE(s.getPointArray(true).isEmpty());
    EXPECT_TRUE(s.calculateBoundingRect().isNull());
    EXPECT_EQ(s.calculateCoG(), QPoint(0, 0));
    EXPECT_EQ(s.calculateArea(), 0.0);
    EXPECT_EQ(s.calculatePerimeter(true), 0.0);
    // With no block the ellipse size becomes 0 x 0, unlike the -1 x -1 of a default sequence.
    s.calculateBoundingEllipse();
    EXPECT_EQ(s.ellipseSize, QSize(0, 0));
}

TEST(LxCVSequence, AccessorsStayWithinTheBlock) {
    LxCVSequence s = sequenceOf({{1, 2}, {3, 4}, {5, 6}});
    // These indexes lie just before the three elements, just past them, and at both int extremes.
    // Each read must leave x and y untouched and return a null element, and each write must be
    // dropped; the unchanged polygon below confirms the writes had no effect.
    for (int index : {-1, 3, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        int x = 77, y = 88;
        s.getPoint(index, x, y);
        EXPECT_EQ(x, 77);
        EXPECT_EQ(y, 88);
        EXPECT_EQ(s.getElement(index), nullptr);
        s.putPoint(index, 9, 9);
    }
    // Element i starts at byte i * elementSize, so element 2 is at 2 * 8 = 16.
    EXPECT_EQ(s.getElement(2), s.getData() + 16);
    EXPECT_EQ(s.getPointArray(false), QPolygon({QPoint(1, 2), QPoint(3, 4), QPoint(5, 6)}));

    // Elements that are not points: no point access, though elements are still addressed.
    LxCVSequence wide(2, 12);
    EXPECT_EQ(wide.getElement(1), wide.getData() + 12);
    wide.putPoint(0, 1, 1);
    int x = 5, y = 5;
    wide.getPoint(0, x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
}

TEST(LxCVSequence, PointArrayReadsTwoIntegersPerElementAndAddsTheOffset) {
    LxCVSequence s = sequenceOf({{1, 2}});
    // The offset is added only when getPointArray is asked to add it: (1, 2) becomes (11, 22).
    s.offsetX = 10;
    s.offsetY = 20;
    EXPECT_EQ(s.getPointArray(true), QPolygon({QPoint(11, 22)}));
    EXPECT_EQ(s.getPointArray(false), QPolygon({QPoint(1, 2)}));

    // Elements larger than a point: the first two integers of each.
    LxCVSequence wide(2, 12);
    // Each 12-byte element holds three ints. The third int, 99, is skipped.
    const int values[6] = {1, 2, 99, 3, 4, 99};
    std::memcpy(wide.getData(), values, sizeof values);
    EXPECT_EQ(wide.getPointArray(false), QPolygon({QPoint(1, 2), QPoint(3, 4)}));

    // Smaller elements cannot hold a point: the last one would be read past the block.
    LxCVSequence narrow(3, 4);
    // Three 4-byte elements make 12 bytes. Element 2 starts at byte 8, and a point would need
    // bytes up to 16, so the whole array is refused rather than read in part.
    EXPECT_TRUE(narrow.getPointArray(false).isEmpty());
}

TEST(LxCVSequence, AreaPerimeterAndRectangleOfASquare) {
    // Both windings must give area 100, so the area comes out without a sign.
    for (const auto* corners : {&kClockwise, &kCounterClockwise}) {
        LxCVSequence s = sequenceOf(*corners);
        EXPECT_EQ(s.calculateArea(), 100.0);
        EXPECT_EQ(s.area, 100.0);
        // The closed perimeter adds the edge from the last corner back to the first, 4 x 10 = 40.
        // The open one stops after three edges, 30, and the last call's value is the one left
        // stored.
        EXPECT_EQ(s.calculatePerimeter(true), 40.0);
        EXPECT_EQ(s.calculatePerimeter(false), 30.0);
        EXPECT_EQ(s.perimeter, 30.0);
        // A QRect built from two corners includes both, so (0, 0) to (10, 10) is 11 pixels wide
        // and 11 high.
        EXPECT_EQ(s.calculateBoundingRect(), QRect(QPoint(0, 0), QPoint(10, 10)));
        EXPECT_EQ(s.boundingRect, QRect(QPoint(0, 0), QPoint(10, 10)));
        EXPECT_EQ(s.calculateCoG(), QPoint(5, 5));
        EXPECT_EQ(s.cog, QPoint(0, 0)) << "the centre of gravity is returned, not stored";
    }
    // Truncated toward zero: the triangle's centre (-2/3, -2/3) becomes (0, 0), not (-1, -1);
    // the shifted one's (7/3, 4/3) becomes (2, 1).
    EXPECT_EQ(sequenceOf({{0, 0}, {-2, 0}, {0, -2}}).calculateCoG(), QPoint(0, 0));
    EXPECT_EQ(sequenceOf({{1, 1}, {4, 1}, {2, 2}}).calculateCoG(), QPoint(2, 1));
}

TEST(LxCVSequence, DegenerateOutlines) {
    // Collinear points enclose no area, so the centre of gravity has nothing to divide by and
    // falls back to (0, 0).
    LxCVSequence line = sequenceOf({{0, 0}, {5, 5}, {10, 10}});
    EXPECT_EQ(line.calculateCoG(), QPoint(0, 0)) << "m00 is 0 on a line";
    EXPECT_EQ(line.calculateArea(), 0.0);

    LxCVSequence single = sequenceOf({{3, 4}});
    // A lone point is a 1 x 1 rectangle at its own position. Closing an outline of one point adds
    // no edge length.
    EXPECT_EQ(single.calculateBoundingRect(), QRect(3, 4, 1, 1));
    EXPECT_EQ(single.calculatePerimeter(true), 0.0);

    LxCVSequence none(0, 8);
    EXPECT_TRUE(none.calculateBoundingRect().isNull());
    EXPECT_EQ(none.calculateArea(), 0.0);
}

TEST(LxCVSequence, EllipseOfFewPointsComesFromTheRectangle) {
    LxCVSequence s = sequenceOf({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    s.boundingRect = QRect(QPoint(2, 4), QPoint(11, 9)); // as stored, not as the points say
    s.ellipseAngle = 33.0;
    // With four points the ellipse comes from the stored rectangle. The centre is ((2 + 11) / 2,
    // (4 + 9) / 2) = (6, 6) in integer division, the size is the inclusive 10 x 6, and the angle
    // is reset to 0.
    s.calculateBoundingEllipse();
    EXPECT_EQ(s.ellipseCentre, QPoint(6, 6));
    EXPECT_EQ(s.ellipseSize, QSize(10, 6));
    EXPECT_EQ(s.ellipseAngle, 0.0);

    // Five points also take the rectangle path. boundingRect was never calculated here, so the
    // null rectangle is used as it stands.
    LxCVSequence fresh = sequenceOf({{0, 0}, {9, 0}, {9, 9}, {0, 9}, {4, 12}});
    fresh.calculateBoundingEllipse();
    EXPECT_EQ(fresh.ellipseCentre, QPoint(0, 0)) << "the null rectangle: (0 + -1) / 2 truncates to 0";
    EXPECT_EQ(fresh.ellipseSize, QSize(0, 0));
}

TEST(LxCVSequence, EllipseOfSixOrMorePointsIsFitted) {
    std::vector<Pt> circle;
    for (int i = 0; i < 16; ++i) {
        const double t = i * 2 * M_PI / 16;
        // Sixteen points on an ellipse centred at (50, 40) with half-axes 30 and 15, rounded to
        // pixels. The fitted full axes should therefore be near 60 and 30.
        circle.push_back({int(std::lround(50 + 30 * std::cos(t))), int(std::lround(40 + 15 * std::sin(t)))});
    }
    LxCVSequence s = sequenceOf(circle);
    s.calculateBoundingEllipse();
    EXPECT_NEAR(s.ellipseCentre.x(), 50, 1);
    EXPECT_NEAR(s.ellipseCentre.y(), 40, 1);
    // The axes in either order, by the angle OpenCV reports.
    const int longAxis = std::max(s.ellipseSize.width(), s.ellipseSize.height());
    const int shortAxis = std::min(s.ellipseSize.width(), s.ellipseSize.height());
    EXPECT_NEAR(longAxis, 60, 2);
    EXPECT_NEAR(shortAxis, 30, 2);
    // A wider-than-tall size goes with an angle near 0 modulo 180; otherwise the angle must be
    // near 90.
    EXPECT_NEAR(std::fmod(s.ellipseAngle, 180.0), s.ellipseSize.width() > s.ellipseSize.height() ? 0.0 : 90.0, 2.0);
}

TEST(LxCVSequence, SetBoundingEllipseTruncatesTowardZero) {
    LxCVSequence s;
    // Each float is truncated toward zero: 2.9 becomes 2, -2.9 becomes -2, 7.99 becomes 7, and 0.5
    // becomes 0. The angle is kept exactly.
    s.setBoundingEllipse(CvBox2D{CvPoint2D32f{2.9f, -2.9f}, CvSize2D32f{7.99f, 0.5f}, 12.5f});
    EXPECT_EQ(s.ellipseCentre, QPoint(2, -2));
    EXPECT_EQ(s.ellipseSize, QSize(7, 0));
    EXPECT_EQ(s.ellipseAngle, 12.5);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN becomes 0, and out-of-range values are clamped: 1e20 to INT_MAX and -1e20 to INT_MIN.
    s.setBoundingEllipse(CvBox2D{CvPoint2D32f{nan, 1e20f}, CvSize2D32f{-1e20f, 3.0f}, 0.0f});
    EXPECT_EQ(s.ellipseCentre, QPoint(0, INT_MAX)) << "values no int holds are clamped";
    EXPECT_EQ(s.ellipseSize, QSize(INT_MIN, 3));
}
