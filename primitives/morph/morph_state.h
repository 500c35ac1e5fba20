// Layouts the five builds share: a state built by one build may be used by another after a
// change of dispatch, so these are plain records with no code, outside any build's namespace.
#ifndef IP_MORPH_STATE_H
#define IP_MORPH_STATE_H

#include "ImageProcessor/ipp_types.h"

namespace ipmorph {

enum MaskClass : Ipp32s { kEmpty = 0, kRectangle = 1, kRowRun = 2, kGeneral = 3 };

// Run-length tables of at most this many lengths; more would cost more row buffers than they save.
constexpr int kMaxLevels = 32;

// One unbroken run of set cells. The maximum over it is read from the window table of level
// `level` at column `col`, and once more at `col + shift` when the run is longer than that level.
struct Run {
    Ipp32s row, col, level, shift;
};

// How one pass computes its neighbourhood. Rows and columns are relative to the bounding
// rectangle of the set cells; lengths[k] is the window of level k, each level built from the one
// before it (lengths[0] = 1: the row itself). A rectangle also has vertical levels over its rows.
struct Plan {
    Ipp32s maskClass;
    IppiRect bounds;
    IppiPoint anchor;
    Ipp32s levels;
    Ipp32s lengths[kMaxLevels];
    Ipp32s vlevels;
    Ipp32s vlengths[kMaxLevels];
    Ipp32u keptLevels; // bit k: output rows read level k, so each ring slot keeps a row of it
    Ipp32s runCount;
    Ipp32s loadCount; // rows read per output row: runs plus second reads
    Run* runs;
};

// A pass state: one allocation holding this record, the mask copy, the runs and the work buffer.
struct Pass {
    Ipp32s maxWidth;
    Ipp32s channels;
    IppiSize maskSize;
    IppiPoint anchor;
    Ipp8u* mask;
    Plan plan;
    Ipp32s bufferSize;
    Ipp8u* buffer;
};

} // namespace ipmorph

// Five words: two pass states, the intermediate image, its size in bytes and a zero word.
// Pointer-sized where they hold addresses, so the record is five 32-bit words on 32-bit x86.
struct IppiMorphAdvState {
    ipmorph::Pass* first;
    ipmorph::Pass* second;
    Ipp8u* image;
    Ipp32s imageSize;
    Ipp32s zero;
};

#endif
