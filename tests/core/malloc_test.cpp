// Aligned allocators: null on bad sizes, 32-byte aligned blocks and rows, padded steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "ImageProcessor/primitives.h"
#include "primitives/core/internal.h"

namespace {

// A pointer is 32-byte aligned exactly when its low five bits are zero.
bool aligned32(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 31) == 0; }

TEST(Malloc, RejectsLengthsBelowOne) {
    // The length is a signed int, so zero, negative values and INT_MIN must all be refused rather
    // than converted to a huge size.
    EXPECT_EQ(ippMalloc(0), nullptr);
    EXPECT_EQ(ippMalloc(-1), nullptr);
    EXPECT_EQ(ippMalloc(std::numeric_limits<int>::min()), nullptr);
    // Freeing null must be accepted by all three free routines.
    ippFree(nullptr);
    ippiFree(nullptr);
    ippsFree(nullptr);
}

TEST(Malloc, BlocksAreAlignedAndWhollyUsable) {
    // Lengths straddle multiples of 32 and include a large odd one, so any padding or rounding
    // inside the allocator is exercised.
    for (int len : {1, 2, 3, 4, 5, 31, 32, 33, 63, 64, 100, 4096, 100003}) {
        // Several live blocks at once, so the system allocator hands out differing offsets.
        void* p[5];
        for (auto& q : p) {
            q = ippMalloc(len);
            ASSERT_NE(q, nullptr);
            EXPECT_TRUE(aligned32(q)) << len;
            std::memset(q, 0xA5, size_t(len)); // the sanitizer build checks the extent
        }
        for (auto& q : p) ippFree(q);
    }
}

using ImageAlloc = void* (*)(int, int, int*);
// Adapts each typed image allocator to one void* signature so differing pixel types can share a
// single table.
template <typename T, T* (*F)(int, int, int*)>
void* erase(int w, int h, int* s) { return F(w, h, s); }

// bytesPerPixel counts all four channels for AC4, so 16u_AC4 uses 8 bytes per pixel and 32f_C3
// uses 12.
struct ImageAllocCase { const char* name; ImageAlloc fn; int bytesPerPixel; };
const ImageAllocCase kImageAllocs[] = {
    {"8u_C1", erase<Ipp8u, ippiMalloc_8u_C1>, 1},     {"8u_C2", erase<Ipp8u, ippiMalloc_8u_C2>, 2},
    {"8u_C3", erase<Ipp8u, ippiMalloc_8u_C3>, 3},     {"8u_AC4", erase<Ipp8u, ippiMalloc_8u_AC4>, 4},
    {"16s_C1", erase<Ipp16s, ippiMalloc_16s_C1>, 2},  {"16u_C1", erase<Ipp16u, ippiMalloc_16u_C1>, 2},
    {"16u_C3", erase<Ipp16u, ippiMalloc_16u_C3>, 6},  {"16u_AC4", erase<Ipp16u, ippiMalloc_16u_AC4>, 8},
    {"32f_C1", erase<Ipp32f, ippiMalloc_32f_C1>, 4},  {"32f_C3", erase<Ipp32f, ippiMalloc_32f_C3>, 12},
};

TEST(ImageMalloc, StepIsTheRowPaddedTo32Bytes) {
    for (const ImageAllocCase& a : kImageAllocs) {
        for (int w : {1, 2, 3, 5, 8, 10, 11, 31, 32, 33, 64, 65}) {
            for (int h : {1, 2, 7}) {
                SCOPED_TRACE(::testing::Message() << a.name << " " << w << "x" << h);
                int step = -1;
                Ipp8u* p = static_cast<Ipp8u*>(a.fn(w, h, &step));
                ASSERT_NE(p, nullptr);
                const int row = w * a.bytesPerPixel;
                // Together these checks mean step is the row rounded up to the next multiple of
                // 32: 8u_C3 at width 11 gives a 33-byte row and a 64-byte step.
                EXPECT_EQ(step % 32, 0);
                EXPECT_GE(step, row);
                EXPECT_LT(step - row, 32);
                for (int y = 0; y < h; ++y) {
                    EXPECT_TRUE(aligned32(p + y * step));
                    // Writing the whole step, not just the row, shows that the padding of every
                    // row is owned memory.
                    std::memset(p + y * step, y, size_t(step));
                }
                ippiFree(p);
            }
        }
    }
}

TEST(ImageMalloc, Examples) {
    struct Ex { ImageAlloc fn; int w, h, step; };
    // Worked cases: 30 bytes round to 32, 33 to 64, 32f_C3 at width 3 gives 36 and rounds to 64,
    // and 16u_AC4 at width 4 is exactly 32.
    const Ex examples[] = {
        {erase<Ipp8u, ippiMalloc_8u_C3>, 10, 5, 32},
        {erase<Ipp8u, ippiMalloc_8u_C1>, 33, 2, 64},
        {erase<Ipp32f, ippiMalloc_32f_C3>, 3, 1, 64},
        {erase<Ipp16u, ippiMalloc_16u_AC4>, 4, 1, 32},
    };
    for (const Ex& e : examples) {
        int step = 0;
        void* p = e.fn(e.w, e.h, &step);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(step, e.step) << e.w << "x" << e.h;
        ippiFree(p);
    }
}

TEST(ImageMalloc, BadArguments) {
    for (const ImageAllocCase& a : kImageAllocs) {
        SCOPED_TRACE(a.name);
        for (IppiSize s : {IppiSize{0, 10}, IppiSize{10, 0}, IppiSize{-1, 5}, IppiSize{5, -3}, IppiSize{0, 0}}) {
            // Step starts at 77 so the check below sees that a rejected size writes 0 to it.
            int step = 77;
            EXPECT_EQ(a.fn(s.width, s.height, &step), nullptr);
            EXPECT_EQ(step, 0) << s.width << "x" << s.height;
        }
        // A missing step pointer also yields null, with either good or bad sizes.
        EXPECT_EQ(a.fn(10, 10, nullptr), nullptr);
        EXPECT_EQ(a.fn(0, 10, nullptr), nullptr);
    }
}

TEST(ImageMalloc, SizesBeyondTheIntLengthGiveNull) {
    int step = 0;
    // 2^31 bytes: the length no longer fits.
    EXPECT_EQ(ippiMalloc_8u_C1(65536, 32768, &step), nullptr);
    // The step is still reported for a size that fails, because the row itself (65536 bytes) fits
    // in an int.
    EXPECT_EQ(step, 65536);
    // 2^32 + 2^16 bytes would wrap to a 64 KiB block in 32-bit arithmetic.
    EXPECT_EQ(ippiMalloc_8u_C1(65536, 65537, &step), nullptr);
    // A 12-MiB row times 4096 rows is 48 GiB; the step 12 << 20 is still written.
    EXPECT_EQ(ippiMalloc_32f_C3(1 << 20, 1 << 12, &step), nullptr);
    EXPECT_EQ(step, 12 << 20);
    // A row that alone overflows.
    EXPECT_EQ(ippiMalloc_32f_C3(std::numeric_limits<int>::max(), 1, &step), nullptr);
    // 2^28 pixels of 8 bytes make a 2^31-byte row, one past INT_MAX.
    EXPECT_EQ(ippiMalloc_16u_AC4(1 << 28, 1, &step), nullptr);
}

TEST(SignalMalloc, ElementCounts) {
    EXPECT_EQ(ippsMalloc_64f(0), nullptr);
    EXPECT_EQ(ippsMalloc_64f(-5), nullptr);
    // INT_MAX / 8 + 1 is 2^28 elements, and 8 times that is 2^31 bytes, which does not fit in an
    // int.
    EXPECT_EQ(ippsMalloc_64f(std::numeric_limits<int>::max() / 8 + 1), nullptr) << "8 x n must not wrap";
    EXPECT_EQ(ippsMalloc_32s(std::numeric_limits<int>::max() / 4 + 1), nullptr);
    EXPECT_EQ(ippsMalloc_8u(0), nullptr);
    EXPECT_EQ(ippsMalloc_32s(0), nullptr);
    Ipp64f* d = ippsMalloc_64f(7);
    Ipp32s* s = ippsMalloc_32s(9);
    Ipp8u* b = ippsMalloc_8u(13);
    ASSERT_TRUE(d && s && b);
    EXPECT_TRUE(aligned32(d) && aligned32(s) && aligned32(b));
    for (int i = 0; i < 7; ++i) d[i] = i;
    for (int i = 0; i < 9; ++i) s[i] = i;
    std::memset(b, 1, 13);
    ippsFree(d);
    ippsFree(s);
    // A signal block is released through ippFree here, so the test treats both free routines as
    // able to take it.
    ippFree(b);
}

} // namespace
