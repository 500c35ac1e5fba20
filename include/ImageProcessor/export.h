#ifndef IMAGEPROCESSOR_EXPORT_H
#define IMAGEPROCESSOR_EXPORT_H
// Classes of the library are exported explicitly; everything else stays hidden.
#if defined(IMAGEPROCESSOR_BUILDING)
#define LX_IMAGEPROCESSOR_EXPORT __attribute__((visibility("default")))
#else
#define LX_IMAGEPROCESSOR_EXPORT
#endif
#endif
