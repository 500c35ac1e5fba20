#include "ImageProcessor/LxImage.h"
#include "ImageProcessor/primitives.h"

#include <QMutexLocker>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <tuple>

qint64 LxImage::theMemPoolSize = 0;
qint64 LxImage::theMemPoolLimit = 0;
bool LxImage::theUseMemPool = false;
QMutex LxImage::thePoolMutex;

namespace {

// Keyed on the full (width, height, channels) triple: a packed 32-bit key would let
// large images of different shapes share buffers of the wrong size.
using PoolKey = std::tuple<int, int, int>;

// Equal keys keep insertion order, so lower_bound yields the oldest buffer.
std::multimap<PoolKey, uchar*> theMemPool;

const char* const kModuleName = "LxImage";

enum { kWrongImageSize = 5, kNullImagePointer = 7, kWrongChannel = 8 };

const char* errorText(int code) {
    switch (code) {
    case kWrongImageSize: return "Wrong image size";
    case kNullImagePointer: return "Null image pointer";
    case kWrongChannel: return "Wrong channel";
    default: return "";
    }
}

uchar* allocate(int width, int height, int channels) {
    // No buffer of more than INT_MAX bytes exists; larger sizes are refused before the
    // allocator, whose padded step times height would overflow for them.
    if (width < 1 || height < 1 || int64_t(width) * channels > INT_MAX / height) return nullptr;
    int allocStep = 0;
    switch (channels) {
    case 1: return ippiMalloc_8u_C1(width, height, &allocStep);
    case 2: return ippiMalloc_8u_C2(width, height, &allocStep);
    case 3: return ippiMalloc_8u_C3(width, height, &allocStep);
    case 4: return ippiMalloc_8u_AC4(width, height, &allocStep);
    default: return nullptr;
    }
}

// A buffer for exactly this triple: the oldest pooled one, else a fresh allocation.
uchar* takeBuffer(int width, int height, int channels) {
    {
        QMutexLocker lock(&LxImage::thePoolMutex);
        if (LxImage::theUseMemPool) {
            const PoolKey key(width, height, channels);
            auto it = theMemPool.lower_bound(key);
            if (it != theMemPool.end() && it->first == key) {
                uchar* buffer = it->second;
                theMemPool.erase(it);
                LxImage::theMemPoolSize -= qint64(width) * height * channels;
                return buffer;
            }
        }
    }
    return allocate(width, height, channels);
}

// `width`, `height` and `channels` must be those the buffer was allocated for.
void giveBuffer(uchar* buffer, int width, int height, int channels) {
    if (!buffer) return;
    const qint64 bytes = qint64(width) * height * channels;
    {
        QMutexLocker lock(&LxImage::thePoolMutex);
        if (LxImage::theUseMemPool && LxImage::theMemPoolSize + bytes <= LxImage::theMemPoolLimit) {
            try {
                theMemPool.emplace(PoolKey(width, height, channels), buffer);
                LxImage::theMemPoolSize += bytes;
                return;
            } catch (const std::bad_alloc&) {
                // No room for the pool entry: free the buffer instead.
            }
        }
    }
    ippiFree(buffer);
}

// Copies the pixel rows of an image of this shape between buffers of two steps; a step
// shorter than the row limits what is read of each row. Moves, since the source may be
// another header over the same buffer.
void copyPixels(uchar* to, int toStep, const uchar* from, int fromStep, int width, int height, int channels) {
    if (toStep == fromStep && fromStep > 0) {
        std::memmove(to, from, size_t(toStep) * size_t(height));
        return;
    }
    const int64_t row = std::min<int64_t>({int64_t(width) * channels, toStep, fromStep});
    if (row <= 0) return;
    for (int y = 0; y < height; ++y)
        std::memmove(to + int64_t(y) * toStep, from + int64_t(y) * fromStep, size_t(row));
}

// The fields describe rows that the step holds. A caller may set them to anything, and the
// members that address pixels by them refuse such a header rather than leave its buffer.
bool holdsRows(const LxImage* image) {
    return image->width >= 0 && image->height >= 0 && image->channels >= 1 && image->step >= 0
        && int64_t(image->step) >= int64_t(image->width) * image->channels;
}

// Gives an image without buffer one for this shape, holding `pixels` (rows `pixelStep`
// apart; 0 for the 4-byte step) when given. The ROI is left to the caller.
void allocateFor(LxImage* image, int width, int height, int channels, const uchar* pixels, int pixelStep = 0) {
    image->width = width;
    image->height = height;
    image->channels = channels;
    image->data = takeBuffer(width, height, channels);
    image->step = LxImage::correctStep(width, channels);
    if (pixels && image->data)
        copyPixels(image->data, image->step, pixels, pixelStep ? pixelStep : image->step, width, height, channels);
}

// Float rows are width*channels*4 bytes rounded up to 32; 0 when that does not fit an int.
int floatStep(int width, int channels) {
    const int64_t bytes = int64_t(width) * channels * 4;
    if (bytes <= 0) return 0;
    const int64_t rounded = (bytes + 31) & ~int64_t(31);
    return rounded > INT_MAX ? 0 : int(rounded);
}

bool supportedBySetters(int channels) {
    return channels == 1 || channels == 3 || channels == 4;
}

// Clips [start, start + length) to [0, limit); false when nothing is left.
bool clipSpan(int64_t start, int64_t length, int limit, int& first, int& count) {
    const int64_t lo = std::max<int64_t>(start, 0);
    const int64_t hi = std::min<int64_t>(start + length, limit);
    if (hi <= lo) return false;
    first = int(lo);
    count = int(hi - lo);
    return true;
}

// QRect's own width()/height() overflow for rectangles spanning more than INT_MAX.
int64_t spanOf(int first, int last) {
    return int64_t(last) - first + 1;
}

int clampToInt(int64_t v) {
    return int(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, v)));
}

LxAppError failure(const char* function, int code) {
    LxAppError error;
    error.setError(LxAppError::CategoryError, 0, code, nullptr, QString::fromLatin1(function),
                   QString::fromLatin1(kModuleName), QString::fromLatin1(errorText(code)));
    return error;
}

// Gives the image a new whole-image RGB buffer that fill(rgb, rgbStep, size) writes from the
// old one; a fill returning false refuses the image's layout. The old buffer goes only on success.
template <typename Fill>
LxAppError replaceWithRgb(LxImage* image, const char* function, Fill fill) {
    LxAppError result;
    result.reset();
    if (!image->data) return failure(function, kNullImagePointer);
    if (!holdsRows(image)) return failure(function, kWrongImageSize);
    uchar* rgb = takeBuffer(image->width, image->height, 3);
    if (!rgb) return failure(function, kNullImagePointer);
    const int rgbStep = LxImage::correctStep(image->width, 3);
    if (rgbStep == 0) {
        ippiFree(rgb);
        return failure(function, kWrongImageSize);
    }
    if (!fill(rgb, rgbStep, IppiSize{image->width, image->height})) {
        ippiFree(rgb);
        return failure(function, kWrongChannel);
    }
    giveBuffer(image->data, image->width, image->height, image->channels);
    image->data = rgb;
    image->channels = 3;
    image->step = rgbStep;
    return result;
}

// The grey plane into each of the three samples.
void greyToRgb(const LxImage* image, uchar* rgb, int rgbStep, IppiSize size) {
    for (int sample = 0; sample < 3; ++sample)
        ippiCopy_8u_C1C3R(image->data, image->step, rgb + sample, rgbStep, size);
}

} // namespace

LxImage::LxImage() : data(nullptr), step(0), channels(0), roi{0, 0, 0, 0}, iplRoi{}, width(0), height(0) {}

LxImage::LxImage(int width, int height, int channels, uchar* data, uint)
    : data(nullptr), step(0), channels(0), roi{0, 0, 0, 0}, iplRoi{}, width(0), height(0) {
    if (channels < 1 || channels > 4) return;
    allocateFor(this, width, height, channels, data);
    roi = {0, 0, width, height};
}

LxImage::LxImage(const LxImage& other) : LxImage() {
    roi = other.roi;
    if (other.channels >= 1 && other.channels <= 4)
        allocateFor(this, other.width, other.height, other.channels, other.data, other.step);
}

LxImage& LxImage::operator=(const LxImage& other) {
    if (this == &other) return *this;
    // Rows are copied with each image's own step: either may differ from the 4-byte step.
    if (data && other.data && width == other.width && height == other.height && channels == other.channels) {
        copyPixels(data, step, other.data, other.step, width, height, channels);
    } else {
        // Also for counts the setters refuse: an empty or two-channel source must not
        // leave the old pixels under the new ROI.
        reset();
        if (other.channels >= 1 && other.channels <= 4)
            allocateFor(this, other.width, other.height, other.channels, other.data, other.step);
    }
    roi = other.roi;
    return *this;
}

LxImage::~LxImage() {
    reset();
}

void LxImage::reset() {
    giveBuffer(data, width, height, channels);
    data = nullptr;
    width = height = channels = step = 0;
}

void LxImage::setImage(int width, int height, int channels, uchar* data, uint) {
    if (!supportedBySetters(channels)) return;
    if (this->data && width == this->width && height == this->height && channels == this->channels) {
        if (data) std::memcpy(this->data, data, size_t(step) * size_t(height));
        return;
    }
    giveBuffer(this->data, this->width, this->height, this->channels);
    allocateFor(this, width, height, channels, data);
    roi = {0, 0, width, height};
}

void LxImage::setImage(uint size, uchar* data) {
    if (!this->data || !data || int64_t(size) != int64_t(height) * step) return;
    std::memcpy(this->data, data, size);
}

void LxImage::setImage16(int width, int height, int channels, ushort* data) {
    if (!data || !supportedBySetters(channels)) return;
    giveBuffer(this->data, this->width, this->height, this->channels);
    this->data = nullptr;
    this->width = width;
    this->height = height;
    this->channels = channels;
    roi = {0, 0, width, height};
    uchar* buffer = takeBuffer(width, height, channels);
    step = correctStep(width, channels);

    int tmpStep = 0;
    Ipp16u* tmp = nullptr;
    // Only for a size the 8-bit buffer could have: twice that fits the allocator's arithmetic.
    if (buffer) {
        switch (channels) {
        case 1: tmp = ippiMalloc_16u_C1(width, height, &tmpStep); break;
        case 3: tmp = ippiMalloc_16u_C3(width, height, &tmpStep); break;
        default: tmp = ippiMalloc_16u_AC4(width, height, &tmpStep); break;
        }
    }
    if (!tmp || !buffer) {
        // Keep "dimensions stored, no buffer" rather than a buffer of undefined pixels.
        ippiFree(tmp);
        giveBuffer(buffer, width, height, channels);
        return;
    }
    // The temporary's allocation bounds width*channels*2*height, so these sizes fit.
    const size_t rowBytes = size_t(width) * size_t(channels) * 2;
    const uchar* src = reinterpret_cast<const uchar*>(data);
    uchar* dst = reinterpret_cast<uchar*>(tmp);
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + size_t(y) * size_t(tmpStep), src + size_t(y) * rowBytes, rowBytes);

    this->data = buffer;
    const IppiSize size = {width, height};
    switch (channels) {
    case 1: ippiScale_16u8u_C1R(tmp, tmpStep, buffer, step, size, ippAlgHintNone); break;
    case 3: ippiScale_16u8u_C3R(tmp, tmpStep, buffer, step, size, ippAlgHintNone); break;
    default: ippiScale_16u8u_C4R(tmp, tmpStep, buffer, step, size, ippAlgHintNone); break;
    }
    ippiFree(tmp);
}

void LxImage::setImage32f(int width, int height, int channels, float* data, float vMin, float vMax) {
    if (!data || !supportedBySetters(channels)) return;
    if (this->data && (width != this->width || height != this->height || channels != this->channels)) {
        giveBuffer(this->data, this->width, this->height, this->channels);
        this->data = nullptr;
    }
    this->width = width;
    this->height = height;
    this->channels = channels;
    roi = {0, 0, width, height};
    if (!this->data) this->data = takeBuffer(width, height, channels);
    step = correctStep(width, channels);
    const int srcStep = floatStep(width, channels);
    if (!this->data || srcStep == 0) return;
    const IppiSize size = {width, height};
    switch (channels) {
    case 1: ippiScale_32f8u_C1R(data, srcStep, this->data, step, size, vMin, vMax); break;
    case 3: ippiScale_32f8u_C3R(data, srcStep, this->data, step, size, vMin, vMax); break;
    default: ippiScale_32f8u_AC4R(data, srcStep, this->data, step, size, vMin, vMax); break;
    }
}

bool LxImage::getBufferCopy(uchar* dst, uint size) {
    // Two negative counts would multiply to a size no buffer has.
    if (height < 0 || step < 0 || int64_t(size) != int64_t(height) * step) return false;
    if (size == 0) return true;
    if (!data || !dst) return false;
    std::memcpy(dst, data, size);
    return true;
}

bool LxImage::getBufferCopy32f(float* dst, float vMin, float vMax) {
    const int dstStep = floatStep(width, channels);
    // The copy starts at pixel (0, 0): a ROI larger than the image is clipped to it.
    const IppiSize size = {std::min(roi.width, width), std::min(roi.height, height)};
    if (!data || !dst || dstStep == 0 || !holdsRows(this) || size.width <= 0 || size.height <= 0) return true;
    switch (channels) {
    case 1: ippiScale_8u32f_C1R(data, step, dst, dstStep, size, vMin, vMax); break;
    case 3: ippiScale_8u32f_C3R(data, step, dst, dstStep, size, vMin, vMax); break;
    case 4: ippiScale_8u32f_AC4R(data, step, dst, dstStep, size, vMin, vMax); break;
    default: break;
    }
    return true;
}

void LxImage::getDataAt(int x, int y, uchar& r, uchar& g, uchar& b, uint radius) {
    r = g = b = 0;
    if (!data || !holdsRows(this) || x < 0 || y < 0 || x >= width || y >= height) return;
    const int x0 = int(std::max<int64_t>(int64_t(x) - radius, 0));
    const int x1 = int(std::min<int64_t>(int64_t(x) + radius, width - 1));
    const int y0 = int(std::max<int64_t>(int64_t(y) - radius, 0));
    const int y1 = int(std::min<int64_t>(int64_t(y) + radius, height - 1));
    const int used = std::min(channels, 3);
    uint64_t sum[3] = {0, 0, 0};
    for (int yy = y0; yy <= y1; ++yy) {
        const uchar* p = data + size_t(yy) * size_t(step) + size_t(x0) * size_t(channels);
        for (int xx = x0; xx <= x1; ++xx, p += channels)
            for (int c = 0; c < used; ++c) sum[c] += p[c];
    }
    const uint64_t count = uint64_t(x1 - x0 + 1) * uint64_t(y1 - y0 + 1);
    r = uchar(sum[0] / count);
    g = uchar(sum[1] / count);
    b = uchar(sum[2] / count);
}

QImage LxImage::getQImage(QRect rect) {
    if (!data || channels > 4 || !holdsRows(this)) return QImage();
    int64_t left = 0, top = 0, w = width, h = height;
    const int64_t rectWidth = spanOf(rect.left(), rect.right());
    const int64_t rectHeight = spanOf(rect.top(), rect.bottom());
    if (rectWidth != 0 || rectHeight != 0) {
        left = rect.left();
        top = rect.top();
        w = rectWidth;
        h = rectHeight;
    }
    // The rectangle is not clipped: one reaching outside the image gives a null image.
    if (left < 0 || top < 0 || w <= 0 || h <= 0 || left + w > width || top + h > height) return QImage();

    const QImage::Format format = channels < 3 ? QImage::Format_Indexed8
                                  : channels == 4 ? QImage::Format_ARGB32
                                                  : QImage::Format_RGB32;
    QImage image(int(w), int(h), format);
    if (image.isNull()) return image;
    const uchar* src = data + size_t(top) * size_t(step) + size_t(left) * size_t(channels);

    if (channels == 3) {
        // The fourth byte of an RGB32 pixel must be 0xff; the copy below leaves it as found.
        image.fill(0xffffffffu);
        ippiCopy_8u_C3AC4R(src, step, image.bits(), int(image.bytesPerLine()), IppiSize{int(w), int(h)});
        return image;
    }
    const size_t rowBytes = channels < 3 ? size_t(w) : size_t(w) * 4;
    if (rowBytes == size_t(step) && left == 0 && top == 0 && image.bytesPerLine() == step) {
        std::memcpy(image.bits(), src, size_t(h) * size_t(step));
    } else {
        for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), src + size_t(y) * size_t(step), rowBytes);
    }
    return image;
}

IplImage LxImage::IplHeader() {
    iplRoi.coi = 0;
    iplRoi.xOffset = roi.x;
    iplRoi.yOffset = roi.y;
    iplRoi.width = roi.width;
    iplRoi.height = roi.height;
    IplImage header;
    std::memset(static_cast<void*>(&header), 0, sizeof header);
    header.nSize = int(sizeof(IplImage));
    header.nChannels = channels;
    header.depth = IPL_DEPTH_8U;
    header.dataOrder = IPL_DATA_ORDER_PIXEL;
    header.origin = IPL_ORIGIN_TL;
    header.width = width;
    header.height = height;
    header.roi = &iplRoi;
    header.imageSize = step * height;
    header.imageData = reinterpret_cast<char*>(data);
    header.widthStep = step;
    return header;
}

void LxImage::setQRoi(const QRect& r) {
    roi = {r.left(), r.top(), clampToInt(spanOf(r.left(), r.right())), clampToInt(spanOf(r.top(), r.bottom()))};
}

void LxImage::setInnerRoi(uint x, uint y, uint w, uint h) {
    int left, top, cw, ch;
    if (!clipSpan(x, w, width, left, cw) || !clipSpan(y, h, height, top, ch)) return;
    setQRoi(QRect(left, top, cw, ch));
}

bool LxImage::isRoiInside() {
    return roi.x >= 0 && roi.y >= 0 && int64_t(roi.x) + roi.width <= width &&
           int64_t(roi.y) + roi.height <= height;
}

int LxImage::correctStep(int width, int channels, int) {
    const int64_t bytes = int64_t(width) * channels;
    if (bytes <= 0) return 0;
    const int64_t rounded = (bytes + 3) & ~int64_t(3);
    return rounded > INT_MAX ? 0 : int(rounded);
}

void LxImage::fillColor(int r, int g, int b, bool useRoi) {
    if (!data || !holdsRows(this)) return;
    // The region always has the ROI's size; clipped so that it never leaves the image.
    int x0, y0, w, h;
    if (!clipSpan(useRoi ? roi.x : 0, roi.width, width, x0, w) ||
        !clipSpan(useRoi ? roi.y : 0, roi.height, height, y0, h))
        return;
    uchar* start = data + size_t(y0) * size_t(step) + size_t(x0) * size_t(channels);
    const IppiSize size = {w, h};
    if (channels == 1) {
        ippiSet_8u_C1R(Ipp8u(r & 255), start, step, size);
        return;
    }
    if (channels != 3 && channels != 4) return;
    const int values[3] = {r, g, b};
    for (int sample = 0; sample < 3; ++sample) {
        if (values[sample] < 0) continue;
        const Ipp8u value = Ipp8u(values[sample] & 255);
        const IppStatus status = channels == 3 ? ippiSet_8u_C3CR(value, start + sample, step, size)
                                               : ippiSet_8u_C4CR(value, start + sample, step, size);
        if (status != ippStsNoErr) break;
    }
}

void LxImage::swapRB() {
    if (channels != 3 || !data || !holdsRows(this)) return;
    // From pixel (0, 0) over the ROI's size, clipped to the image.
    const IppiSize size = {std::min(roi.width, width), std::min(roi.height, height)};
    if (size.width <= 0 || size.height <= 0) return;
    const int order[3] = {2, 1, 0};
    ippiSwapChannels_8u_C3IR(data, step, size, order);
}

LxAppError LxImage::grayToRGB() {
    static const char* const kFunction = "grayToRGB()";
    if (channels >= 2) return failure(kFunction, kWrongChannel);
    // The whole image, so that no pixel of the new buffer is left undefined.
    return replaceWithRgb(this, kFunction, [this](uchar* rgb, int rgbStep, IppiSize size) {
        greyToRgb(this, rgb, rgbStep, size);
        return true;
    });
}

LxAppError LxImage::convertToRGB() {
    static const char* const kFunction = "convertToRGB()";
    if (channels == 3) {
        LxAppError result;
        result.reset();
        return result;
    }
    return replaceWithRgb(this, kFunction, [this](uchar* rgb, int rgbStep, IppiSize size) {
        if (channels == 4) {
            ippiCopy_8u_AC4C3R(data, step, rgb, rgbStep, size);
            return true;
        }
        if (channels != 1) return false;
        greyToRgb(this, rgb, rgbStep, size);
        return true;
    });
}

void LxImage::setUseMemPool(bool use, qint64 limit) {
    bool wasOn;
    {
        QMutexLocker lock(&thePoolMutex);
        wasOn = theUseMemPool;
    }
    if (!use && wasOn) clearMemPool();
    QMutexLocker lock(&thePoolMutex);
    theUseMemPool = use;
    theMemPoolLimit = limit;
}

void LxImage::clearMemPool() {
    QMutexLocker lock(&thePoolMutex);
    for (auto& entry : theMemPool) ippFree(entry.second);
    theMemPool.clear();
    theMemPoolSize = 0;
}
