#ifndef IMAGEPROCESSOR_MORPHOLOGYADVSTATE_H
#define IMAGEPROCESSOR_MORPHOLOGYADVSTATE_H

#include "ImageProcessor/export.h"

class LxImage;
struct IppiMorphAdvState;

// The facade's single-entry cache of an advanced-morphology state, used by open and close
// under the facade's mutex. It owns what it holds, so it cannot be copied.
class LX_IMAGEPROCESSOR_EXPORT MorphologyAdvState {
public:
    MorphologyAdvState();
    ~MorphologyAdvState();

    MorphologyAdvState(const MorphologyAdvState&) = delete;
    MorphologyAdvState& operator=(const MorphologyAdvState&) = delete;

    // Builds a state for the image's ROI size and channel count with a (2 radius + 1) square
    // or disc; true when the primitive succeeded. A null image changes nothing.
    bool createState(LxImage* image, int radius, bool disc);
    // A state fitting the arguments, built when the cached one does not; null when none
    // could be built.
    IppiMorphAdvState* getState(LxImage* image, int radius, bool disc);

private:
    IppiMorphAdvState* state;
    int channels;
    bool disc;
    LxImage* mask;
    int roiWidth;
    int roiHeight;
    int maskWidth;
    int maskHeight;
};

#endif
