// Contours and regions of the facade: outlines of binary images, the best match to a
// reference outline, and the outline of a flood-filled region, on OpenCV's contour functions.
//
// OpenCV reports its failures by throwing cv::Exception; every call into it sits in a try
// block whose catch records code 9, so nothing leaves the library by throwing.
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/operation.h"
#include "ImageProcessor/primitives.h"

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace lx_op;

namespace {

constexpr int kPointSize = int(sizeof(CvPoint));

// The storage behind the contours cvFindContours returns, released on every path.
class Storage {
public:
    Storage() : storage_(cvCreateMemStorage(0)) {}
    ~Storage() { cvReleaseMemStorage(&storage_); }
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    CvMemStorage* get() const { return storage_; }

private:
    CvMemStorage* storage_;
};

// Points of a sequence seen as an OpenCV polygon without copying them.
struct Polygon {
    CvSeq header;
    CvSeqBlock block;

    CvSeq* wrap(LxCVSequence& s) {
        return cvMakeSeqHeaderForArray(CV_SEQ_POLYGON, int(sizeof(CvSeq)), kPointSize, s.getData(), s.count, &header,
                                       &block);
    }
};

bool holdsPoints(const LxCVSequence& s) { return s.block && s.elementSize == kPointSize && s.count > 0; }

// May throw; callers turn that into their own failure.
CvBox2D fitBox(CvSeq* contour) {
    const int n = contour->total;
    if (n > 5) {
        std::vector<CvPoint> points(size_t(n), CvPoint{0, 0});
        cvCvtSeqToArray(contour, points.data(), CV_WHOLE_SEQ);
        std::vector<float> xy(size_t(n) * 2);
        for (int i = 0; i < n; ++i) {
            xy[size_t(i) * 2] = float(points[size_t(i)].x);
            xy[size_t(i) * 2 + 1] = float(points[size_t(i)].y);
        }
        CvMat matrix = cvMat(1, n, CV_32FC2, xy.data());
        return cvFitEllipse2(&matrix);
    }
    const CvRect r = cvBoundingRect(contour, 1);
    CvBox2D box;
    box.center = CvPoint2D32f{float(r.x + (r.width - 1) / 2), float(r.y + (r.height - 1) / 2)};
    box.size = CvSize2D32f{float(r.width), float(r.height)};
    box.angle = 0.0f;
    return box;
}

// minSize and maxSize below 0 are no limit.
bool withinSize(double width, double height, int minSize, int maxSize) {
    if (minSize >= 0 && !(width >= minSize && height >= minSize))
        return false;
    if (maxSize >= 0 && !(width <= maxSize && height <= maxSize))
        return false;
    return true;
}

// The sequence of an outline: its points, their rectangle, centre of gravity, area and ellipse.
// Empty when its block cannot be allocated.
LxCVSequence outlineOf(CvSeq* contour, double area, const CvRect& r, const CvBox2D& box, int offsetX, int offsetY) {
    LxCVSequence s(contour->total, kPointSize);
    if (s.empty)
        return s;
    s.offsetX = offsetX;
    s.offsetY = offsetY;
    s.boundingRect = QRect(r.x, r.y, r.width, r.height);
    cvCvtSeqToArray(contour, s.getData(), CV_WHOLE_SEQ);
    // The moments of these points, truncated as the sequence's own rule has it.
    s.cog = s.calculateCoG();
    s.area = std::fabs(area);
    s.setBoundingEllipse(box);
    return s;
}

// An empty or negative region goes to the copy primitive, which refuses it by its size:
// the same report as copying such a region into the temporary.
int refuseEmptyRegion(LxImageProcessor* self, LxImage* image) {
    self->createError(ippiCopy_8u_C1R(image->data, image->step, image->data, image->step, roiSize(image)),
                      QStringLiteral("copy"), 0);
    return self->getCode();
}

// The image's ROI copied into temp, a temporary of its size that OpenCV may change.
bool roiCopy(LxImageProcessor* self, LxImage* image, LxImage& temp) {
    if (!temp.data) {
        self->createError(0, QStringLiteral("copy"), LxImageProcessor::NULL_IMAGE_POINTER);
        return false;
    }
    return !self->isError(self->copy(image, &temp));
}

} // namespace

CvBox2D LxImageProcessor::calcBoundingEllipse(CvSeq* contour) {
    CvBox2D zero = {CvPoint2D32f{0, 0}, CvSize2D32f{0, 0}, 0};
    // A caller's sequence of other elements would be read as points past its elements' ends.
    if (!contour || contour->elem_size != kPointSize)
        return zero;
    try {
        return fitBox(contour);
    } catch (...) {
        return zero;
    }
}

int LxImageProcessor::findContourSeq(QLinkedList<LxCVSequence>& list, LxImage* image, int minSize, int maxSize,
                                     bool keepBorderContours, bool listAll) {
    Operation op(this, QStringLiteral("findContourSeq"));
    if (!op.required(image))
        return op.code();
    if (image->channels != 1)
        return op.fail(WRONG_CHANNEL);
    if (emptySize(roiSize(image)))
        return refuseEmptyRegion(this, image);
    if (!coversRoi(image))
        return op.fail(WRONG_IMAGE_SIZE);
    LxImage temp(image->roi.width, image->roi.height, 1);
    if (!roiCopy(this, image, temp))
        return op.code();
    const int roiWidth = image->roi.width;
    const int roiHeight = image->roi.height;
    // Appended only when every outline was read, so a failure leaves the list as it was.
    QLinkedList<LxCVSequence> found;
    bool failed = false;
    try {
        Storage storage;
        IplImage header = temp.IplHeader();
        CvSeq* first = nullptr;
        cvSetErrStatus(CV_StsOk);
        cvFindContours(&header, storage.get(), &first, int(sizeof(CvContour)),
                       listAll ? CV_RETR_LIST : CV_RETR_EXTERNAL,
                       listAll ? CV_CHAIN_APPROX_SIMPLE : CV_CHAIN_APPROX_TC89_KCOS, cvPoint(0, 0));
        failed = cvGetErrStatus() != 0;
        for (CvSeq* contour = failed ? nullptr : first; contour; contour = contour->h_next) {
            const double area = cvContourArea(contour, CV_WHOLE_SEQ, 0);
            if (contour->total < 3 || area == 0.0)
                continue;
            const CvRect r = cvBoundingRect(contour, 1);
            const CvBox2D box = fitBox(contour);
            if (!withinSize(box.size.width, box.size.height, minSize, maxSize))
                continue;
            if (!keepBorderContours
                && (r.x < 2 || r.y < 2 || qint64(r.x) + r.width + 1 >= roiWidth
                    || qint64(r.y) + r.height + 1 >= roiHeight))
                continue;
            found.append(outlineOf(contour, area, r, box, image->roi.x, image->roi.y));
            if (found.last().empty)
                return op.fail(NULL_IMAGE_POINTER);
        }
    } catch (...) {
        failed = true;
    }
    if (failed)
        return op.failAs(QStringLiteral("findContourSeq()"), CV_ERROR);
    list += found;
    return op.code();
}

int LxImageProcessor::findContour(LxImage* image, LxCVSequence* reference, MatchMethod, int minSize, int maxSize,
                                  LxCVSequence& result, float& similarity) {
    Operation op(this, QStringLiteral("findContour"));
    if (!op.required(image))
        return op.code();
    if (image->channels != 1)
        return op.fail(WRONG_CHANNEL);
    if (!reference)
        return op.fail(NULL_IMAGE_POINTER);
    QLinkedList<LxCVSequence> candidates;
    if (isError(findContourSeq(candidates, image, minSize, maxSize, false, false))) {
        // The record keeps the search's own failure; the caller learns of it as a general error.
        const LxAppError own = getErrorObj();
        const LxAppError general(CategoryError, MODULE_ID, IMPROC_ERROR, &own, QStringLiteral("findContour()"),
                                 MODULE_NAME, errorText(IMPROC_ERROR));
        return general.getCode();
    }
    if (candidates.isEmpty())
        return op.code();
    if (!holdsPoints(*reference))
        return op.failAs(QStringLiteral("findContour()"), IMPROC_ERROR);
    const double refArea = reference->area;
    LxCVSequence* areaWinner = nullptr;
    LxCVSequence* shapeWinner = nullptr;
    double bestDifference = 1e6;
    double bestShape = 10.0;
    try {
        Polygon refPolygon;
        CvSeq* refSeq = refPolygon.wrap(*reference);
        for (LxCVSequence& candidate : candidates) {
            const double difference = std::fabs(refArea - candidate.area);
            if (difference < bestDifference) {
                bestDifference = difference;
                areaWinner = &candidate;
            }
            Polygon polygon;
            const double shape = cvMatchShapes(refSeq, polygon.wrap(candidate), CV_CONTOURS_MATCH_I3, 0);
            if (shape < bestShape) {
                bestShape = shape;
                shapeWinner = &candidate;
            }
        }
    } catch (...) {
        return op.failAs(QStringLiteral("findContour()"), CV_ERROR);
    }
    const LxCVSequence* chosen = nullptr;
    double chosenSimilarity = 0.1;
    if (shapeWinner && shapeWinner == areaWinner) {
        chosen = shapeWinner;
        chosenSimilarity = bestShape;
    } else if (shapeWinner && refArea > 0 && shapeWinner->area / refArea > 0.25 && shapeWinner->area / refArea < 4.0) {
        chosen = shapeWinner;
        chosenSimilarity = bestShape;
    } else {
        chosen = areaWinner;
    }
    // No area winner to fall back to: nothing is chosen, and the caller is told so.
    if (!chosen)
        return op.failAs(QStringLiteral("findContour()"), IMPROC_ERROR);
    result = *chosen;
    similarity = float(chosenSimilarity > 1.0 ? chosenSimilarity / 10 : chosenSimilarity);
    return op.code();
}

namespace {

// The largest max - min of the image's channels (the first of equals); -1 when every
// channel is flat.
int mostContrastedChannel(const LxImage& image) {
    int best = -1;
    int bestRange = 0;
    for (int c = 0; c < image.channels; ++c) {
        int low = 255, high = 0;
        for (int y = 0; y < image.height; ++y) {
            const uchar* row = image.data + qint64(y) * image.step;
            for (int x = 0; x < image.width; ++x) {
                low = std::min<int>(low, row[x * image.channels + c]);
                high = std::max<int>(high, row[x * image.channels + c]);
            }
        }
        if (high - low > bestRange) {
            bestRange = high - low;
            best = c;
        }
    }
    return best;
}

} // namespace

int LxImageProcessor::findFloodFillSeq(LxCVSequence& result, LxImage* image, QPoint seed, int minSize, int maxSize,
                                       int* lowDiff, int* highDiff, bool byEllipse) {
    const QString name = QStringLiteral("findFloodFillSeq");
    Operation op(this, name, name);
    if (!op.required(image))
        return op.code();
    // OpenCV's flood fill takes one or three channels.
    if (image->channels != 1 && image->channels != 3)
        return op.fail(WRONG_CHANNEL);
    if (emptySize(roiSize(image)))
        return refuseEmptyRegion(this, image);
    if (!coversRoi(image))
        return op.fail(WRONG_IMAGE_SIZE);
    const int channels = image->channels;
    const qint64 seedX = qint64(seed.x()) - image->roi.x;
    const qint64 seedY = qint64(seed.y()) - image->roi.y;
    // A seed off the region is OpenCV's failure to report, found before its pixel is read.
    if (seedX < 0 || seedY < 0 || seedX >= image->roi.width || seedY >= image->roi.height)
        return op.fail(CV_ERROR);
    const QPoint at{int(seedX), int(seedY)};
    LxImage temp(image->roi.width, image->roi.height, channels);
    if (!roiCopy(this, image, temp))
        return op.code();
    const uchar* p = pixelAt(&temp, at.x(), at.y());
    double newValue[3], low[3], high[3];
    uchar lower[3], upper[3];
    for (int c = 0; c < 3; ++c) {
        // One channel: its value (and its one difference) for all three components.
        const int k = channels == 1 ? 0 : c;
        newValue[c] = p[k];
        low[c] = lowDiff ? lowDiff[k] : 4;
        high[c] = highDiff ? highDiff[k] : 4;
        lower[c] = p[k] == 0 || p[k] == 255 ? p[k] : uchar(p[k] - 1);
        upper[c] = p[k] == 0 || p[k] == 255 ? p[k] : uchar(p[k] + 1);
    }
    CvConnectedComp component;
    try {
        IplImage header = temp.IplHeader();
        cvSetErrStatus(CV_StsOk);
        cvFloodFill(&header, cvPoint(at.x(), at.y()), cvScalar(newValue[0], newValue[1], newValue[2]),
                    cvScalar(low[0], low[1], low[2]), cvScalar(high[0], high[1], high[2]), &component,
                    4 | CV_FLOODFILL_FIXED_RANGE, nullptr);
        if (cvGetErrStatus() != 0)
            return op.fail(CV_ERROR);
    } catch (...) {
        return op.fail(CV_ERROR);
    }
    if (isError(treshold(&temp, lower, upper, nullptr)))
        return getCode();
    const int channel = mostContrastedChannel(temp);
    if (channel < 0)
        return op.code();
    const CvRect box = component.rect;
    // Read while the temporary holds it: whether the region came out as 0 or as 255.
    const bool regionIsZero = pixelAt(&temp, at.x(), at.y())[channel] == 0;
    LxImage region(box.width, box.height, 1);
    if (!region.data)
        return op.fail(NULL_IMAGE_POINTER);
    temp.roi = LxImage::Roi{box.x, box.y, box.width, box.height};
    if (isError(copyChannel(&temp, channel, &region, 0)))
        return getCode();
    if (regionIsZero && isError(invert(&region, nullptr)))
        return getCode();
    // Contour search clears the image's outer ring: with a one-pixel margin around the box the
    // region keeps its own outer ring, and regions two pixels wide keep their area.
    LxImage mask(box.width + 2, box.height + 2, 1);
    if (!mask.data)
        return op.fail(NULL_IMAGE_POINTER);
    mask.fillColor(0, 0, 0, false);
    copyRows(pixelAt(&mask, 1, 1), mask.step, region.data, region.step, box.width, box.height);
    try {
        Storage storage;
        IplImage header = mask.IplHeader();
        CvSeq* first = nullptr;
        cvSetErrStatus(CV_StsOk);
        cvFindContours(&header, storage.get(), &first, int(sizeof(CvContour)), CV_RETR_EXTERNAL,
                       CV_CHAIN_APPROX_TC89_KCOS, cvPoint(-1, -1));
        if (cvGetErrStatus() != 0)
            return op.fail(CV_ERROR);
        CvSeq* largest = first;
        double largestArea = first ? std::fabs(cvContourArea(first, CV_WHOLE_SEQ, 0)) : 0.0;
        for (CvSeq* contour = first ? first->h_next : nullptr; contour; contour = contour->h_next) {
            const double area = std::fabs(cvContourArea(contour, CV_WHOLE_SEQ, 0));
            if (area > largestArea) {
                largestArea = area;
                largest = contour;
            }
        }
        if (!largest || largestArea == 0.0 || largest->total < 3)
            return op.code();
        const CvBox2D ellipse = fitBox(largest);
        const CvRect r = cvBoundingRect(largest, 1);
        const bool fits = byEllipse ? withinSize(ellipse.size.width, ellipse.size.height, minSize, maxSize)
                                    : withinSize(r.width, r.height, minSize, maxSize);
        if (!fits)
            return op.code();
        LxCVSequence outline = outlineOf(largest, largestArea, r, ellipse, image->roi.x + box.x, image->roi.y + box.y);
        if (outline.empty)
            return op.fail(NULL_IMAGE_POINTER);
        result = outline;
    } catch (...) {
        return op.fail(CV_ERROR);
    }
    return op.code();
}
