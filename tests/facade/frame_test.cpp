/*
 * Tests the LxImageProcessor facade: the processor report it builds from a CPU type code and a
 * feature bit mask, how construction logs that report and installs the process-wide
 * LxAppError::theLogCB, the error record that createError fills from an IPP status or a library
 * code, and its image checks, findOrder's brightness ranking and swapBuffers. LoggingTest tests
 * change theLogCB and restore it afterwards. FrameTest tests share the single instance from
 * getInstance and reset its error record first, so no record leaks between tests. Images come from
 * the pixtest helpers or LxImage's own constructor.
 */
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/primitives.h"
#include "pixel_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- processor report

std::string latin1(const QString& s) { return s.toLatin1().toStdString(); }

// One processorText expectation: a CPU type code and the exact Latin-1 bytes its text must convert
// to.
struct CpuTextCase {
    int type;
    const char* text;
};

TEST(ProcessorReport, TypeTextsAreLatin1WithTheRegisteredSign) {
    // A literal is split after \xAE wherever a digit follows, because a hex escape would otherwise
    // swallow the digit into the byte value. The leading spaces in the texts for types 4 and 5 are
    // part of the expected text.
    const CpuTextCase cases[] = {
        {1, "Intel\xAE Pentium\xAE processor"},
        {2, "Intel\xAE Pentium\xAE processor with MMXTM technology"},
        {4, " Intel\xAE Pentium\xAE II processor"},
        {5, " Intel\xAE Pentium\xAE III processor"},
        {6, "Intel\xAE Pentium\xAE" "4 processor"},
        {8, "Intel\xAE Pentium\xAE" "4 processor with Intel\xAE Streaming SIMD Extensions 3"},
        {9, "Intel\xAE CentrinoTM mobile technology"},
        {17, "Intel\xAE Itanium\xAE" "2 processor"},
        {32, "Intel\xAE 64 instruction set architecture"},
        {35, "Intel\xAE CoreTM2 processor with Intel\xAE Streaming SIMD Extensions 4.1"},
        {37, "Intel\xAE CoreTM i7 processor"},
        {67, "Processor with Supplemental Intel\xAE Streaming SIMD Extensions 3 instruction set"},
        {70, "Processor supports Intel\xAE Advanced Vector Extensions instruction set"},
        {96, "Processor supports 64 bit extension"},
    };
    for (const CpuTextCase& c : cases) {
        const QString text = LxImageProcessor::processorText(c.type);
        EXPECT_EQ(latin1(text), c.text) << "type " << c.type;
        // Only texts containing the 0xAE byte get the extra check, which looks at the QString
        // itself rather than its Latin-1 conversion; the case for type 96 has none and is skipped.
        if (std::strchr(c.text, '\xAE')) {
            EXPECT_TRUE(text.contains(QChar(0xAE))) << "type " << c.type << ": the sign must be U+00AE";
        }
    }
}

// The codes sit on both sides of the listed ones (0 below 1, 18 after 17, 38 after 37, 97 after
// 96) or far outside, and each must map to the same fallback text.
TEST(ProcessorReport, CodesOutsideTheTableAreUnknown) {
    for (int type : {-1, 0, 12, 15, 18, 31, 38, 63, 71, 95, 97, 1000})
        EXPECT_EQ(latin1(LxImageProcessor::processorText(type)), "Unknown processor") << "type " << type;
}

// featureText is the header followed by one line per set bit, from bit 0 upward. For example, 0xF
// sets bits 0 to 3 and gives four lines in that order, and 0x10|0x40|0x800 sets bits 4, 6 and 11.
TEST(ProcessorReport, FeatureLinesFollowTheBitsFromBitZeroUp) {
    const std::string header = "Processor supports:\n";
    EXPECT_EQ(latin1(LxImageProcessor::featureText(0)), header);
    EXPECT_EQ(latin1(LxImageProcessor::featureText(0xF)),
              header + "MMXTM technology\n"
                       "Intel\xAE Streaming SIMD Extensions\n"
                       "Intel\xAE Streaming SIMD Extensions 2\n"
                       "Intel\xAE Streaming SIMD Extensions 3\n");
    EXPECT_EQ(latin1(LxImageProcessor::featureText(0x10 | 0x40 | 0x800)),
              header + "Supplemental Intel\xAE Streaming SIMD Extensions\n"
                       "Intel\xAE Streaming SIMD Extensions 4.1\n"
                       "PCLMULQDQ instruction\n");
    EXPECT_EQ(latin1(LxImageProcessor::featureText(0x300)),
              header + "Intel\xAE Advanced Vector Extensions (Intel\xAE AVX) instruction set\n"
                       "Intel\xAE Advanced Vector Extensions (Intel\xAE AVX) by operating system\n");
    // Bits without a line, and the whole high word, add nothing.
    EXPECT_EQ(LxImageProcessor::featureText(0xFFFFF000FFFFF000ull), QString::fromLatin1("Processor supports:\n"));
    // 0xFFF sets bits 0 to 11, and 13 newlines means the header plus twelve lines, so each of the
    // twelve low bits has its own line.
    EXPECT_EQ(LxImageProcessor::featureText(0xFFFull).count(QLatin1Char('\n')), 13);
}

// The report is the type text and a newline, followed by featureText. Here mask 0x5 sets bits 0
// and 2, giving the first and third feature lines.
TEST(ProcessorReport, ReportIsTypeLineThenFeatures) {
    EXPECT_EQ(latin1(LxImageProcessor::processorReport(65, 0x5)),
              "Processor with Intel\xAE Streaming SIMD Extensions 2 instruction set\n"
              "Processor supports:\n"
              "MMXTM technology\n"
              "Intel\xAE Streaming SIMD Extensions 2\n");
}

// ---------------------------------------------------------------- construction and logging

std::vector<QString>& logA() {
    // Function-local statics give the plain function-pointer callbacks, which cannot capture
    // state, somewhere to record what they receive.
    static std::vector<QString> v;
    return v;
}
std::vector<QString>& logB() {
    static std::vector<QString> v;
    return v;
}
void callbackA(const QString& s) { logA().push_back(s); }
void callbackB(const QString& s) { logB().push_back(s); }

// Saves the process's logging callback and puts it back.
class LoggingTest : public testing::Test {
protected:
    // Clearing both logs here means each test sees only messages produced during its own body.
    void SetUp() override {
        saved = LxAppError::theLogCB;
        logA().clear();
        logB().clear();
    }
    void TearDown() override { LxAppError::theLogCB = saved; }
    // Holds whatever theLogCB was before the test, so TearDown can put it back.
    void (*saved)(const QString&) = nullptr;
};

// Rebuilds the text the constructor is expected to log, from the same IPP queries on the running
// CPU; regs is filled but not used.
QString reportForThisProcessor() {
    Ipp64u features = 0;
    Ipp32u regs[4];
    ippGetCpuFeatures(&features, regs);
    return LxImageProcessor::processorReport(ippGetCpuType(), features);
}

// With no callback installed, the first object emits its report before installing callbackA, so
// logA stays empty. The second object then logs through the callbackA already in place and does
// not replace it, so logA holds exactly one report and logB none.
TEST_F(LoggingTest, ReportIsLoggedBeforeTheCallbackIsInstalled) {
    LxAppError::theLogCB = nullptr;
    {
        LxImageProcessor first(callbackA);
        EXPECT_TRUE(logA().empty()) << "the first report goes out before callbackA is installed";
        EXPECT_EQ(LxAppError::theLogCB, &callbackA);
        EXPECT_EQ(first.getCode(), 0);
    }
    LxImageProcessor second(callbackB);
    EXPECT_EQ(LxAppError::theLogCB, &callbackA) << "an installed callback is kept";
    EXPECT_TRUE(logB().empty());
    ASSERT_EQ(logA().size(), 1u);
    EXPECT_EQ(logA()[0], reportForThisProcessor());
}

// ippStaticInit records the dispatch index chosen for this CPU; ippStaticInitCpu(0) forces index
// 0. The constructor must then restore the chosen index. The ASSERT_NE stops the test on a machine
// whose chosen index is 0 anyway, where the result would prove nothing.
TEST_F(LoggingTest, ConstructorSelectsTheProcessorBuild) {
    LxAppError::theLogCB = callbackA;
    ippStaticInit();
    const int chosen = ippJumpIndexForMergedLibs;
    ASSERT_NE(chosen, 0) << "the generic build would hide whether the constructor selects";
    ippStaticInitCpu(0);
    ASSERT_EQ(ippJumpIndexForMergedLibs, 0);
    LxImageProcessor ip(callbackB);
    EXPECT_EQ(ippJumpIndexForMergedLibs, chosen);
}

// getInstance builds one object; later calls return the same pointer and install nothing. theLogCB
// is cleared in between, so a later install would show up.
TEST_F(LoggingTest, GetInstanceReturnsOneObjectAndIgnoresLaterCallbacks) {
    LxImageProcessor* first = LxImageProcessor::getInstance(callbackA);
    ASSERT_NE(first, nullptr);
    LxAppError::theLogCB = nullptr;
    EXPECT_EQ(LxImageProcessor::getInstance(callbackB), first);
    EXPECT_EQ(LxAppError::theLogCB, nullptr) << "a later call builds nothing and installs nothing";
    EXPECT_TRUE(logB().empty());
}

// A copy-constructed facade starts with an empty record and logs nothing. Assigning from source
// leaves the target's own record, code 5 and "target", unchanged.
TEST_F(LoggingTest, CopyIsAFreshFacadeAndAssignmentChangesNothing) {
    LxAppError::theLogCB = callbackA;
    LxImageProcessor source(callbackA);
    // The construction of source may log its report, so the log is cleared to leave only what the
    // copy might write.
    logA().clear();
    source.createError(0, "source", 7);

    LxImageProcessor copy(source);
    EXPECT_TRUE(logA().empty()) << "a copy logs nothing";
    EXPECT_EQ(copy.getCode(), 0);
    EXPECT_EQ(copy.getFunction(), QString());

    copy.createError(0, "target", 5);
    copy = source;
    EXPECT_EQ(copy.getCode(), 5);
    EXPECT_EQ(copy.getFunction(), QStringLiteral("target"));
}

// ---------------------------------------------------------------- error record

class FrameTest : public testing::Test {
protected:
    // The instance outlives each test, so its record is reset before every test starts.
    void SetUp() override { ip.reset(); }
    // Binds to the shared instance; passing nullptr as the callback only matters if this call is
    // the one that builds it.
    LxImageProcessor& ip = *LxImageProcessor::getInstance(nullptr);
};

TEST_F(FrameTest, ModuleIdsAndNames) {
    EXPECT_EQ(LxImageProcessor::MODULE_ID, 200);
    EXPECT_EQ(LxImageProcessor::MODULE_IPP_ID, 201);
    EXPECT_EQ(LxImageProcessor::MODULE_NAME, QStringLiteral("Image Processor"));
    EXPECT_EQ(LxImageProcessor::MODULE_IPP_NAME, QStringLiteral("IPP"));
}

// Any negative status overrides the code argument: the record becomes library code 4 ("IPP error")
// in module 200, and the status itself becomes the cause in module 201, with the IPP status string
// as its message and no function.
TEST_F(FrameTest, NegativeStatusIsAnIppErrorWithTheStatusAsCause) {
    ip.createError(ippStsNullPtrErr, "x", 5);
    EXPECT_EQ(ip.getCode(), 4) << "the code argument is ignored for a non-zero status";
    EXPECT_EQ(ip.getCategory(), LxAppError::CategoryError);
    EXPECT_EQ(ip.getModuleId(), 200);
    EXPECT_EQ(ip.getFunction(), QStringLiteral("x"));
    EXPECT_EQ(ip.getModuleName(), QStringLiteral("Image Processor"));
    EXPECT_EQ(ip.getMessage(), QStringLiteral("IPP error"));
    const LxAppError* cause = ip.getCause();
    ASSERT_NE(cause, nullptr);
    EXPECT_EQ(cause->getCode(), -8);
    EXPECT_EQ(cause->getCategory(), LxAppError::CategoryError);
    EXPECT_EQ(cause->getModuleId(), 201);
    EXPECT_EQ(cause->getModuleName(), QStringLiteral("IPP"));
    EXPECT_EQ(cause->getFunction(), QString());
    EXPECT_EQ(cause->getMessage(), QString::fromLatin1(ippGetStatusString(ippStsNullPtrErr)));
    EXPECT_EQ(cause->getCause(), nullptr);
}

// A positive status gives library code 3, "IPP warning", and a warning cause carrying the status.
// Code 3 is below the isError threshold, so it does not count as an error.
TEST_F(FrameTest, PositiveStatusIsAnIppWarning) {
    ip.createError(ippStsNoOperation, "y()", 0);
    EXPECT_EQ(ip.getCode(), 3);
    EXPECT_EQ(ip.getCategory(), LxAppError::CategoryWarning);
    EXPECT_EQ(ip.getMessage(), QStringLiteral("IPP warning"));
    ASSERT_NE(ip.getCause(), nullptr);
    EXPECT_EQ(ip.getCause()->getCode(), 1);
    EXPECT_EQ(ip.getCause()->getCategory(), LxAppError::CategoryWarning);
    EXPECT_EQ(ip.getCause()->getMessage(), QString::fromLatin1(ippGetStatusString(ippStsNoOperation)));
    EXPECT_FALSE(ip.isError(ip.getCode()));
}

// texts is indexed by library code. Codes 1 to 9 are checked through createError with status 0,
// and index 0 only through errorText, because code 0 records nothing.
TEST_F(FrameTest, ZeroStatusRecordsTheLibraryCodeWithItsText) {
    const char* const texts[] = {"IMPROC OK",       "IMPROC error", "IMPROC warning", "IPP warning",
                                 "IPP error",       "Wrong image size", "Null image", "Null image pointer",
                                 "Wrong channel",   "CV errror"};
    for (int code = 1; code <= 9; ++code) {
        ip.reset();
        ip.createError(0, "op", code);
        EXPECT_EQ(ip.getCode(), code);
        EXPECT_EQ(ip.getCategory(), LxAppError::CategoryError) << code;
        EXPECT_EQ(ip.getModuleId(), 200);
        EXPECT_EQ(ip.getMessage(), QString::fromLatin1(texts[code])) << code;
        EXPECT_EQ(ip.getCause(), nullptr) << code;
    }
    EXPECT_EQ(LxImageProcessor::errorText(0), QStringLiteral("IMPROC OK"));
}

// Status 0 with code 0 writes nothing. The record from -6 survives whole: code 4, function
// "earlier" and the -6 cause.
TEST_F(FrameTest, ZeroStatusAndZeroCodeKeepsThePreviousRecord) {
    ip.createError(-6, "earlier", 0);
    ip.createError(0, "x", 0);
    EXPECT_EQ(ip.getCode(), 4);
    EXPECT_EQ(ip.getFunction(), QStringLiteral("earlier"));
    ASSERT_NE(ip.getCause(), nullptr);
    EXPECT_EQ(ip.getCause()->getCode(), -6);
}

// Only codes 4 and above are errors, so code 3 ("IPP warning") and everything below it, including
// negatives, are not.
TEST_F(FrameTest, IsErrorAboveThree) {
    for (int code = -1; code <= 10; ++code)
        EXPECT_EQ(ip.isError(code), code > 3) << code;
}

// getErrorObj returns a value. Replacing the record later changes neither that value's fields nor
// its cause.
TEST_F(FrameTest, ErrorObjectIsAnIndependentCopy) {
    ip.createError(-8, "first", 0);
    const LxAppError copy = ip.getErrorObj();
    ip.createError(0, "second", 6);
    EXPECT_EQ(copy.getCode(), 4);
    EXPECT_EQ(copy.getFunction(), QStringLiteral("first"));
    ASSERT_NE(copy.getCause(), nullptr);
    EXPECT_EQ(copy.getCause()->getCode(), -8);
}

// ---------------------------------------------------------------- validation

TEST_F(FrameTest, ValidateImage) {
    // good is a 4x3 image with 3 channels and allocated data; the default-constructed empty has
    // null data.
    LxImage good(4, 3, 3);
    ASSERT_NE(good.data, nullptr);
    LxImage empty;
    // A null pointer passes unless required, in which case it records code 7 ("Null image
    // pointer"). An image without data fails with code 6 ("Null image") whether or not it is
    // required.
    struct Case {
        LxImage* image;
        bool required;
        bool ok;
        int code;
    } cases[] = {
        {nullptr, false, true, 0}, {nullptr, true, false, 7}, {&empty, false, false, 6},
        {&empty, true, false, 6},  {&good, true, true, 0},    {&good, false, true, 0},
    };
    for (const Case& c : cases) {
        ip.reset();
        EXPECT_EQ(ip.validateImage(c.image, "name", c.required), c.ok)
            << (c.image ? (c.image->data ? "image" : "empty") : "null") << " required " << c.required;
        EXPECT_EQ(ip.getCode(), c.code);
        // The function field is checked only for failures, where the name argument is recorded as
        // the function.
        if (c.code) {
            EXPECT_EQ(ip.getFunction(), QStringLiteral("name"));
        }
    }
}

// All three images must be non-null and agree in width, height, channels and step; each case
// breaks one of these.
TEST_F(FrameTest, CheckConcordance) {
    LxImage a(6, 4, 3), b(6, 4, 3), c(6, 4, 3);
    LxImage gray(6, 4, 1), rgba(6, 4, 4), narrow(5, 4, 3), short_(6, 3, 3);
    EXPECT_TRUE(ip.checkConcordance(&a, &b, &c));
    EXPECT_FALSE(ip.checkConcordance(&rgba, &b, &c));
    EXPECT_FALSE(ip.checkConcordance(&a, &gray, &c));
    EXPECT_FALSE(ip.checkConcordance(&a, &b, &rgba));
    EXPECT_FALSE(ip.checkConcordance(&a, &narrow, &c));
    EXPECT_FALSE(ip.checkConcordance(&a, &b, &short_));
    EXPECT_FALSE(ip.checkConcordance(nullptr, &b, &c));
    EXPECT_FALSE(ip.checkConcordance(&a, &b, nullptr));
    // The step is restored afterwards so c is left as it was allocated.
    const int step = c.step;
    c.step += 4;
    EXPECT_FALSE(ip.checkConcordance(&a, &b, &c)) << "steps must agree";
    c.step = step;
}

// ---------------------------------------------------------------- findOrder

// A 3-channel image whose pixels all have the samples given.
std::unique_ptr<LxImage> uniformRgb(int w, int h, std::initializer_list<std::vector<uchar>> pixels) {
    // The pixel at (x, y) takes list[(y*w + x) % size], so a list of two samples alternates along
    // each row. For w = 2 with {1,1,1},{0,0,0}, pixel 0 is all ones and pixel 1 is all zeros.
    const std::vector<std::vector<uchar>> list(pixels);
    return pixtest::makeImage(w, h, 3, [&](int x, int y, int c) { return list[(y * w + x) % list.size()][c]; });
}

// A 1x1 three-channel image whose samples all equal value.
std::unique_ptr<LxImage> grey(int value) { return pixtest::uniform(1, 1, 3, value); }

// findOrder ranks by the sum over pixels of each pixel's channel mean and returns the data
// pointers. Two equal darker frames keep argument order, so {10,10,30} gives a, b, c. A tie for
// brightest, or three equal frames, gives false with all outputs null.
TEST_F(FrameTest, FindOrderSortsBySummedMeanBrightness) {
    struct Case {
        int a, b, c;
        int darkest, middle, brightest; // 0 a, 1 b, 2 c; -1 for no order
    } cases[] = {
        {10, 30, 20, 0, 2, 1},
        {30, 10, 20, 1, 2, 0},
        {20, 10, 30, 1, 0, 2},
        {10, 10, 30, 0, 1, 2}, // equal others: the earlier argument is darkest
        {10, 30, 10, 0, 2, 1},
        {30, 10, 10, 1, 2, 0},
        {30, 30, 10, -1, -1, -1}, // a tie for the brightest
        {10, 30, 30, -1, -1, -1},
        {20, 20, 20, -1, -1, -1},
    };
    for (const Case& t : cases) {
        auto a = grey(t.a), b = grey(t.b), c = grey(t.c);
        uchar* const data[3] = {a->data, b->data, c->data};
        // The outputs start non-null, so the null checks prove findOrder writes them on failure.
        uchar *darkest = data[0], *middle = data[0], *brightest = data[0];
        const bool ordered = ip.findOrder(a.get(), b.get(), c.get(), darkest, middle, brightest);
        SCOPED_TRACE(testing::Message() << t.a << ", " << t.b << ", " << t.c);
        if (t.brightest < 0) {
            EXPECT_FALSE(ordered);
            EXPECT_EQ(darkest, nullptr);
            EXPECT_EQ(middle, nullptr);
            EXPECT_EQ(brightest, nullptr);
        } else {
            EXPECT_TRUE(ordered);
            EXPECT_EQ(darkest, data[t.darkest]);
            EXPECT_EQ(middle, data[t.middle]);
            EXPECT_EQ(brightest, data[t.brightest]);
        }
    }
}

TEST_F(FrameTest, FindOrderTruncatesEachPixelMean) {
    // Per pixel (2+0+0)/3 = 0, so a sums to 0, not 4/3; b sums to 1.
    auto a = uniformRgb(2, 1, {{2, 0, 0}});
    auto b = uniformRgb(2, 1, {{1, 1, 1}, {0, 0, 0}});
    auto c = uniformRgb(2, 1, {{0, 0, 0}});
    uchar *darkest, *middle, *brightest;
    // a sums to 0 and b to 1 (1 from the first pixel, 0 from the second), and c sums to 0. The tie
    // between a and c goes to the earlier argument, so a is darkest and c middle.
    ASSERT_TRUE(ip.findOrder(a.get(), b.get(), c.get(), darkest, middle, brightest));
    EXPECT_EQ(brightest, b->data);
    EXPECT_EQ(darkest, a->data);
    EXPECT_EQ(middle, c->data);
}

TEST_F(FrameTest, FindOrderSumsLargeBrightFramesWithoutWrapping) {
    // 4096 x 4200 white pixels sum to 255 * 17203200 > 2^32: a 32-bit sum would wrap
    // and rank the white frame darkest.
    const int w = 4096, h = 4200;
    LxImage white(w, h, 3), light(w, h, 3), dark(w, h, 3);
    ASSERT_TRUE(white.data && light.data && dark.data);
    std::memset(white.data, 255, size_t(white.step) * h);
    std::memset(light.data, 200, size_t(light.step) * h);
    std::memset(dark.data, 100, size_t(dark.step) * h);
    uchar *darkest, *middle, *brightest;
    // The brightest frame is passed second and the darkest third, so a correct result cannot
    // simply follow argument order.
    ASSERT_TRUE(ip.findOrder(&light, &white, &dark, darkest, middle, brightest));
    EXPECT_EQ(brightest, white.data);
    EXPECT_EQ(middle, light.data);
    EXPECT_EQ(darkest, dark.data);
}

// Each failing call must null all three outputs, which start at a non-null sentinel.
TEST_F(FrameTest, FindOrderRefusesMissingOrDisagreeingImages) {
    auto a = grey(10), b = grey(20);
    auto big = uniformRgb(64, 64, {{200, 200, 200}});
    LxImage empty;
    const struct {
        const char* what;
        LxImage *a, *b, *c;
    } cases[] = {
        {"missing image", a.get(), nullptr, b.get()},
        // Summing over the first image's size must not run past a smaller one.
        {"first image larger", big.get(), a.get(), b.get()},
        {"empty image", a.get(), &empty, b.get()},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        uchar* sentinel = a->data;
        uchar *darkest = sentinel, *middle = sentinel, *brightest = sentinel;
        EXPECT_FALSE(ip.findOrder(k.a, k.b, k.c, darkest, middle, brightest));
        EXPECT_EQ(darkest, nullptr);
        EXPECT_EQ(middle, nullptr);
        EXPECT_EQ(brightest, nullptr);
    }
}

// ---------------------------------------------------------------- swapBuffers

TEST_F(FrameTest, SwapBuffersExchangesPixelsButNotGeometry) {
    // The two images differ in channel count and have different inner ROIs, so the asserts can
    // tell which fields the swap exchanges.
    LxImage a(8, 2, 3), b(8, 2, 1);
    a.setInnerRoi(1, 1, 2, 1);
    b.setInnerRoi(0, 0, 3, 2);
    uchar* const aData = a.data;
    uchar* const bData = b.data;
    const int aStep = a.step, bStep = b.step;
    // The swap exchanges data, step and channels. Width and ROI stay with each image.
    ip.swapBuffers(&a, &b);
    EXPECT_EQ(a.data, bData);
    EXPECT_EQ(b.data, aData);
    EXPECT_EQ(a.step, bStep);
    EXPECT_EQ(b.step, aStep);
    EXPECT_EQ(a.channels, 1);
    EXPECT_EQ(b.channels, 3);
    EXPECT_EQ(a.width, 8);
    EXPECT_EQ(a.roi.x, 1);
    EXPECT_EQ(a.roi.width, 2);
    EXPECT_EQ(b.roi.width, 3);
    ip.swapBuffers(&a, &b); // give each buffer back to the image it was allocated for
}

} // namespace
