// Faults a hostile or concurrent caller could reach: each case failed before its fix.
#include "pixel_fixture.h"

#include "ImageProcessor/primitives.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace pixtest;

namespace {

// An image over a caller's buffer of exactly step x height bytes (so ASan sees any byte
// past it), with a step of the caller's choosing; the buffer is the caller's to free.
struct ForeignImage {
    ForeignImage(int w, int h, int channels, int step) : buffer(new uint8_t[size_t(step) * h]) {
        for (int i = 0; i < step * h; ++i)
            buffer[i] = uint8_t(i * 7 + 3);
        image.data = buffer.get();
        image.step = step;
        image.channels = channels;
        image.width = w;
        image.height = h;
        image.roi = {0, 0, w, h};
    }
    ~ForeignImage() { image.data = nullptr; }
    int at(int x, int y, int c = 0) const { return buffer[size_t(y) * image.step + x * image.channels + c]; }

    std::unique_ptr<uint8_t[]> buffer;
    LxImage image;
};

} // namespace

// Two threads on their own images, one failing on every call: each call returns and reads
// its own code, and nothing is corrupted (the TSan and ASan builds run this too).
TEST(Reliability, ConcurrentOperationsKeepTheirOwnRecords) {
    std::atomic<int> wrong{0};
    auto worker = [&](bool failing) {
        auto image = pattern(24, 16, 1);
        for (int i = 0; i < 1500; ++i) {
            if (failing) {
                if (facade().invert(nullptr, nullptr) != 7 || facade().getCode() != 7
                    || facade().getErrorObj().getFunction() != QLatin1String("invert"))
                    ++wrong;
            } else {
                LxImage copy(*image);
                if (facade().invert(&copy, nullptr) != 0 || facade().getCode() != 0 || facade().getErrorObj().getCode() != 0)
                    ++wrong;
            }
            // The shared record may be read at any time through the base.
            const LxAppError& shared = facade();
            (void)shared.getMessage();
        }
    };
    // getInstance takes no lock: run alone, this test must create the facade before its threads.
    facade();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(worker, t % 2 == 0);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// In-place curves and inversion on images whose step is not the 4-byte step: rows without
// padding (shorter) and rows of an allocator's alignment (longer).
TEST(Reliability, InPlaceOperationsUseTheImagesOwnStep) {
    static int low[3] = {50, 50, 50}, high[3] = {200, 200, 200};
    static double gammas[3] = {1, 1, 1};
    struct Case {
        const char* what;
        int channels;
        int (*run)(LxImage*);
        int (*expect)(int sample);
    } cases[] = {
        {"invert", 1, [](LxImage* i) { return facade().invert(i, nullptr); }, [](int v) { return 255 - v; }},
        {"lut", 1, [](LxImage* i) { return facade().lut(i, 1.0, nullptr); }, nullptr},
        {"lut3", 3, [](LxImage* i) { return facade().lut3(i, gammas, nullptr); }, nullptr},
        {"contrast", 3, [](LxImage* i) { return facade().contrast(i, low, high, nullptr); },
         [](int v) { return v <= 50 ? 0 : v >= 200 ? 255 : (v - 50) * 255 / 150; }},
        {"contrast", 1, [](LxImage* i) { return facade().contrast(i, low, high, nullptr); },
         [](int v) { return v <= 50 ? 0 : v >= 200 ? 255 : (v - 50) * 255 / 150; }},
    };
    for (const Case& c : cases)
        for (int extra : {0, 15}) {
            SCOPED_TRACE(std::string(c.what) + (extra ? " long step" : " short step"));
            const int w = 17, h = 5;
            ForeignImage f(w, h, c.channels, w * c.channels + extra);
            const std::vector<uint8_t> before(f.buffer.get(), f.buffer.get() + f.image.step * h);
            ASSERT_EQ(c.run(&f.image), 0);
            bool changed = false;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < c.channels; ++k) {
                        const int old = before[size_t(y) * f.image.step + x * c.channels + k];
                        changed = changed || f.at(x, y, k) != old;
                        if (c.expect) {
                            EXPECT_NEAR(f.at(x, y, k), c.expect(old), 1) << x << "," << y;
                        }
                    }
            EXPECT_TRUE(changed) << "the result must reach the caller's buffer";
            for (int y = 0; y < h; ++y)
                for (int i = w * c.channels; i < f.image.step; ++i)
                    EXPECT_EQ(f.buffer[size_t(y) * f.image.step + i], before[size_t(y) * f.image.step + i]) << "padding";
        }
}

TEST(Reliability, ImageCopiesUseEachImagesOwnStep) {
    for (int extra : {0, 15}) {
        ForeignImage f(17, 5, 3, 17 * 3 + extra);
        LxImage copy(f.image);
        ASSERT_NE(copy.data, nullptr);
        LxImage assigned(17, 5, 3);
        assigned = f.image;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 17; ++x)
                for (int c = 0; c < 3; ++c) {
                    EXPECT_EQ(at(copy, x, y, c), f.at(x, y, c));
                    EXPECT_EQ(at(assigned, x, y, c), f.at(x, y, c));
                }
        // And back into the foreign image, whose step differs from the copy's.
        LxImage other = *pattern(17, 5, 3, 4);
        f.image = other;
        EXPECT_EQ(f.at(16, 4, 2), at(other, 16, 4, 2));
    }
}

// A buffer filed in the pool under another image's shape would later be handed to an image
// it cannot hold.
TEST(Reliability, SwapBuffersOnlyBetweenEqualShapes) {
    LxImage::setUseMemPool(true, 1 << 20);
    {
        auto small = pattern(4, 4, 1);
        auto large = pattern(64, 64, 1);
        uchar* smallData = small->data;
        facade().swapBuffers(small.get(), large.get());
        EXPECT_EQ(small->data, smallData) << "refused: widths and heights differ";
        auto same = pattern(4, 4, 3);
        facade().swapBuffers(small.get(), same.get());
        EXPECT_EQ(small->channels, 3);
        EXPECT_EQ(same->channels, 1);
    }
    {
        LxImage again(64, 64, 1);
        std::memset(again.data, 1, size_t(again.step) * 64);
    }
    LxImage::setUseMemPool(false, 0);
    LxImage::clearMemPool();
}

TEST(Reliability, AdaptiveThresholdRefusesBlocksLargerThanTheImage) {
    auto src = pattern(17, 5, 1);
    EXPECT_EQ(facade().adaptTreshold(src.get(), nullptr, 2000001, 0.0), 5);
    EXPECT_EQ(facade().adaptTreshold(src.get(), nullptr, 35, 0.0), 0) << "twice the larger side plus one still runs";
}

TEST(Reliability, DestinationThatIsTheSource) {
    auto image = makeImage(4, 4, 1, [](int x, int, int) { return x; });
    ASSERT_EQ(facade().mirror(LxImageProcessor::Vertical, image.get(), image.get()), 0);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(at(*image, x, 0), 3 - x);

    auto src = pattern(6, 4, 3);
    const LxImage before(*src);
    setRoi(*src, 2, 1, 6, 4); // partly outside: the copied part must come from the source
    ASSERT_EQ(facade().copy(src.get(), src.get()), 0);
    EXPECT_EQ(at(*src, 0, 0, 1), at(before, 2, 1, 1));
    EXPECT_EQ(at(*src, 3, 2, 0), at(before, 5, 3, 0));
    EXPECT_EQ(at(*src, 4, 0), 0);

    auto a = pattern(8, 4, 1, 1);
    auto b = pattern(8, 4, 1, 2);
    const LxImage aBefore(*a);
    setRoi(*a, 2, 1, 4, 2);
    ASSERT_EQ(facade().orLgc(a.get(), b.get(), a.get()), 0);
    EXPECT_EQ(at(*a, 3, 1), at(aBefore, 5, 2) | at(*b, 5, 2));
}

// The caller passes only the values the layout uses.
TEST(Reliability, MulCReadsOnlyTheFactorsItUses) {
    for (int channels : {1, 3, 4}) {
        auto image = pattern(5, 3, channels);
        std::unique_ptr<uint[]> value(new uint[channels == 4 ? 3 : channels]);
        for (int k = 0; k < (channels == 4 ? 3 : channels); ++k)
            value[k] = 255;
        const auto before = bytes(*image);
        EXPECT_EQ(facade().mulC(image.get(), value.get(), false, nullptr), 0);
        EXPECT_EQ(bytes(*image), before);
    }
}

TEST(Reliability, HugeHeadersAreRefusedWithoutOverflow) {
    uint8_t pixels[64] = {};
    LxImage fake[3];
    for (LxImage& f : fake) {
        f.data = pixels;
        f.width = 0x30000000;
        f.height = 1;
        f.channels = 3;
        f.step = 16;
    }
    uchar *d, *m, *b;
    EXPECT_FALSE(facade().findOrder(&fake[0], &fake[1], &fake[2], d, m, b));
    for (LxImage& f : fake)
        f.data = nullptr;
}
