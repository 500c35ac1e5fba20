// Image files to and from LxImage through FreeImage. Sample 0 is always red: FreeImage's
// blue-first memory order of 8-bit colour pixels is turned around on the way in and out.
#ifndef LXIMAGE_IMAGE_IO_H
#define LXIMAGE_IMAGE_IO_H

#include "ImageProcessor/LxImage.h"

#include <string>

namespace lximage {

// What the file held before it became an 8-bit LxImage.
struct ImageFileInfo {
    std::string format;  // FreeImage's format name, e.g. "PNG"
    std::string type;    // sample layout, e.g. "8-bit RGB", "16-bit grey", "float RGB"
    int bitsPerPixel = 0;
    float rangeMin = 0;  // float files: the range mapped onto 0-255
    float rangeMax = 0;
};

// 8-bit grey, RGB and RGBA (palettes and other 8-bit layouts are expanded); 16-bit grey,
// RGB and RGBA through setImage16; float grey, RGB and RGBA (and other numeric types,
// converted to float) through setImage32f over [min(0, lowest), max(1, highest)] of the
// finite samples. Throws Failure (exit 1) for a missing file or an unsupported format.
void readImage(const std::string& path, LxImage& image, ImageFileInfo* info = nullptr);

// Writes 8 bits per sample in the format the file name's extension names (PNG, TIFF,
// BMP ...). 1 channel: grey; 2: grey + alpha written as RGBA; 3: RGB; 4: RGBA.
// Throws Failure (exit 1) when the image is empty or the format cannot hold it.
void writeImage(const LxImage& image, const std::string& path);

} // namespace lximage

#endif
