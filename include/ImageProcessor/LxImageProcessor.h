#ifndef IMAGEPROCESSOR_LXIMAGEPROCESSOR_H
#define IMAGEPROCESSOR_LXIMAGEPROCESSOR_H

#include "ImageProcessor/LxCVSequence.h"
#include "ImageProcessor/LxImage.h"
#include "ImageProcessor/MorphologyAdvState.h"
#include "ImageProcessor/export.h"
#include "ImageProcessor/ipp_types.h"
#include "SharedKit/LxAppError.h"

#include <opencv2/core/types_c.h>

#include <QLinkedList>
#include <QMutex>
#include <QPoint>
#include <QString>
#include <QtGlobal>

// The process-wide image-processing facade. It is its own error record: every
// operation resets it, records the first failure and returns the record's code.
//
// Concurrent operations (each on its own images) are safe. Each thread has its own view of
// the record: an operation returns its own code, and reset, the getters and getErrorObj
// called on the facade see the calling thread's last operation. Read through a plain
// LxAppError reference, the record is the last one any thread wrote.
class LX_IMAGEPROCESSOR_EXPORT LxImageProcessor : public LxAppError {
public:
    enum Direction { Vertical = 0, Horizontal = 1, Both = 2 };

    // Values pass unchanged to the primitive layer's alpha composition.
    enum AlphaCompType {
        AlphaOver = 0,
        AlphaIn = 1,
        AlphaOut = 2,
        AlphaATop = 3,
        AlphaXor = 4,
        AlphaPlus = 5,
        AlphaOverPremul = 6,
        AlphaInPremul = 7,
        AlphaOutPremul = 8,
        AlphaATopPremul = 9,
        AlphaXorPremul = 10,
        AlphaPlusPremul = 11
    };

    // Any value other than Fill and Fit scales as Stretch.
    enum ScaleType { Stretch = 0, Fill = 1, Fit = 2 };

    enum MatchMethod { SqrDistanceNorm = 0, CrossCorrNorm = 1, CrossCorrNormLevel = 2 };

    // Single bits: where the second image lies relative to the first.
    enum StitchSide { Bottom = 1, Top = 2, Right = 4, Left = 8 };

    // The library's own codes; those above IPP_WARNING count as errors.
    enum ErrorCode {
        IMPROC_OK = 0,
        IMPROC_ERROR = 1,
        IMPROC_WARNING = 2,
        IPP_WARNING = 3,
        IPP_ERROR = 4,
        WRONG_IMAGE_SIZE = 5,
        NULL_IMAGE = 6,
        NULL_IMAGE_POINTER = 7,
        WRONG_CHANNEL = 8,
        CV_ERROR = 9
    };

    static constexpr int MODULE_ID = 200;
    static constexpr int MODULE_IPP_ID = 201;
    static const QString MODULE_NAME;
    static const QString MODULE_IPP_NAME;

    // Creates the facade with logCB on the first call; later arguments are ignored.
    // Takes no lock: the first call must precede any concurrent use.
    static LxImageProcessor* getInstance(void (*logCB)(const QString&));

    // Selects the processor build, logs the processor report, then installs logCB
    // when no logging callback is installed yet.
    explicit LxImageProcessor(void (*logCB)(const QString&));
    // A fresh facade: nothing is copied, initialised or logged.
    LxImageProcessor(const LxImageProcessor& other);
    LxImageProcessor& operator=(const LxImageProcessor& other);
    ~LxImageProcessor() override;

    // The start-up report for a processor type code and feature word (Latin-1 texts).
    static QString processorReport(int cpuType, quint64 features);
    static QString processorText(int cpuType);
    static QString featureText(quint64 features);
    // Text of one of the library's codes 0-9; empty for any other code.
    static QString errorText(int code);

    // status < 0: IPP error (code 4), status > 0: IPP warning (code 3), both with the
    // primitive's status as cause; status 0: `code` with its text, or nothing for code 0.
    void createError(IppStatus status, QString function, int code);
    bool isError(int code);
    LxAppError getErrorObj();
    // The calling thread's record (see above); the shared one is reset too.
    void reset();
    ErrorCategory getCategory() const;
    int getModuleId() const;
    int getCode() const;
    QString getFunction() const;
    QString getModuleName() const;
    QString getMessage() const;
    const LxAppError* getCause() const;
    // A missing image fails only when required (code 7); an image without buffer fails (code 6).
    bool validateImage(LxImage* image, QString name, bool required);
    // a has 3 channels; b and c have 3 channels and a's width, height and step.
    bool checkConcordance(LxImage* a, LxImage* b, LxImage* c);
    // Orders three concordant exposures by mean brightness; false when the brightest is not unique.
    bool findOrder(LxImage* a, LxImage* b, LxImage* c, uchar*& darkest, uchar*& middle, uchar*& brightest);
    // Exchanges data, step and channels; width, height and ROI stay with each image.
    void swapBuffers(LxImage* a, LxImage* b);

    // --- pixel-wise operations ---
    // A null dst means in place; andLgc and orLgc then write into b, add and substract into a.
    int invert(LxImage* src, LxImage* dst);
    int lut(LxImage* src, double gamma, LxImage* dst);
    int lut3(LxImage* src, double* gamma, LxImage* dst);
    void generateGammaCurve(int* values, int* levels, int count, double gamma);
    int contrast(LxImage* src, int* low, int* high, LxImage* dst);
    // value holds one factor per multiplied sample: 1, 3, 4 with withAlpha, else 3 for 4 channels.
    int mulC(LxImage* src, uint* value, bool withAlpha, LxImage* dst);
    int add(LxImage* a, LxImage* b, LxImage* dst);
    int substract(LxImage* a, LxImage* b, LxImage* dst);
    int andLgc(LxImage* a, LxImage* b, LxImage* dst);
    int orLgc(LxImage* a, LxImage* b, LxImage* dst);
    // dst (required) has the source ROI's size; where the ROI leaves the source, dst is black.
    int copy(LxImage* src, LxImage* dst);
    int mirror(Direction direction, LxImage* src, LxImage* dst);

    // --- thresholding ---
    // threshold, low and high hold three bytes, one per colour channel.
    int computeTreshold(LxImage* src, uchar* threshold);
    int treshold(LxImage* src, uchar* low, uchar* high, LxImage* dst);
    int tresholdAuto(LxImage* src, uchar* threshold, LxImage* dst);
    int adaptTreshold(LxImage* src, LxImage* dst, int blockSize, double param);

    // --- colour conversions and channel operations ---
    // Without dst the source's ROI is converted in place (the rest of the image and the
    // fourth sample stay); with dst the ROI goes to dst's pixel (0, 0).
    int YUVtoRGB(LxImage* src, LxImage* dst);
    int RGBtoYUV(LxImage* src, LxImage* dst);
    int LUVtoRGB(LxImage* src, LxImage* dst);
    int RGBtoLUV(LxImage* src, LxImage* dst);
    int HLStoRGB(LxImage* src, LxImage* dst);
    int RGBtoHLS(LxImage* src, LxImage* dst);
    int HSVtoRGB(LxImage* src, LxImage* dst);
    int RGBtoHSV(LxImage* src, LxImage* dst);
    // dst has 1 channel; without dst the whole image becomes one-channel grey.
    int RGBtoGrayscale(LxImage* src, LxImage* dst);
    int swapRB(LxImage* src, LxImage* dst);
    // Row k: factors for samples 0-2 and an offset.
    int colorTwist(LxImage* src, float twist[3][4], LxImage* dst);
    // Packed 4:2:2 (2 channels) into a 3-channel dst.
    int YUV422toRGB(LxImage* src, LxImage* dst);
    // Planar 4:2:0 (Y, then U and V of (W/2) x (H/2), rows packed) of dst's size; size is
    // the byte count of data.
    int YUV420toRGB(uchar* data, uint size, LxImage* dst);
    int calcRGB(uchar l, uchar u, uchar v, uchar& r, uchar& g, uchar& b);
    int calcLUV(uchar r, uchar g, uchar b, uchar& l, uchar& u, uchar& v);
    // Whole images of equal size; a new fourth sample is left untouched.
    int convertChannelNum(LxImage* src, LxImage* dst);
    // In place; a new fourth sample is 255. On failure the image keeps its pixels.
    int convertChannelNum(LxImage* image, int channels);
    int copyChannel(LxImage* src, int srcChannel, LxImage* dst, int dstChannel);

    // --- neighbourhood filters and morphology ---
    // The filters work on the inner block a mask-radius from the edges and reset the ROI to
    // the whole image; the image must be larger than the mask (code 5 otherwise).
    int blur(LxImage* src, unsigned int maskSize, LxImage* dst);
    int maxFilter(LxImage* src, unsigned int maskSize, LxImage* dst);
    // size < 0 dilates with a -size square, size >= 0 erodes with a size square.
    int dilate_erode(LxImage* src, int size, LxImage* dst);
    // A disc of the radius with a replicated border; the state is cached between calls.
    int open(LxImage* src, unsigned int radius, LxImage* dst);
    int close(LxImage* src, unsigned int radius, LxImage* dst);
    int cannyEdges(LxImage* src, LxImage* dst, float lowThreshold, float highThreshold);
    // accumulator = ((n - 1) x accumulator + image) / n, rounded to nearest.
    int mean(LxImage* accumulator, LxImage* image, unsigned int n);

    // --- geometry, compositing and drawing ---
    // Scales src's ROI into dst's ROI (linear interpolation). Fill and Fit keep the aspect and
    // centre the picture; Fill's overflow is clipped to dst's ROI. A source ROI leaving the
    // source is padded with transparent black. dst has src's channel count.
    int resize(LxImage* src, LxImage* dst, ScaleType type);
    // Pastes src (from its pixel (0, 0), the ROI's size) at (x, y) of dst, clipped to dst. A
    // four-channel src over a three-channel dst is blended by its alpha.
    int copyTo(LxImage* src, LxImage* dst, int x, int y);
    // b composed with a (type 0: b over a) over the region a's ROI gives (a's whole image when
    // a has three channels), from pixel (0, 0) of every image; into dst, or back into a.
    int alphaCombine(LxImage* a, LxImage* b, AlphaCompType type, LxImage* dst);
    // A linear ramp from start towards end over the ROI, optionally flipped.
    int paintGradient(LxImage* image, unsigned char start, unsigned char end, Direction direction, bool mirror,
                      Direction mirrorDirection);
    // Fills the polygon (relative to the ROI origin, clipped to the ROI) with colour[0..3].
    int paintPolygon(LxImage* image, const QPolygon& polygon, unsigned char* colour);
    // The cubic Bezier point at t of (x[0], y[0]) ... (x[3], y[3]), written into x[3], y[3].
    static void casteljau(double* x, double* y, double t);
    static QPoint casteljau(QPoint* points, double t);
    // Samples a path of (incoming handle, anchor, outgoing handle) triples, `divisions` points
    // per segment; empty for fewer than 3 points or divisions below 1.
    static QPolygon divideBezierCurve(QPolygon controlPoints, int divisions, bool closed);
    // Three exposures of one scene (concordant, three channels) merged and tone-mapped into a
    // new image the caller owns; null on any failure. The record is left alone.
    LxImage* applyToneMapping(LxImage* a, LxImage* b, LxImage* c, float ratio, float gamma, float exposure);
    // (end of geometry, compositing and drawing)

    // --- measurement and signal ---
    // From pixel (0, 0) with the ROI's size; channel (0-2) picks the sample of a three-channel
    // image. Positions are the first occurrences. After a primitive error nothing is written.
    int findMinMax(LxImage* image, int channel, int& min, int& max, QPoint& minPos, QPoint& maxPos);
    // min and max hold one entry per channel; alpha is not measured (0 and 0).
    int minMax(LxImage* image, int* min, int* max);
    // A one-channel image's ROI binned over [0, 255) into `bins` counts, normalised to sum to
    // normFactor unless it is 0; mean is the mean bin of the normalised histogram (0.0 without).
    // The mask (0 = left out) has the ROI's size.
    int createHistogram(unsigned int* histogram, double* mean, LxImage* image, LxImage* mask, int normFactor,
                        int bins);
    // The same inside the outline (its points' rectangle placed by the offset); the ROI is left
    // on that rectangle.
    int createHistogram(unsigned int* histogram, double* mean, LxImage* image, LxCVSequence* region, int normFactor,
                        int bins);

    // Hash of the text's Latin-1 bytes: h = 31 h + byte, modulo 2^32.
    int hashSJ(const QString& text, unsigned int& hash);
    // |X(k)| of the unscaled DFT of `length` reals, k = 0 .. length / 2 (ceil((length + 1) / 2) values).
    int dft(double* signal, double* magnitudes, int length);
    // |sum_j x(j) e^(2 pi i f (length - j))| of `length` complex values (re, im pairs), 0 <= f < 1.
    int dftGoertz(double* signal, double& magnitude, double frequency, int length);
    // (end of measurement and signal)

    // --- pattern and motion search ---
    // One-channel images. Method values other than the three MatchMethods are refused (code 1).
    // position: the first best placement of pattern (its ROI's size, from its pixel (0, 0)) in
    // image's ROI, relative to the ROI origin; value: its score.
    int findPattern(LxImage* image, LxImage* pattern, MatchMethod method, QPoint& position, float& value);
    // Searches current from its pixel (0, 0) with its ROI's size. Among the placements whose
    // score passes threshold (<= for SqrDistanceNorm, >= otherwise) the one nearest to
    // reference + the flow at reference + half the pattern's size (5 x 5 window, rounded to
    // whole pixels, the point clamped onto the flow field) wins; without one, the best.
    // previous and current then need ROIs of one size, which the flow runs between.
    int findPatternOF(LxImage* previous, LxImage* current, LxImage* pattern, MatchMethod method, float threshold,
                      QPoint& reference, QPoint& position, float& value);
    // Lucas-Kanade flow from previous to current between their ROIs (four ROIs of one size),
    // window.x by window.y (at least 1 x 1). Velocity planes hold 128 + 16 v, rounded and
    // saturated: 128 is still, one step 1/16 pixel, x to the right, y down.
    int findOpticalFlowLK(LxImage* previous, LxImage* current, LxImage* velocityX, LxImage* velocityY,
                          QPoint window);
    // The mean velocity over previous's ROI in pixels, from the 8-bit planes above.
    int findMeanOpticalFlowLK(LxImage* previous, LxImage* current, double& meanX, double& meanY, QPoint window);
    // (end of pattern and motion search)

    // --- stitch-point search ---
    // point: where second's pixel (0, 0) lies in first's coordinates when second joins first
    // on `side`, overlapping by percent of first's height (Bottom, Top) or width (Right, Left).
    // Sides other than the four, two-channel images and percents that leave a strip or the
    // search template empty are refused before the search. Both ROIs are kept.
    int findStitchPoint(LxImage* first, LxImage* second, StitchSide side, int percent, QPoint& point);
    // (end of stitch-point search)

    // --- contours and regions ---
    // Outlines of a binary one-channel image's ROI, appended to list: points relative to the
    // ROI origin (the offset). Sizes are compared with both axes of the fitted ellipse, a
    // negative one is no limit; without keepBorderContours outlines within two pixels of the
    // ROI's edge are dropped; listAll takes inner outlines too.
    int findContourSeq(QLinkedList<LxCVSequence>& list, LxImage* image, int minSize, int maxSize,
                       bool keepBorderContours, bool listAll);
    // The outer outline that best matches reference (which needs its points and area) by area
    // and by shape; similarity is the shape distance (0 = same shape) or 0.1 for an area-only
    // choice. method is not used. Without a choice nothing is written and the code is 1.
    int findContour(LxImage* image, LxCVSequence* reference, MatchMethod method, int minSize, int maxSize,
                    LxCVSequence& result, float& similarity);
    // The outline of the region 4-connected to seed (image coordinates) within lowDiff/highDiff
    // of the seed's value per channel (4 each when null), relative to the region's bounding box;
    // sizes are compared with the ellipse's axes or, without byEllipse, the box's sides. result
    // is assigned only when a region qualifies.
    int findFloodFillSeq(LxCVSequence& result, LxImage* image, QPoint seed, int minSize, int maxSize, int* lowDiff,
                         int* highDiff, bool byEllipse);
    // Fitted to more than 5 points, else the bounding rectangle's box; a zero box for a contour
    // that is missing or not of integer points.
    CvBox2D calcBoundingEllipse(CvSeq* contour);
    // (end of contours and regions)

private:
    static LxImageProcessor* theInstance;

    LxAppError& threadRecord() const;
    // Names this facade's per-thread records; never reused, unlike the object's address.
    const quint64 recordKey;

    MorphologyAdvState morphAdvState;
    // Guards morphAdvState; taken only by open and close.
    QMutex mutex;
};

#endif
