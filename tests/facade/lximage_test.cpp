/*
 * Exercises LxImage, an 8-bit interleaved image whose rows are padded to a multiple of four bytes,
 * through Google Test. The pool tests use the LxImageTest fixture, which switches the static
 * buffer pool off and empties it around each test, and read the pooled byte count through
 * pooledBytes under the pool's mutex. The other suites check the constructors, copy and
 * assignment, the byte, 16-bit and float setters, ROI handling, getDataAt, fillColor and swapRB.
 * They also check the QImage and IplImage views and the two RGB conversions with their error
 * codes. Helpers from pixel_fixture.h (at, bytes) read single samples and whole padded buffers for
 * comparison.
 */
#include "ImageProcessor/LxImage.h"
#include "pixel_fixture.h"

#include <gtest/gtest.h>

#include <QMutexLocker>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Takes thePoolMutex before reading theMemPoolSize so the read cannot interleave with a thread
// returning or taking a buffer; the count is in width*height*channels units, as the accounting
// test below shows.
qint64 pooledBytes() {
    QMutexLocker lock(&LxImage::thePoolMutex);
    return LxImage::theMemPoolSize;
}

using pixtest::at;
using pixtest::bytes;

// Every byte of the buffer gets a value derived from its offset (padding included).
void fillPattern(LxImage& image, int seed = 0) {
    // Values wrap through uchar, so with seed 0 offset 3 holds 21 and offset 40 holds 280 mod 256
    // = 24; writing up to step*height makes padding bytes differ too, so copies that skip padding
    // are caught.
    for (int i = 0; i < image.step * image.height; ++i) image.data[i] = uchar(i * 7 + seed);
}

// Each ROI field is compared separately so a failure names the field that differs.
void expectRoi(const LxImage& image, int x, int y, int w, int h) {
    EXPECT_EQ(image.roi.x, x);
    EXPECT_EQ(image.roi.y, y);
    EXPECT_EQ(image.roi.width, w);
    EXPECT_EQ(image.roi.height, h);
}

// Each test starts and ends with the pool off and empty, so no buffer outlives the test.
class LxImageTest : public testing::Test {
protected:
    // Passing limit 0 also resets theMemPoolLimit, which the first pool test relies on when it
    // expects 0.
    void SetUp() override { LxImage::setUseMemPool(false, 0); }
    void TearDown() override { LxImage::setUseMemPool(false, 0); }
};

// ---------------------------------------------------------------- pool

TEST_F(LxImageTest, PoolIsOffByDefaultAndFreesAtOnce) {
    // These checks see the state SetUp just set: pool off, limit 0.
    EXPECT_FALSE(LxImage::theUseMemPool);
    EXPECT_EQ(LxImage::theMemPoolLimit, 0);
    { LxImage image(16, 8, 3); ASSERT_NE(image.data, nullptr); }
    // With the pool off the destroyed image's buffer is released, not kept, so nothing is counted.
    EXPECT_EQ(pooledBytes(), 0);

    // Turning the pool on with limit 0 means any buffer would exceed the limit, so each one is
    // still released.
    LxImage::setUseMemPool(true, 0);
    { LxImage image(16, 8, 3); }
    EXPECT_EQ(pooledBytes(), 0) << "limit 0 pools nothing";
}

TEST_F(LxImageTest, PoolAccountsWidthHeightChannelsAndHonoursTheLimit) {
    // The step for 10 pixels of 3 channels is 30 rounded up to 32, so 192 bytes are allocated,
    // while the pool counts 180.
    const qint64 bytes = 10 * 6 * 3; // not the allocated size
    // A limit of 359 admits one 180-byte buffer but not a second, since 360 would exceed it.
    LxImage::setUseMemPool(true, 2 * bytes - 1);
    {
        // Both buffers are handed back at the end of this scope; the first fits under the limit,
        // the second is released.
        LxImage a(10, 6, 3), b(10, 6, 3);
    }
    EXPECT_EQ(pooledBytes(), bytes) << "the second buffer would exceed the limit";

    // A limit of 179 is below a single buffer; clearMemPool drops the 180 bytes already held, so
    // the next return is refused and the count stays 0.
    LxImage::setUseMemPool(true, bytes - 1);
    LxImage::clearMemPool();
    { LxImage a(10, 6, 3); }
    EXPECT_EQ(pooledBytes(), 0);
}

// Buffers are matched on the exact (width, height, channels) triple and handed out first in, first
// out.
TEST_F(LxImageTest, PoolHandsOutOnlyTheExactTripleOldestFirst) {
    LxImage::setUseMemPool(true, 1 << 20);
    auto a = std::make_unique<LxImage>(64, 32, 3);
    auto b = std::make_unique<LxImage>(64, 32, 3);
    uchar* first = a->data;
    uchar* second = b->data;
    // a is released before b, so first enters the pool before second.
    a.reset();
    b.reset();
    EXPECT_EQ(pooledBytes(), 2 * 64 * 32 * 3);

    // Each of these has the same byte count or the same width and height as the pooled buffers but
    // a different triple, so each gets a fresh buffer and the pool keeps its 12288 bytes.
    LxImage transposed(32, 64, 3), gray(64, 32, 1), fourChannel(64, 32, 4);
    for (uchar* p : {transposed.data, gray.data, fourChannel.data}) {
        EXPECT_NE(p, first);
        EXPECT_NE(p, second);
    }
    EXPECT_EQ(pooledBytes(), 2 * 64 * 32 * 3);

    // c matches the triple and receives the buffer that was returned earliest; d then takes the
    // other, leaving the pool empty.
    LxImage c(64, 32, 3);
    EXPECT_EQ(c.data, first);
    LxImage d(64, 32, 3);
    EXPECT_EQ(d.data, second);
    EXPECT_EQ(pooledBytes(), 0);
}

// (2, 1, 1) and (1, 4097, 1) share the packed key (w << 16) + (h << 4) + c.
TEST_F(LxImageTest, PoolNeverMixesTriplesWhosePackedKeysCollide) {
    // 1 MiB is ample for every buffer in this test, so the limit never refuses one.
    LxImage::setUseMemPool(true, 1 << 20);
    uchar* small;
    {
        LxImage tiny(2, 1, 1);
        small = tiny.data;
    }
    // The 2x1x1 buffer is counted as 2 bytes; its allocation is only one 4-byte row.
    ASSERT_EQ(pooledBytes(), 2);

    // Both triples pack to 131089 (131072 + 16 + 1 and 65536 + 65552 + 1), yet the tall image
    // needs 4097 rows of 4 bytes, so it must get its own buffer and the 2-byte entry must stay
    // pooled.
    LxImage tall(1, 4097, 1);
    ASSERT_NE(tall.data, nullptr);
    EXPECT_NE(tall.data, small);
    std::memset(tall.data, 0x5a, size_t(tall.step) * tall.height); // the whole buffer is its own
    EXPECT_EQ(pooledBytes(), 2);

    // The small buffer is still waiting under its own triple and is handed out here.
    LxImage again(2, 1, 1);
    EXPECT_EQ(again.data, small);
}

TEST_F(LxImageTest, ClearAndSwitchOffEmptyThePool) {
    LxImage::setUseMemPool(true, 1 << 20);
    { LxImage a(8, 8, 1), b(8, 8, 3); }
    // 8*8*1 + 8*8*3 = 64 + 192 = 256, written as 8*8*4.
    EXPECT_EQ(pooledBytes(), 8 * 8 * 4);
    // clearMemPool empties the pool but leaves it enabled, so the next release is pooled again.
    LxImage::clearMemPool();
    EXPECT_EQ(pooledBytes(), 0);
    EXPECT_TRUE(LxImage::theUseMemPool);

    { LxImage a(8, 8, 1); }
    EXPECT_EQ(pooledBytes(), 64);
    // Switching off empties the pool yet still stores the new limit, and later releases are freed
    // at once.
    LxImage::setUseMemPool(false, 12345);
    EXPECT_EQ(pooledBytes(), 0);
    EXPECT_FALSE(LxImage::theUseMemPool);
    EXPECT_EQ(LxImage::theMemPoolLimit, 12345);
    { LxImage a(8, 8, 1); }
    EXPECT_EQ(pooledBytes(), 0);
}

// Setters and conversions hand their old buffer back under its old dimensions.
TEST_F(LxImageTest, SettersAndConversionsReturnBuffersUnderTheirOwnTriple) {
    LxImage::setUseMemPool(true, 1 << 20);
    LxImage image(6, 4, 1);
    uchar* grayBuffer = image.data;
    // A different channel count with a null source allocates a new 3-channel buffer without
    // copying and hands the 1-channel buffer back under (6, 4, 1), which is 24 bytes.
    image.setImage(6, 4, 3, nullptr);
    EXPECT_EQ(pooledBytes(), 6 * 4 * 1);
    // The image is already 3-channel, so this succeeds without touching the pool and the count
    // stays 24.
    ASSERT_TRUE(image.convertToRGB().getCode() == 0);
    // gray has the triple of the returned buffer, so it receives exactly that buffer and the pool
    // is empty.
    LxImage gray(6, 4, 1);
    EXPECT_EQ(gray.data, grayBuffer);
    // grayToRGB gives the 1-channel buffer back, restoring the count to 24 bytes.
    ASSERT_EQ(gray.grayToRGB().getCode(), 0);
    EXPECT_EQ(pooledBytes(), 6 * 4 * 1);
}

// The conversions take their 3-channel buffer from the pool like any other image.
TEST_F(LxImageTest, ConversionsTakeTheirNewBufferFromThePool) {
    LxImage::setUseMemPool(true, 1 << 20);
    for (int channels : {1, 4}) {
        // Emptying the pool each pass leaves the freshly released 3-channel buffer as its only
        // entry.
        LxImage::clearMemPool();
        uchar* pooled;
        {
            LxImage rgb(6, 4, 3);
            pooled = rgb.data;
        }
        LxImage image(6, 4, channels);
        fillPattern(image);
        ASSERT_EQ((channels == 1 ? image.grayToRGB() : image.convertToRGB()).getCode(), 0);
        // The conversion's new 3-channel buffer is the pooled one, and the old 1- or 4-channel
        // buffer replaces it, so the count is 24 or 96 bytes.
        EXPECT_EQ(image.data, pooled) << channels;
        EXPECT_EQ(pooledBytes(), 6 * 4 * channels) << "only the old buffer is left in the pool";
    }
}

TEST_F(LxImageTest, PoolSurvivesConcurrentTakeAndGive) {
    // The sizes count 128, 384, 140, 297 and 140 bytes, so the 3000-byte limit is reached and both
    // pooling and refusal happen while threads race; 7x5x4 and 5x7x4 share a byte count but not a
    // triple.
    LxImage::setUseMemPool(true, 3000);
    const std::tuple<int, int, int> sizes[] = {{16, 8, 1}, {16, 8, 3}, {7, 5, 4}, {33, 3, 3}, {5, 7, 4}};
    std::vector<std::thread> threads;
    // Each thread increments only its own element, so the counters need no locking.
    std::vector<int> faults(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Offsetting by t makes the threads ask for different triples at the same moment.
                const auto& s = sizes[(i + t) % 5];
                LxImage image(std::get<0>(s), std::get<1>(s), std::get<2>(s));
                if (!image.data) { ++faults[t]; continue; }
                const size_t n = size_t(image.step) * image.height;
                // Writing the thread's own byte over the whole padded buffer and reading back the
                // last byte detects a buffer that is too small or was handed to two threads.
                std::memset(image.data, t + 1, n);
                if (image.data[n - 1] != t + 1) ++faults[t];
                if (i % 3 == 0) {
                    // The copy must get its own buffer, pooled or fresh, holding the same bytes.
                    LxImage copy(image);
                    if (copy.data == image.data || copy.data[n - 1] != t + 1) ++faults[t];
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int f : faults) EXPECT_EQ(f, 0);
    // After all threads join, the pooled total must lie between 0 and the limit.
    const qint64 size = pooledBytes();
    EXPECT_GE(size, 0);
    EXPECT_LE(size, 3000);
}

// ---------------------------------------------------------------- construction and setters

TEST(LxImageLayout, StepIsRowBytesRoundedUpToFour) {
    // correctStep rounds width*channels up to a multiple of 4: 5*3 = 15 gives 16, 7*2 = 14 gives
    // 16; a non-positive width, or a product that overflows int as with INT_MAX*4, gives 0.
    const struct { int width, channels, step; } cases[] = {
        {1, 1, 4}, {4, 1, 4}, {5, 1, 8}, {3, 3, 12}, {5, 3, 16}, {7, 2, 16}, {4, 4, 16}, {0, 3, 0},
        {-5, 3, 0}, {INT_MAX, 4, 0}, // no negative step, no overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(LxImage::correctStep(c.width, c.channels, 4), c.step) << c.width << "x" << c.channels;
}

TEST(LxImageLayout, ConstructorTakesOneToFourChannelsAndCopiesTheData) {
    LxImage empty;
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.width + empty.height + empty.channels + empty.step, 0);

    // 7 pixels of 2 channels is 14 bytes, padded to a 16-byte step, so the source covers 3 full
    // padded rows and the constructor copies all 48 bytes, padding included.
    std::vector<uchar> src(16 * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uchar(i + 1);
    LxImage two(7, 3, 2, src.data());
    ASSERT_NE(two.data, nullptr);
    EXPECT_EQ(two.step, 16);
    EXPECT_EQ(bytes(two), src);
    // A newly constructed image's ROI spans the whole image.
    expectRoi(two, 0, 0, 7, 3);

    // Channel counts outside 1 to 4 leave the image empty, with every field zero.
    for (int channels : {0, 5, -1}) {
        LxImage bad(7, 3, channels);
        EXPECT_EQ(bad.data, nullptr);
        EXPECT_EQ(bad.width + bad.height + bad.channels + bad.step, 0);
    }
}

TEST(LxImageLayout, HugeOrEmptyDimensionsGiveNoBuffer) {
    // The first three cases overflow the size computation (step times height exceeds int), the
    // rest have a zero or negative side; each must yield no buffer.
    const struct { int width, height, channels; } cases[] = {
        {INT_MAX, 2, 4}, {1 << 29, 8, 4}, {65536, 65536, 1}, {0, 5, 1}, {5, 0, 3}, {-3, 4, 3},
    };
    for (const auto& c : cases) {
        LxImage image(c.width, c.height, c.channels);
        EXPECT_EQ(image.data, nullptr) << c.width << "x" << c.height << "x" << c.channels;
        // Every method below must cope with a null buffer: no QImage, fillColor and getDataAt do
        // nothing, and grayToRGB reports an error code.
        EXPECT_EQ(image.getQImage().isNull(), true);
        image.fillColor(1, 2, 3, false);
        uchar r, g, b;
        image.getDataAt(0, 0, r, g, b, 1);
        EXPECT_EQ(image.grayToRGB().getCode() == 0, false);
    }
}

TEST(LxImageLayout, CopyIsDeepAndKeepsTheRoi) {
    LxImage image(5, 4, 3);
    fillPattern(image);
    image.setQRoi(QRect(1, 1, 2, 2));
    // The copy allocates its own buffer, takes every padded byte, keeps the ROI and has step 16
    // (15 rounded up).
    LxImage copy(image);
    EXPECT_NE(copy.data, image.data);
    EXPECT_EQ(bytes(copy), bytes(image));
    expectRoi(copy, 1, 1, 2, 2);
    EXPECT_EQ(copy.step, 16);
}

TEST(LxImageLayout, AssignmentCopiesPixelsAndRoi) {
    LxImage src(5, 4, 3);
    fillPattern(src, 3);
    src.setQRoi(QRect(1, 2, 3, 1));

    // Equal dimensions let assignment reuse the destination's existing buffer.
    LxImage same(5, 4, 3);
    uchar* kept = same.data;
    same = src;
    EXPECT_EQ(same.data, kept);
    EXPECT_EQ(bytes(same), bytes(src));
    expectRoi(same, 1, 2, 3, 1);

    // Different dimensions make the destination take on the source's width, channels and step.
    LxImage other(2, 2, 1);
    other = src;
    EXPECT_EQ(other.width, 5);
    EXPECT_EQ(other.channels, 3);
    EXPECT_EQ(bytes(other), bytes(src));
    expectRoi(other, 1, 2, 3, 1);

    // Self-assignment must leave the bytes intact.
    other = other;
    EXPECT_EQ(bytes(other), bytes(src));

    // The setters refuse two channels and empty images; assignment still copies them.
    LxImage two(3, 2, 2);
    fillPattern(two, 9);
    other = two;
    EXPECT_EQ(other.channels, 2);
    EXPECT_EQ(bytes(other), bytes(two));
    // Assigning a default image releases the buffer and zeroes every field.
    other = LxImage();
    EXPECT_EQ(other.data, nullptr);
    EXPECT_EQ(other.width + other.height + other.channels + other.step, 0);
}

TEST(LxImageSetters, SetImageChannelAndRoiRules) {
    LxImage image(4, 3, 3);
    fillPattern(image);
    image.setQRoi(QRect(1, 1, 2, 1));
    const std::vector<uchar> before = bytes(image);

    std::vector<uchar> src(64, 0xab);
    // Two channels are refused: channels and bytes stay as before.
    image.setImage(4, 3, 2, src.data());
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(bytes(image), before);

    image.setImage(4, 3, 3, nullptr); // same dimensions, nothing to copy
    EXPECT_EQ(bytes(image), before);

    // Same dimensions with a source copies step*height = 36 bytes and keeps the ROI.
    image.setImage(4, 3, 3, src.data());
    EXPECT_EQ(bytes(image), std::vector<uchar>(36, 0xab));
    expectRoi(image, 1, 1, 2, 1);

    // New dimensions give step 8 (5 rounded up), copy 24 bytes and reset the ROI to the whole
    // image.
    image.setImage(5, 3, 1, src.data());
    EXPECT_EQ(image.step, 8);
    EXPECT_EQ(bytes(image), std::vector<uchar>(24, 0xab));
    expectRoi(image, 0, 0, 5, 3);
}

TEST(LxImageSetters, WholeBufferCopiesNeedTheExactSize) {
    // The size overload copies only when the size equals step*height, here 8; 9 bytes or a null
    // source change nothing.
    LxImage image(3, 2, 1); // step 4, 8 bytes
    fillPattern(image);
    const std::vector<uchar> before = bytes(image);
    std::vector<uchar> src(9, 0x11);
    image.setImage(9u, src.data());
    image.setImage(8u, nullptr);
    EXPECT_EQ(bytes(image), before);
    image.setImage(8u, src.data());
    EXPECT_EQ(bytes(image), std::vector<uchar>(8, 0x11));

    std::vector<uchar> dst(9, 0);
    // getBufferCopy follows the same rule: a wrong size returns false and leaves the destination
    // untouched.
    EXPECT_FALSE(image.getBufferCopy(dst.data(), 9));
    EXPECT_EQ(dst, std::vector<uchar>(9, 0));
    EXPECT_TRUE(image.getBufferCopy(dst.data(), 8));
    EXPECT_EQ(std::vector<uchar>(dst.begin(), dst.begin() + 8), std::vector<uchar>(8, 0x11));
}

TEST(LxImageSetters, SixteenBitInputMapsTheFullRange) {
    // Packed rows: 3 pixels x 3 samples x 2 bytes, no padding.
    const std::vector<ushort> src = {0, 255, 32767, 32768, 65279, 65535, 1, 2, 3,
                                     65535, 0, 128, 256, 512, 1024, 40000, 50000, 60000};
    // The table fixes the mapping at known points: 0 stays 0, 32768 becomes 128 and 65535 becomes
    // 255.
    const std::vector<uchar> want = {0, 1, 128, 128, 254, 255, 0, 0, 0,
                                     255, 0, 1, 1, 2, 4, 156, 195, 233};
    LxImage image(4, 4, 1);
    image.setQRoi(QRect(1, 1, 1, 1));
    // A 16-bit source replaces the dimensions, gives a padded step of 12 for 9 bytes per row and
    // resets the ROI.
    image.setImage16(3, 2, 3, const_cast<ushort*>(src.data()));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.step, 12);
    expectRoi(image, 0, 0, 3, 2);
    ASSERT_NE(image.data, nullptr);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 9; ++i) EXPECT_EQ(image.data[y * 12 + i], want[y * 9 + i]) << y << "," << i;

    const std::vector<ushort> four = {65535, 0, 32768, 255};
    // Four channels are accepted, one 8-bit sample per 16-bit input.
    image.setImage16(1, 1, 4, const_cast<ushort*>(four.data()));
    EXPECT_EQ((std::vector<uchar>(image.data, image.data + 4)), (std::vector<uchar>{255, 0, 128, 1}));

    // Two channels and a null source are both refused, so the 4-channel image from above remains.
    image.setImage16(1, 1, 2, const_cast<ushort*>(four.data()));
    image.setImage16(1, 1, 3, nullptr);
    EXPECT_EQ(image.channels, 4);
}

// Float rows are width*channels*4 bytes rounded up to 32; the padding is never written.
TEST(LxImageSetters, FloatRoundTripUsesPaddedRows) {
    for (int channels : {1, 3, 4}) {
        const int width = 5, height = 3;
        // For 5 pixels this is 8 floats per row with 1 channel (20 bytes to 32), 16 with 3 (60 to
        // 64) and 24 with 4 (80 to 96).
        const int floatsPerRow = ((width * channels * 4 + 31) / 32) * 8;
        std::vector<float> src(size_t(floatsPerRow) * height, -1.0f);
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < width * channels; ++i) src[y * floatsPerRow + i] = float((y * 31 + i * 7) % 256);

        LxImage image;
        // With the range 0 to 255 every input value, already a whole number in that range, maps to
        // itself.
        image.setImage32f(width, height, channels, src.data(), 0.0f, 255.0f);
        ASSERT_NE(image.data, nullptr);
        // The 8-bit buffer still uses the usual 4-byte row padding, not the float layout.
        EXPECT_EQ(image.step, LxImage::correctStep(width, channels, 4));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < std::min(channels, 3); ++c)
                    EXPECT_EQ(at(image, x, y, c), uchar(src[y * floatsPerRow + x * channels + c]));

        // Eight extra floats of -7 catch any write beyond the last padded row.
        std::vector<float> back(src.size() + 8, -7.0f);
        EXPECT_TRUE(image.getBufferCopy32f(back.data(), 0.0f, 255.0f));
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < floatsPerRow; ++i) {
                // A float is written back only if it is a sample, and for 4 channels not the
                // fourth one of a pixel; padding and those fourth samples keep -7.
                const bool sample = i < width * channels && (channels != 4 || i % 4 != 3);
                EXPECT_EQ(back[y * floatsPerRow + i], sample ? src[y * floatsPerRow + i] : -7.0f)
                    << channels << " channels, row " << y << ", float " << i;
            }
    }
}

TEST(LxImageSetters, FloatInputKeepsAnEqualBufferAndScalesTheRange) {
    LxImage image(2, 1, 1);
    uchar* kept = image.data;
    // One row of 2 floats is padded to 32 bytes, so the source holds 8 floats.
    std::vector<float> src(8, 0.0f);
    src[0] = -1.0f;
    src[1] = 0.5f;
    image.setImage32f(2, 1, 1, src.data(), -1.0f, 1.0f);
    // Unchanged dimensions keep the existing buffer.
    EXPECT_EQ(image.data, kept);
    EXPECT_EQ(at(image, 0, 0), 0);
    EXPECT_EQ(at(image, 1, 0), 191); // 0.5 * 127.5 + 127.5 = 191.25

    // Two channels and a null source are refused, leaving the 1-channel image.
    image.setImage32f(2, 1, 2, src.data(), -1.0f, 1.0f);
    image.setImage32f(2, 1, 3, nullptr, -1.0f, 1.0f);
    EXPECT_EQ(image.channels, 1);
}

TEST(LxImageSetters, FloatCopyOfARoiLargerThanTheImageIsClipped) {
    LxImage image(3, 2, 1);
    fillPattern(image);
    // The ROI is clipped to the 3x2 image; output rows are 8 floats apart, as 3 floats (12 bytes)
    // round up to 32 bytes.
    image.setQRoi(QRect(0, 0, 50, 40));
    std::vector<float> dst(2 * 8 + 1, -3.0f);
    EXPECT_TRUE(image.getBufferCopy32f(dst.data(), 0.0f, 255.0f));
    // dst[10] is pixel (2, 1), while dst[3] is row padding and dst[16] lies past the last row, so
    // both keep -3.
    EXPECT_EQ(dst[8 + 2], float(at(image, 2, 1)));
    EXPECT_EQ(dst[3], -3.0f);
    EXPECT_EQ(dst[16], -3.0f);

    // Only pixels (0, 0) and (1, 0) are copied; part[8] would begin a second row, which this ROI
    // lacks.
    image.setQRoi(QRect(0, 0, 2, 1));
    std::vector<float> part(16, -3.0f);
    image.getBufferCopy32f(part.data(), 0.0f, 255.0f);
    EXPECT_EQ(part[1], float(at(image, 1, 0)));
    EXPECT_EQ(part[2], -3.0f);
    EXPECT_EQ(part[8], -3.0f);
}

// ---------------------------------------------------------------- region of interest

TEST(LxImageRoi, InnerRoiIsTheIntersectionWhenNotEmpty) {
    LxImage image(10, 8, 1);
    image.setInnerRoi(2, 3, 4, 2);
    expectRoi(image, 2, 3, 4, 2);
    // The intersection with the 10x8 image is 10 - 7 = 3 wide and 8 - 6 = 2 high.
    image.setInnerRoi(7, 6, 100, 100);
    expectRoi(image, 7, 6, 3, 2);
    // An empty intersection, from an outside rectangle, all-ones arguments or a zero width, leaves
    // the ROI as it was.
    image.setInnerRoi(10, 0, 5, 5); // wholly outside
    expectRoi(image, 7, 6, 3, 2);
    image.setInnerRoi(0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu);
    expectRoi(image, 7, 6, 3, 2);
    image.setInnerRoi(0, 0, 0, 5);
    expectRoi(image, 7, 6, 3, 2);
}

TEST(LxImageRoi, IsRoiInside) {
    LxImage image(10, 8, 1);
    // The ROI must lie wholly within the image; (5, 0, 6, 1) ends at 11 past width 10, and the
    // INT_MAX case checks an end that overflows int is still judged outside.
    const struct { QRect rect; bool inside; } cases[] = {
        {QRect(0, 0, 10, 8), true}, {QRect(9, 7, 1, 1), true}, {QRect(-1, 0, 2, 2), false},
        {QRect(0, -1, 2, 2), false}, {QRect(5, 0, 6, 1), false}, {QRect(0, 4, 1, 5), false},
        {QRect(QPoint(INT_MAX - 1, 0), QPoint(INT_MAX, 0)), false},
    };
    for (const auto& c : cases) {
        image.setQRoi(c.rect);
        EXPECT_EQ(image.isRoiInside(), c.inside) << c.rect.x() << "," << c.rect.y();
    }
}

// ---------------------------------------------------------------- getDataAt

TEST(LxImagePixels, DataAtAveragesTheClippedWindow) {
    LxImage image(4, 3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c) image.data[y * image.step + x * 3 + c] = uchar(10 * (y * 4 + x) + c);
    uchar r = 9, g = 9, b = 9;
    // The 3x3 window at the corner is clipped to 2x2, and the sums are divided by the 4 pixels
    // kept: (0 + 10 + 40 + 50) / 4 = 25.
    image.getDataAt(0, 0, r, g, b, 1); // pixels 0, 1, 4, 5
    EXPECT_EQ(r, (0 + 10 + 40 + 50) / 4);
    EXPECT_EQ(g, (1 + 11 + 41 + 51) / 4);
    EXPECT_EQ(b, (2 + 12 + 42 + 52) / 4);
    // Radius 0 reads one pixel: (2, 1) is pixel 6, so red is 60.
    image.getDataAt(2, 1, r, g, b, 0);
    EXPECT_EQ(r, 60);
    // All twelve pixels are averaged: (0 + 110) / 2 = 55.
    image.getDataAt(1, 1, r, g, b, 0xffffffffu); // whole image: mean of 0..110 step 10
    EXPECT_EQ(r, 55);

    // A point outside the image sets all three outputs to 0 whatever the radius.
    for (auto p : {std::make_pair(-1, 0), std::make_pair(4, 0), std::make_pair(0, 3), std::make_pair(0, -1)}) {
        r = g = b = 9;
        image.getDataAt(p.first, p.second, r, g, b, 5);
        EXPECT_EQ(r + g + b, 0);
    }
}

TEST(LxImagePixels, DataAtSumsOnlyTheLeadingSamples) {
    LxImage gray(2, 2, 1);
    std::memset(gray.data, 90, size_t(gray.step) * gray.height);
    uchar r, g, b;
    // Only as many outputs as the image has samples are filled; the rest are set to 0.
    gray.getDataAt(1, 1, r, g, b, 1);
    EXPECT_EQ(r, 90);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);

    LxImage two(1, 1, 2);
    two.data[0] = 4;
    two.data[1] = 8;
    two.getDataAt(0, 0, r, g, b, 0);
    EXPECT_EQ(r, 4);
    EXPECT_EQ(g, 8);
    EXPECT_EQ(b, 0);
}

// ---------------------------------------------------------------- fillColor and swapRB

TEST(LxImageEdit, FillColorWritesOnlyTheChosenSamples) {
    LxImage image(5, 3, 3);
    fillPattern(image);
    LxImage before(image);
    // For three channels -1 leaves that sample alone; only sample 1 of each pixel becomes 10.
    image.fillColor(-1, 10, -1, false);
    for (int i = 0; i < image.step * image.height; ++i) {
        // Bytes 15 and up in each 16-byte row are padding and must stay untouched.
        const bool sample1 = i % image.step < 15 && (i % image.step) % 3 == 1;
        EXPECT_EQ(image.data[i], sample1 ? 10 : before.data[i]) << "byte " << i;
    }

    LxImage four(3, 2, 4);
    fillPattern(four);
    // 263 is stored as its low byte, 7, and the fourth sample keeps its pattern value.
    four.fillColor(256 + 7, 8, 9, false);
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(four.data[p * 4 + 0], 7);
        EXPECT_EQ(four.data[p * 4 + 1], 8);
        EXPECT_EQ(four.data[p * 4 + 2], 9);
        EXPECT_EQ(four.data[p * 4 + 3], uchar((p * 4 + 3) * 7));
    }

    LxImage gray(3, 2, 1);
    // For one channel -2 is written as 254.
    gray.fillColor(-2, 0, 0, false);
    EXPECT_EQ(at(gray, 2, 1), 254);

    LxImage two(3, 2, 2);
    fillPattern(two);
    LxImage twoBefore(two);
    // A 2-channel image is left exactly as it was.
    two.fillColor(1, 1, 1, false);
    EXPECT_EQ(bytes(two), bytes(twoBefore));
}

TEST(LxImageEdit, FillColorStartsAtTheRoiOrAtTheOrigin) {
    LxImage image(6, 4, 1);
    std::memset(image.data, 0, size_t(image.step) * image.height);
    image.setQRoi(QRect(2, 1, 3, 2));
    // With useRoi the ROI rectangle itself is filled; without it a rectangle of the ROI's size
    // from the origin is filled, and the ROI is kept.
    image.fillColor(5, 0, 0, true);
    image.fillColor(9, 0, 0, false); // the ROI's size from pixel (0, 0)
    const char* want[] = {"999000", "999550", "005550", "000000"};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(at(image, x, y), want[y][x] - '0') << x << "," << y;
    expectRoi(image, 2, 1, 3, 2);
}

// Whether pixel (x, y) lies in the span starting at (x0, y0) of size w x h.
bool inSpan(int x, int y, int64_t x0, int64_t y0, int64_t w, int64_t h) {
    // 64-bit bounds keep x0 + w from overflowing for ROIs near INT_MAX.
    return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
}

TEST(LxImageEdit, FillAndSwapStayInsideTheImageForAnyRoi) {
    // The ROIs include negative origins, a negative width and ends that overflow int; fillColor
    // must touch exactly the in-image part and never write outside the buffer.
    const LxImage::Roi rois[] = {{0, 0, 40, 30}, {-3, -2, 5, 4}, {4, 2, 10, 10}, {7, 0, 2, 2},
                                 {0, 0, -4, 3}, {INT_MAX - 2, 0, 10, 1}, {-5, INT_MIN, INT_MAX, INT_MAX}};
    for (const LxImage::Roi& r : rois) {
        const std::string name = std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                                 std::to_string(r.width) + "x" + std::to_string(r.height);
        for (bool useRoi : {true, false}) {
            LxImage image(5, 3, 3);
            std::memset(image.data, 0, size_t(image.step) * image.height);
            image.roi = r;
            image.fillColor(1, 2, 3, useRoi);
            // Exactly the part of the region inside the image is filled.
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(at(image, x, y, 1),
                              inSpan(x, y, useRoi ? r.x : 0, useRoi ? r.y : 0, r.width, r.height) ? 2 : 0)
                        << name << " useRoi " << useRoi << " @" << x << "," << y;
        }
        LxImage image(5, 3, 3);
        fillPattern(image);
        LxImage before(image);
        image.roi = r;
        // swapRB swaps red and blue over a span of the ROI's size starting at the origin, whatever
        // the ROI's position, clipped to the image.
        image.swapRB();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool swapped = inSpan(x, y, 0, 0, r.width, r.height);
                EXPECT_EQ(at(image, x, y, 0), at(before, x, y, swapped ? 2 : 0)) << name;
                EXPECT_EQ(at(image, x, y, 2), at(before, x, y, swapped ? 0 : 2)) << name;
            }
    }
}

TEST(LxImageEdit, SwapRBOnlyForThreeChannels) {
    LxImage four(2, 2, 4);
    fillPattern(four);
    LxImage before(four);
    // Four channels are left unchanged.
    four.swapRB();
    EXPECT_EQ(bytes(four), bytes(before));
}

// ---------------------------------------------------------------- QImage and IplImage

TEST(LxImageViews, QImageRowsForEachChannelCount) {
    for (int channels : {1, 2, 3, 4}) {
        LxImage image(5, 3, channels);
        fillPattern(image);
        const QImage q = image.getQImage(QRect());
        ASSERT_FALSE(q.isNull());
        EXPECT_EQ(q.width(), 5);
        EXPECT_EQ(q.height(), 3);
        // One and two channels give an indexed 8-bit image, three RGB32 and four ARGB32.
        EXPECT_EQ(q.format(), channels < 3 ? QImage::Format_Indexed8
                              : channels == 3 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        EXPECT_EQ(q.hasAlphaChannel(), channels == 4);
        for (int y = 0; y < 3; ++y) {
            const uchar* line = q.constScanLine(y);
            for (int x = 0; x < 5; ++x) {
                if (channels < 3) {
                    // Below three channels each line holds the first width raw bytes of the row,
                    // so for two channels these are not one sample per pixel.
                    EXPECT_EQ(line[x], image.data[y * image.step + x]) << channels << ": " << x << "," << y;
                } else {
                    for (int c = 0; c < 3; ++c) EXPECT_EQ(line[4 * x + c], at(image, x, y, c));
                    // Sample c goes to byte c of each 4-byte pixel; the fourth byte is the alpha
                    // sample for four channels and 0xff for three.
                    EXPECT_EQ(line[4 * x + 3], channels == 4 ? at(image, x, y, 3) : 0xff);
                }
            }
        }
    }
}

TEST(LxImageViews, QImageOfASubRectangle) {
    for (int channels : {1, 3, 4}) {
        LxImage image(8, 6, channels);
        fillPattern(image, channels);
        const QImage q = image.getQImage(QRect(2, 1, 3, 4));
        ASSERT_EQ(q.size(), QSize(3, 4));
        // Each QImage pixel is 1 byte for one channel and 4 bytes otherwise.
        const int bytes = channels == 1 ? 1 : 4;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
                for (int c = 0; c < std::min(channels, 3); ++c)
                    EXPECT_EQ(q.constScanLine(y)[x * bytes + c], at(image, x + 2, y + 1, c));
    }

    // Rows that are exactly the step, from the origin.
    LxImage aligned(8, 2, 1);
    // 8 one-byte pixels give step 8, so the requested rows coincide with the buffer's rows.
    fillPattern(aligned);
    const QImage q = aligned.getQImage(QRect(0, 0, 8, 2));
    EXPECT_EQ(q.constScanLine(1)[7], at(aligned, 7, 1));
}

TEST(LxImageViews, QImageOfARectangleOutsideTheImageIsNull) {
    LxImage image(8, 6, 3);
    // Any part outside the 8x6 image, a negative width or an end past INT_MAX yields a null
    // QImage.
    for (const QRect& r : {QRect(-1, 0, 3, 3), QRect(0, -1, 3, 3), QRect(6, 0, 3, 3), QRect(0, 4, 2, 3),
                           QRect(0, 0, 9, 6), QRect(2, 2, -2, 3),
                           QRect(QPoint(INT_MAX - 1, 0), QPoint(INT_MAX, 3)), QRect(QPoint(-5, 0), QPoint(INT_MAX, 2))})
        EXPECT_TRUE(image.getQImage(r).isNull()) << r.left() << "," << r.top() << " to " << r.right() << "," << r.bottom();
    // An empty image yields a null QImage even for an empty rectangle.
    EXPECT_TRUE(LxImage().getQImage(QRect()).isNull());
}

TEST(LxImageViews, IplHeaderDescribesTheBuffer) {
    LxImage image(7, 5, 3);
    image.setQRoi(QRect(1, 2, 3, 2));
    // The header describes the buffer in place: imageData points at data and roi at the iplRoi
    // member, which is filled from the ROI.
    const IplImage h = image.IplHeader();
    EXPECT_EQ(h.nSize, int(sizeof(IplImage)));
    EXPECT_EQ(h.ID, 0);
    EXPECT_EQ(h.nChannels, 3);
    EXPECT_EQ(h.alphaChannel, 0);
    EXPECT_EQ(h.depth, IPL_DEPTH_8U);
    EXPECT_EQ(h.dataOrder, 0);
    EXPECT_EQ(h.origin, 0);
    EXPECT_EQ(h.align, 0);
    EXPECT_EQ(h.width, 7);
    EXPECT_EQ(h.height, 5);
    EXPECT_EQ(h.roi, &image.iplRoi);
    EXPECT_EQ(h.maskROI, nullptr);
    EXPECT_EQ(h.imageId, nullptr);
    EXPECT_EQ(h.tileInfo, nullptr);
    // Step is 21 rounded up to 24, so imageSize is 5 rows of 24 bytes.
    EXPECT_EQ(h.imageSize, 5 * 24);
    EXPECT_EQ(h.imageData, reinterpret_cast<char*>(image.data));
    EXPECT_EQ(h.widthStep, 24);
    EXPECT_EQ(h.imageDataOrigin, nullptr);
    EXPECT_EQ(image.iplRoi.coi, 0);
    EXPECT_EQ(image.iplRoi.xOffset, 1);
    EXPECT_EQ(image.iplRoi.yOffset, 2);
    EXPECT_EQ(image.iplRoi.width, 3);
    EXPECT_EQ(image.iplRoi.height, 2);
}

// ---------------------------------------------------------------- grayToRGB and convertToRGB

void expectError(const LxAppError& e, int code, const char* function, const char* text) {
    // Every field of the error is checked, including that it has no cause.
    EXPECT_EQ(e.getCode(), code);
    EXPECT_EQ(e.getCategory(), LxAppError::CategoryError);
    EXPECT_EQ(e.getModuleId(), 0);
    EXPECT_EQ(e.getModuleName(), QString("LxImage"));
    EXPECT_EQ(e.getFunction(), QString(function));
    EXPECT_EQ(e.getMessage(), QString(text));
    EXPECT_EQ(e.getCause(), nullptr);
}

void expectGrayReplicated(const LxImage& gray, LxImage& rgb) {
    ASSERT_EQ(rgb.channels, 3);
    // The converted image's step is recomputed for three channels, not kept from the gray image.
    EXPECT_EQ(rgb.step, LxImage::correctStep(gray.width, 3, 4));
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(at(rgb, x, y, c), gray.data[y * gray.step + x]) << x << "," << y << "," << c;
}

TEST(LxImageConvert, GrayToRgbReplicatesAndKeepsTheRoi) {
    // A ROI smaller than, and one larger than, the image: the whole image is converted either way.
    for (const QRect& r : {QRect(1, 1, 2, 1), QRect(0, 0, 50, 50)}) {
        LxImage image(5, 3, 1);
        fillPattern(image);
        image.setQRoi(r);
        const LxImage gray(image);
        const LxAppError e = image.grayToRGB();
        EXPECT_EQ(e.getCode(), 0);
        expectGrayReplicated(gray, image);
        expectRoi(image, r.x(), r.y(), r.width(), r.height());
    }
}

TEST(LxImageConvert, GrayToRgbErrors) {
    for (int channels : {2, 3, 4}) {
        LxImage image(4, 2, channels);
        fillPattern(image);
        const LxImage before(image);
        // Code 8 means two to four channels; the image keeps its channels and bytes.
        expectError(image.grayToRGB(), 8, "grayToRGB()", "Wrong channel");
        EXPECT_EQ(image.channels, channels);
        EXPECT_EQ(bytes(image), bytes(before));
    }
    LxImage empty;
    // Code 7 is returned for an image without a buffer.
    expectError(empty.grayToRGB(), 7, "grayToRGB()", "Null image pointer");
    EXPECT_EQ(empty.channels, 0);
}

TEST(LxImageConvert, ConvertToRgbFromOneAndFourChannels) {
    LxImage four(5, 2, 4);
    fillPattern(four);
    four.setQRoi(QRect(1, 0, 2, 2));
    const LxImage src(four);
    EXPECT_EQ(four.convertToRGB().getCode(), 0);
    ASSERT_EQ(four.channels, 3);
    // 5 pixels of 3 bytes pad to 16; the source step was 20, and the fourth sample of each pixel
    // is dropped.
    EXPECT_EQ(four.step, 16);
    expectRoi(four, 1, 0, 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(at(four, x, y, c), src.data[y * 20 + x * 4 + c]);

    LxImage gray(3, 3, 1);
    fillPattern(gray);
    gray.setQRoi(QRect(0, 0, 1, 1));
    const LxImage graySrc(gray);
    EXPECT_EQ(gray.convertToRGB().getCode(), 0);
    expectGrayReplicated(graySrc, gray);
    expectRoi(gray, 0, 0, 1, 1);

    LxImage rgb(3, 3, 3);
    uchar* kept = rgb.data;
    // A 3-channel image is already RGB, so the call succeeds and keeps its buffer.
    EXPECT_EQ(rgb.convertToRGB().getCode(), 0);
    EXPECT_EQ(rgb.data, kept);
}

TEST(LxImageConvert, ConvertToRgbErrorsLeaveTheImage) {
    LxImage two(4, 3, 2);
    fillPattern(two);
    two.setQRoi(QRect(1, 1, 1, 1));
    const LxImage before(two);
    // A 2-channel image is refused with code 8 and keeps its channels, bytes and ROI.
    expectError(two.convertToRGB(), 8, "convertToRGB()", "Wrong channel");
    EXPECT_EQ(two.channels, 2);
    EXPECT_EQ(bytes(two), bytes(before));
    expectRoi(two, 1, 1, 1, 1);

    LxImage empty;
    expectError(empty.convertToRGB(), 7, "convertToRGB()", "Null image pointer");
}

} // namespace
