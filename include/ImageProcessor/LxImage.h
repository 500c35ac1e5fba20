#ifndef IMAGEPROCESSOR_LXIMAGE_H
#define IMAGEPROCESSOR_LXIMAGE_H

#include "ImageProcessor/export.h"
#include "SharedKit/LxAppError.h"

#include <QImage>
#include <QMutex>
#include <QRect>
#include <QtGlobal>

#include <opencv2/core/types_c.h>

// Interleaved 8-bit image with 1-4 samples per pixel, a region of interest and an owned
// pixel buffer. Pixel (x, y) starts at data + y*step + x*channels; step is the row length
// rounded up to 4 bytes. Released buffers may be kept in a process-wide pool for reuse by
// images of exactly the same width, height and channel count.
class LX_IMAGEPROCESSOR_EXPORT LxImage {
public:
    struct Roi {
        int x;
        int y;
        int width;
        int height;
    };

    uchar* data;
    int step;
    int channels;
    Roi roi;
    IplROI iplRoi; // scratch for IplHeader(); never copied
    int width;
    int height;

    LxImage();
    LxImage(int width, int height, int channels, uchar* data = nullptr, uint align = 4);
    LxImage(const LxImage& other);
    LxImage& operator=(const LxImage& other);
    ~LxImage();

    // Releases the buffer; the ROI keeps its values.
    void reset();

    // Channels 1, 3 or 4. `data` rows use the 4-byte step; may be null.
    void setImage(int width, int height, int channels, uchar* data, uint align = 4);
    // Copies only when a buffer exists and size == height*step.
    void setImage(uint size, uchar* data);
    // Packed 16-bit rows (width*channels*2 bytes), full 16-bit range to full 8-bit range.
    void setImage16(int width, int height, int channels, ushort* data);
    // Float rows of width*channels*4 bytes rounded up to 32; [vMin, vMax] to [0, 255].
    void setImage32f(int width, int height, int channels, float* data, float vMin, float vMax);

    bool getBufferCopy(uchar* dst, uint size);
    // Float rows of width*channels*4 bytes rounded up to 32; ROI size from pixel (0, 0).
    bool getBufferCopy32f(float* dst, float vMin, float vMax);
    // Mean of the (2*radius+1)-square window around (x, y), clipped to the image; 0 outside.
    void getDataAt(int x, int y, uchar& r, uchar& g, uchar& b, uint radius);
    // A null rectangle means the whole image. Samples are copied unchanged.
    QImage getQImage(QRect rect = QRect());
    // Header over this image's buffer and iplRoi: valid while the image is alive and unchanged.
    IplImage IplHeader();

    void setQRoi(const QRect& r);
    void setInnerRoi(uint x, uint y, uint w, uint h);
    bool isRoiInside();
    static int correctStep(int width, int channels, int align = 4);

    void fillColor(int r, int g, int b, bool useRoi);
    void swapRB();
    LxAppError grayToRGB();
    LxAppError convertToRGB();

    static void setUseMemPool(bool use, qint64 limit);
    static void clearMemPool();

    static qint64 theMemPoolSize;
    static qint64 theMemPoolLimit;
    static bool theUseMemPool;
    static QMutex thePoolMutex;
};

#endif
