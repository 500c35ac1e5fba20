#include <ImageProcessor/primitives.h>
#include <cstdio>

int main() {
    int step = 0;
    Ipp8u* p = ippiMalloc_8u_C3(10, 5, &step);
    std::printf("%s, step %d\n", ippGetStatusString(0), step);
    ippiFree(p);
    return step == 32 ? 0 : 1;
}
