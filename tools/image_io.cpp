/*
 * Reads image files through FreeImage into LxImage and writes LxImage back out as 8-bit files.
 * readImage picks the format by content, falling back to the extension, loads the bitmap and
 * branches on its sample type: 8-bit bitmaps are brought to 8-bit grey, 24-bit RGB or 32-bit RGBA
 * and repacked by read8, 16-bit types are copied by read16, and other numeric types become float
 * and go through readFloat, which also records the value range. writeImage builds an 8, 24 or
 * 32-bit bitmap row by row and saves it. Both entry points install one shared message handler and
 * clear the last message first, so a failure can quote FreeImage's text.
 */
#include "image_io.h"

#include "commands.h"

#include "ImageProcessor/primitives.h"

#include <FreeImage.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace lximage {

namespace {

// FreeImage's most recent message; both entry points clear it before working, so failureDetail
// only ever shows text produced during the current read or write.
std::string& lastFreeImageMessage() {
    static std::string message;
    return message;
}

// Registered as FreeImage's output callback; a null message is stored as empty so failureDetail
// then adds nothing.
void keepFreeImageMessage(FREE_IMAGE_FORMAT, const char* message) {
    lastFreeImageMessage() = message ? message : "";
}

// A function-local static is initialised once, so the callback is registered on the first read or
// write and every later call skips it.
void installMessageHandler() {
    static const bool installed = [] {
        FreeImage_SetOutputMessage(keepFreeImageMessage);
        return true;
    }();
    (void)installed;
}

// Lets Bitmap free with FreeImage_Unload; dib.reset(converted) unloads the old bitmap, and a null
// conversion result leaves dib null for the checks that follow.
struct BitmapDeleter {
    void operator()(FIBITMAP* dib) const { FreeImage_Unload(dib); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// Memory from ippMalloc has to go back through ippFree, so the float buffer's unique_ptr uses this
// deleter.
struct AlignedDeleter {
    void operator()(void* p) const { ippFree(p); }
};

// FreeImage stores the bottom row first.
BYTE* topDownRow(FIBITMAP* dib, int y) {
    return FreeImage_GetScanLine(dib, static_cast<int>(FreeImage_GetHeight(dib)) - 1 - y);
}

// Empty when FreeImage reported nothing, otherwise the message in parentheses, ready to append to
// an error text.
std::string failureDetail() {
    const std::string& m = lastFreeImageMessage();
    return m.empty() ? std::string() : " (" + m + ")";
}

// 8-bit pixels into the image's 4-byte-step rows, red first.
void read8(FIBITMAP* dib, int channels, LxImage& image) {
    const int w = static_cast<int>(FreeImage_GetWidth(dib));
    const int h = static_cast<int>(FreeImage_GetHeight(dib));
    const int step = LxImage::correctStep(w, channels);
    std::vector<uchar> rows(static_cast<size_t>(step) * h);
    for (int y = 0; y < h; ++y) {
        const BYTE* src = topDownRow(dib, y);
        uchar* dst = rows.data() + static_cast<size_t>(y) * step;
        // Grey rows are copied byte for byte; only the first w bytes of the padded FreeImage scan
        // line are pixels.
        if (channels == 1) {
            std::memcpy(dst, src, static_cast<size_t>(w));
            continue;
        }
        // readImage has already converted colour bitmaps to 24 or 32 bits, so each pixel spans
        // exactly `channels` bytes, addressed through the FI_RGBA_* indices to put red first.
        const int srcBytes = channels; // 24-bit for 3 channels, 32-bit for 4
        for (int x = 0; x < w; ++x, src += srcBytes, dst += channels) {
            dst[0] = src[FI_RGBA_RED];
            dst[1] = src[FI_RGBA_GREEN];
            dst[2] = src[FI_RGBA_BLUE];
            if (channels == 4)
                dst[3] = src[FI_RGBA_ALPHA];
        }
    }
    image.setImage(w, h, channels, rows.data(), 4);
}

// FIRGB16 / FIRGBA16 keep red first in memory, so the rows are copied as they are.
void read16(FIBITMAP* dib, int channels, LxImage& image) {
    const int w = static_cast<int>(FreeImage_GetWidth(dib));
    const int h = static_cast<int>(FreeImage_GetHeight(dib));
    // Rows are packed with no padding: 640 RGB pixels give 1920 samples, 3840 bytes per row.
    const size_t rowSamples = static_cast<size_t>(w) * channels;
    std::vector<ushort> packed(rowSamples * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(packed.data() + rowSamples * y, topDownRow(dib, y), rowSamples * sizeof(ushort));
    image.setImage16(w, h, channels, packed.data());
}

void readFloat(FIBITMAP* dib, int channels, LxImage& image, ImageFileInfo& info) {
    const int w = static_cast<int>(FreeImage_GetWidth(dib));
    const int h = static_cast<int>(FreeImage_GetHeight(dib));
    const size_t rowSamples = static_cast<size_t>(w) * channels;
    // setImage32f reads 32-byte-aligned rows padded to a multiple of 32 bytes.
    const size_t rowBytes = (rowSamples * sizeof(float) + 31) / 32 * 32;
    const size_t total = rowBytes * h;
    // ippMalloc takes an int size, so larger totals are rejected before the cast.
    if (total > static_cast<size_t>(std::numeric_limits<int>::max()))
        runtimeError("image too large for a float conversion");
    // An empty image would ask for 0 bytes; 32 are requested instead so a null result only means
    // out of memory.
    std::unique_ptr<void, AlignedDeleter> buffer(ippMalloc(static_cast<int>(total == 0 ? 32 : total)));
    if (!buffer)
        runtimeError("out of memory");
    // Zeroing clears the padding after each row's samples, which the copy below never touches.
    std::memset(buffer.get(), 0, total);

    // Starting at 0 and 1 makes the range always include [0, 1]: samples 0.2 to 0.8 map over 0 to
    // 1, samples -2 to 5 over -2 to 5. NaN and infinities are copied but do not widen the range.
    float lo = 0.0f, hi = 1.0f;
    for (int y = 0; y < h; ++y) {
        const float* src = reinterpret_cast<const float*>(topDownRow(dib, y));
        float* dst = reinterpret_cast<float*>(static_cast<char*>(buffer.get()) + rowBytes * y);
        std::memcpy(dst, src, rowSamples * sizeof(float));
        for (size_t i = 0; i < rowSamples; ++i)
            if (std::isfinite(src[i])) {
                lo = std::min(lo, src[i]);
                hi = std::max(hi, src[i]);
            }
    }
    info.rangeMin = lo;
    info.rangeMax = hi;
    image.setImage32f(w, h, channels, static_cast<float*>(buffer.get()), lo, hi);
}

} // namespace

void readImage(const std::string& path, LxImage& image, ImageFileInfo* infoOut) {
    installMessageHandler();
    lastFreeImageMessage().clear();
    struct stat st;
    // Missing paths and directories are rejected here so they get a plain message instead of a
    // decoder failure.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        runtimeError("cannot read " + path + ": no such file");

    // The content decides; the extension only names formats without a signature.
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
    const bool bySignature = fif != FIF_UNKNOWN;
    // Formats without a signature are then named by the extension.
    if (!bySignature)
        fif = FreeImage_GetFIFFromFilename(path.c_str());
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif))
        runtimeError("cannot read " + path + ": unsupported format");
    Bitmap dib(FreeImage_Load(fif, path.c_str(), 0));
    // When only the extension chose the format, a failed load is reported as unsupported since the
    // content may not be that format at all.
    if (!dib)
        runtimeError("cannot read " + path + (bySignature ? ": decoding failed" : ": unsupported format") +
                     failureDetail());

    ImageFileInfo info;
    info.format = FreeImage_GetFormatFromFIF(fif);
    // Recorded before any conversion, so it describes the file rather than the image.
    info.bitsPerPixel = static_cast<int>(FreeImage_GetBPP(dib.get()));

    FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib.get());
    switch (type) {
    case FIT_BITMAP: {
        const FREE_IMAGE_COLOR_TYPE colour = FreeImage_GetColorType(dib.get());
        const unsigned bpp = FreeImage_GetBPP(dib.get());
        int channels = 3;
        // Only 8-bit min-is-black grey is used as it stands; other bit depths and min-is-white are
        // converted to 8-bit grey.
        if (colour == FIC_MINISBLACK || colour == FIC_MINISWHITE) {
            channels = 1;
            if (!(bpp == 8 && colour == FIC_MINISBLACK))
                dib.reset(FreeImage_ConvertToGreyscale(dib.get()));
        } else if (bpp == 32 && colour == FIC_RGBALPHA) {
            channels = 4;
        } else if (bpp <= 8 && FreeImage_IsTransparent(dib.get())) {
            channels = 4;
            dib.reset(FreeImage_ConvertTo32Bits(dib.get()));
        } else if (bpp != 24) {
            dib.reset(FreeImage_ConvertTo24Bits(dib.get()));
        }
        if (!dib)
            runtimeError("cannot read " + path + ": conversion failed");
        info.type = channels == 1 ? "8-bit grey" : channels == 3 ? "8-bit RGB" : "8-bit RGBA";
        read8(dib.get(), channels, image);
        break;
    }
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16: {
        const int channels = type == FIT_UINT16 ? 1 : type == FIT_RGB16 ? 3 : 4;
        info.type = channels == 1 ? "16-bit grey" : channels == 3 ? "16-bit RGB" : "16-bit RGBA";
        read16(dib.get(), channels, image);
        break;
    }
    case FIT_INT16:
    case FIT_UINT32:
    case FIT_INT32:
    case FIT_DOUBLE:
    case FIT_FLOAT:
    case FIT_RGBF:
    case FIT_RGBAF: {
        // Integer and double samples are converted to float and then handled as single-channel
        // FIT_FLOAT.
        if (type != FIT_FLOAT && type != FIT_RGBF && type != FIT_RGBAF) {
            dib.reset(FreeImage_ConvertToType(dib.get(), FIT_FLOAT, FALSE));
            if (!dib)
                runtimeError("cannot read " + path + ": unsupported sample type");
            type = FIT_FLOAT;
        }
        const int channels = type == FIT_FLOAT ? 1 : type == FIT_RGBF ? 3 : 4;
        info.type = channels == 1 ? "float grey" : channels == 3 ? "float RGB" : "float RGBA";
        readFloat(dib.get(), channels, image, info);
        break;
    }
    default:
        runtimeError("cannot read " + path + ": unsupported format (complex samples)");
    }
    // A null data pointer after the readers is reported as lack of memory with the image's size.
    if (!image.data)
        runtimeError("cannot read " + path + ": no memory for " + std::to_string(image.width) + " x " +
                     std::to_string(image.height) + " pixels");
    // info is copied out only here, after every failure path has already thrown.
    if (infoOut)
        *infoOut = info;
}

void writeImage(const LxImage& image, const std::string& path) {
    installMessageHandler();
    lastFreeImageMessage().clear();
    // Only 1 to 4 channels have a bitmap layout below.
    if (!image.data || image.width <= 0 || image.height <= 0 || image.channels < 1 || image.channels > 4)
        runtimeError("cannot write " + path + ": empty image");
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(path.c_str());
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(fif))
        runtimeError("cannot write " + path + ": unknown output format (use .png, .tif, .bmp ...)");

    const int w = image.width, h = image.height, ch = image.channels;
    // Two channels map to 32 bits: grey plus alpha is written as RGBA.
    const int bpp = ch == 1 ? 8 : ch == 3 ? 24 : 32;
    // A format that cannot store this depth, e.g. one without 32-bit export for RGBA, is refused
    // before any allocation.
    if (!FreeImage_FIFSupportsExportBPP(fif, bpp))
        runtimeError("cannot write " + path + ": " + FreeImage_GetFormatFromFIF(fif) + " cannot hold " +
                     std::to_string(ch) + "-channel 8-bit images");
    Bitmap dib(FreeImage_Allocate(w, h, bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!dib)
        runtimeError("cannot write " + path + ": out of memory");
    // An 8-bit bitmap is palettised; a linear palette makes index i display as grey level i.
    if (ch == 1) {
        RGBQUAD* palette = FreeImage_GetPalette(dib.get());
        for (int i = 0; i < 256; ++i) {
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
            palette[i].rgbReserved = 0;
        }
    }
    for (int y = 0; y < h; ++y) {
        // Source rows advance by image.step, which may exceed width times channels.
        const uchar* src = image.data + static_cast<size_t>(y) * image.step;
        BYTE* dst = topDownRow(dib.get(), y);
        if (ch == 1) {
            std::memcpy(dst, src, static_cast<size_t>(w));
            continue;
        }
        const int dstBytes = bpp / 8;
        for (int x = 0; x < w; ++x, src += ch, dst += dstBytes) {
            // Grey plus alpha: the grey sample goes into red, green and blue alike.
            if (ch == 2) {
                dst[FI_RGBA_RED] = dst[FI_RGBA_GREEN] = dst[FI_RGBA_BLUE] = src[0];
                dst[FI_RGBA_ALPHA] = src[1];
                continue;
            }
            dst[FI_RGBA_RED] = src[0];
            dst[FI_RGBA_GREEN] = src[1];
            dst[FI_RGBA_BLUE] = src[2];
            if (ch == 4)
                dst[FI_RGBA_ALPHA] = src[3];
        }
    }
    if (!FreeImage_Save(fif, dib.get(), path.c_str(), 0))
        runtimeError("cannot write " + path + failureDetail());
}

} // namespace lximage
