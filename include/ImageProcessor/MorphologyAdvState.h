#ifndef IMAGEPROCESSOR_MORPHOLOGYADVSTATE_H
#define IMAGEPROCESSOR_MORPHOLOGYADVSTATE_H

#include "ImageProcessor/export.h"

// The facade's single-entry cache of an advanced-morphology state, used by
// open and close. It owns what it holds, so it cannot be copied.
class LX_IMAGEPROCESSOR_EXPORT MorphologyAdvState {
public:
    MorphologyAdvState();
    ~MorphologyAdvState();

    MorphologyAdvState(const MorphologyAdvState&) = delete;
    MorphologyAdvState& operator=(const MorphologyAdvState&) = delete;
};

#endif
