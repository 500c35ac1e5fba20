// 32-byte aligned blocks. The system block's address is kept in the pointer-sized
// slot just below the aligned pointer, which always lies at least one slot into the block.
#include "primitives/core/internal.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr size_t kAlign = 32;
constexpr size_t kSlot = sizeof(void*);
// Enough room to align and keep the slot below the aligned pointer.
constexpr size_t kOverhead = kAlign + kSlot;

void* aligned_block(size_t length) {
    if (length > std::numeric_limits<size_t>::max() - kOverhead) return nullptr;
    void* block = std::malloc(length + kOverhead);
    if (!block) return nullptr;
    uintptr_t p = (reinterpret_cast<uintptr_t>(block) + kSlot + kAlign - 1) & ~uintptr_t(kAlign - 1);
    reinterpret_cast<void**>(p)[-1] = block;
    return reinterpret_cast<void*>(p);
}

// Row step padded to 32 bytes; null when the image would not fit the allocator's int length.
template <typename T>
T* image_block(int width, int height, int* pStep, int bytesPerPixel) {
    if (!pStep) return nullptr;
    if (width < 1 || height < 1) {
        *pStep = 0;
        return nullptr;
    }
    int64_t step = (int64_t(width) * bytesPerPixel + 31) & ~int64_t(31);
    int64_t total = step * height;
    *pStep = step > std::numeric_limits<int>::max() ? 0 : int(step);
    if (step > std::numeric_limits<int>::max() || total > std::numeric_limits<int>::max()) return nullptr;
    return static_cast<T*>(ippMalloc(int(total)));
}

// n elements; null when n < 1 or the byte count does not fit the allocator's int length.
template <typename T>
T* signal_block(int n) {
    if (n < 1 || n > std::numeric_limits<int>::max() / int(sizeof(T))) return nullptr;
    return static_cast<T*>(ippMalloc(n * int(sizeof(T))));
}

} // namespace

extern "C" {

IP_API void* ippMalloc(int length) {
    if (length < 1) return nullptr;
    return aligned_block(size_t(length));
}

IP_API void ippFree(void* ptr) {
    if (ptr) std::free(static_cast<void**>(ptr)[-1]);
}

IP_API Ipp8u* ippiMalloc_8u_C1(int w, int h, int* s) { return image_block<Ipp8u>(w, h, s, 1); }
IP_API Ipp8u* ippiMalloc_8u_C2(int w, int h, int* s) { return image_block<Ipp8u>(w, h, s, 2); }
IP_API Ipp8u* ippiMalloc_8u_C3(int w, int h, int* s) { return image_block<Ipp8u>(w, h, s, 3); }
IP_API Ipp8u* ippiMalloc_8u_AC4(int w, int h, int* s) { return image_block<Ipp8u>(w, h, s, 4); }
IP_API Ipp16s* ippiMalloc_16s_C1(int w, int h, int* s) { return image_block<Ipp16s>(w, h, s, 2); }
IP_API Ipp16u* ippiMalloc_16u_C1(int w, int h, int* s) { return image_block<Ipp16u>(w, h, s, 2); }
IP_API Ipp16u* ippiMalloc_16u_C3(int w, int h, int* s) { return image_block<Ipp16u>(w, h, s, 6); }
IP_API Ipp16u* ippiMalloc_16u_AC4(int w, int h, int* s) { return image_block<Ipp16u>(w, h, s, 8); }
IP_API Ipp32f* ippiMalloc_32f_C1(int w, int h, int* s) { return image_block<Ipp32f>(w, h, s, 4); }
IP_API Ipp32f* ippiMalloc_32f_C3(int w, int h, int* s) { return image_block<Ipp32f>(w, h, s, 12); }

IP_API void ippiFree(void* ptr) { ippFree(ptr); }

IP_API Ipp64f* ippsMalloc_64f(int len) { return signal_block<Ipp64f>(len); }
Ipp8u* ippsMalloc_8u(int len) { return signal_block<Ipp8u>(len); }
Ipp32s* ippsMalloc_32s(int len) { return signal_block<Ipp32s>(len); }

void ippsFree(void* ptr) { ippFree(ptr); }

} // extern "C"
