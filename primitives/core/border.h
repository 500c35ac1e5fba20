// Borders of neighbourhood kernels. Include after primitives/core/kernel.h.
//
// A neighbourhood primitive either builds no border or replicates the edge; nothing else.
//
// No border (FilterBox, FilterMax, Sobel, the plain Dilate/Erode): the caller's source is
// valid around the region as far as the mask reaches, so the kernel reads it directly,
// with negative offsets from the region's first pixel, and never clamps. window_origin()
// gives the top-left of what a mask reads. Clamping here would be wrong, not safe: it
// changes the pixels next to the region's edge.
//
// Replicated edge (MorphOpenBorder/MorphCloseBorder, the resize taps and the supersampling
// area): a coordinate outside [0, n - 1] reads the nearest edge pixel, x and y clamped
// independently, and nothing outside the extent is read. The extent is what the primitive
// names: the region itself for the bordered opening and closing, the whole source image
// (not its ROI) for resize, whose ROI neighbours are real pixels. Clamp per row with
// clamped_row(), or build a row table once (replicated_rows()) and index it without tests
// in the inner loop; extend_row() lays a row out with its left and right border so a
// horizontal pass needs no clamp either.
//
// Canny's zero frame lives in its work buffer; it is not a border of the source.
#ifndef IP_CORE_BORDER_H
#define IP_CORE_BORDER_H

#include "primitives/core/kernel.h"

namespace IP_NS {
namespace {

// i clamped to [0, n - 1]; n >= 1.
IP_INLINE int clamp_index(int i, int n) { return i < 0 ? 0 : i >= n ? n - 1 : i; }

// Row y of an image of `height` rows, y clamped into it.
template <class T>
IP_INLINE const T* clamped_row(const T* base, int step, int y, int height) {
    return row_at(base, step, clamp_index(y, height));
}

// Pixel (-anchor.x, -anchor.y) relative to the region's first pixel: where the mask of the
// region's first output pixel starts reading.
template <class T>
IP_INLINE const T* window_origin(const T* src, int step, IppiPoint anchor, int channels) {
    return row_at(src, step, -anchor.y) - std::ptrdiff_t(anchor.x) * channels;
}

// rows[k] = row clamp(first + k) of an image of `height` rows, for k in [0, count).
// With first = -anchor.y and count = roi.height + mask.height - 1, output row y reads mask
// row j from rows[y + j].
template <class T>
IP_INLINE void replicated_rows(const T* base, int step, int height, int first, int count, const T** rows) {
    for (int k = 0; k < count; ++k) rows[k] = clamped_row(base, step, first + k, height);
}

// `left` copies of pixel 0, the `width` pixels of src, `right` copies of pixel width - 1;
// `channels` samples per pixel (4 for AC4: the alpha sample rides along unused).
// dst holds (left + width + right) * channels samples and must not overlap src.
template <class T>
IP_INLINE void extend_row(const T* src, int width, int channels, int left, int right, T* dst) {
    const T* last = src + std::ptrdiff_t(width - 1) * channels;
    for (int p = 0; p < left; ++p)
        for (int c = 0; c < channels; ++c) *dst++ = src[c];
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(width) * channels; ++i) *dst++ = src[i];
    for (int p = 0; p < right; ++p)
        for (int c = 0; c < channels; ++c) *dst++ = last[c];
}

} // namespace
} // namespace IP_NS

#endif
