/*
 * Builds against the package headers and exits 0 only if a 10 by 5 three-channel allocation has
 * step 32 and swapRB on a filled image returns 0 with 30 first.
 */
#include <ImageProcessor/LxImageProcessor.h>
#include <ImageProcessor/primitives.h>
#include <cstdio>

int main() {
    int step = 0;
    Ipp8u* p = ippiMalloc_8u_C3(10, 5, &step);
    ippiFree(p);
    LxImage image(8, 4, 3, nullptr, 4);
    image.fillColor(10, 20, 30, false);
    LxImageProcessor* processor = LxImageProcessor::getInstance(nullptr);
    int code = processor->swapRB(&image, nullptr);
    std::printf("%s, step %d, swapRB code %d\n", ippGetStatusString(0), step, code);
    return step == 32 && code == 0 && image.data[0] == 30 ? 0 : 1;
}
