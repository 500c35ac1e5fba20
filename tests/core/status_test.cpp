// Status texts and the exported floating-point constants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <regex>
#include <set>
#include <string>

#include "ImageProcessor/primitives.h"
#include "primitives/core/status.h"

namespace {

// This text is what any code absent from the table must map to.
const char* const kUnknown = "ippStsUnknownStatusCodeErr: Unknown Status Code";

struct Quoted { IppStatus code; const char* text; };
// Exact texts, punctuation and wording included, for a spread of codes across the whole range,
// plus the three entries that carry no name.
const Quoted kQuoted[] = {
    {-9999, "ippStsNotSupportedModeErr: The requested mode is currently not supported"},
    {-216, "ippStsUnknownStatusCodeErr: Unknown Status Code"},
    {-119, "ippStsLengthErr: Wrong value of string length"},
    {-108, "ippStsNotEvenStepErr: Step value is not pixel multiple"},
    {-106, "ippStsLUTNofLevelsErr: Number of levels for LUT is less than 2"},
    {-60, "ippStsChannelOrderErr: Wrong order of the destination channels"},
    {-52, "ippStsCOIErr: COI is out of range"},
    {-50, "ippStsAlphaTypeErr: Illegal type of image compositing operation"},
    {-34, "ippStsAnchorErr: Anchor point is outside the mask"},
    {-33, "ippStsMaskSizeErr: Invalid mask size"},
    {-27, "ippStsRelFreqErr: Relative frequency value is out of range"},
    {-23, "ippStsResizeFactorErr: Resize factor(s) is less than or equal to zero"},
    {-22, "ippStsInterpolationErr: Invalid interpolation mode"},
    {-21, "ippStsMirrorFlipErr: Invalid flip mode"},
    {-18, "ippStsThresholdErr: Invalid threshold bounds"},
    {-17, "ippStsContextMatchErr: Context parameter doesn't match the operation"},
    {-16, "ippStsFftFlagErr: Invalid value of the FFT flag parameter"},
    {-15, "ippStsFftOrderErr: Invalid value of the FFT order parameter"},
    {-14, "ippStsStepErr: Step value is not valid"},
    {-13, "ippStsScaleRangeErr: Scale bounds are out of the range"},
    {-10, "ippStsDivByZeroErr: An attempt to divide by zero"},
    {-9, "ippStsMemAllocErr: Not enough memory allocated for the operation"},
    {-8, "ippStsNullPtrErr: Null pointer error"},
    {-6, "ippStsSizeErr: Wrong value of data size"},
    {-5, "ippStsBadArgErr: Function arg/param is bad"},
    {-4, "ippStsNoMemErr: Not enough memory for the operation"},
    {0, "ippStsNoErr: No error, it's OK"},
    {1, "ippStsNoOperation: No operation has been executed"},
    {3, "ippStsSqrtNegArg: Negative value(s) of the argument in the function Sqrt"},
    {6, "ippStsDivByZero: Zero value(s) of the divisor in the function Div"},
    {20, "ippStsNonIntelCpu: The target cpu is not Genuine Intel"},
    {21, "ippStsCpuMismatch: The library for given cpu cannot be set"},
    {29, "ippStsWrongIntersectROI: Wrong ROI that has no intersection with the source or destination ROI. No operation"},
    {35, "ippStsDoubleSize: Sizes of image are not multiples of 2"},
    {36, "ippStsNotSupportedCpu: The cpu is not supported"},
    {37, "ippStsUnknownCacheSize: The cpu is supported, but the size of the cache is unknown"},
    // The three entries without a name.
    {-9702, "No shared libraries were found in the Waterfall procedure"},
    {-9701, "No DLLs were found in the Waterfall procedure"},
    {-9700, "Error at loading of %s library"},
};

TEST(StatusString, QuotedTextsExactly) {
    for (const Quoted& q : kQuoted) EXPECT_STREQ(ippGetStatusString(q.code), q.text) << "code " << q.code;
}

TEST(StatusString, UnknownCodesGiveTheUnknownText) {
    // The first eight codes are the holes inside the table's range; the others lie beyond its ends
    // or at the int extremes.
    for (IppStatus code : {-165, -89, -88, -87, -86, -85, -84, -68, 12345, 45, -222, -9703, -9698, -10000,
                           std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        EXPECT_STREQ(ippGetStatusString(code), kUnknown) << "code " << code;
    }
}

TEST(StatusString, TableHoldsEveryCodeOnceInAscendingOrder) {
    int count = 0;
    const IpStatusText* table = ip_status_table(&count);
    // 263 entries: -221 through 44 is 266 codes, less the 8 gap codes, plus the 5 outlying ones.
    ASSERT_EQ(count, 263);
    // Codes present: -9999, -9998, -9702 ... -9700, and -221 ... 44 without the gaps.
    std::set<IppStatus> expected = {-9999, -9998, -9702, -9701, -9700};
    for (int c = -221; c <= 44; ++c) {
        if (c != -165 && !(c >= -89 && c <= -84) && c != -68) expected.insert(c);
    }
    ASSERT_EQ(expected.size(), 263u);

    std::set<IppStatus> seen;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // A strictly increasing order also proves that no code appears twice.
            EXPECT_LT(table[i - 1].code, table[i].code) << "entry " << i;
        }
        seen.insert(table[i].code);
        // Compares pointers, so the lookup must hand back the table's own string rather than a
        // copy.
        EXPECT_EQ(ippGetStatusString(table[i].code), table[i].text) << "the string is the table's own";
    }
    EXPECT_EQ(seen, expected);
}

TEST(StatusString, TextsAreNameColonDescription) {
    int count = 0;
    const IpStatusText* table = ip_status_table(&count);
    // A name made of letters and digits, a colon and space, a capitalised description, and a last
    // character that is neither a space nor a period.
    const std::regex form("ippSts[A-Za-z0-9]+: [A-Z].*[^ .]");
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
        const IppStatus code = table[i].code;
        // Skips the three nameless entries, which do not follow this form.
        if (code >= -9702 && code <= -9700) continue;
        const std::string text = table[i].text;
        EXPECT_TRUE(std::regex_match(text, form)) << code << ": " << text;
        names.insert(text.substr(0, text.find(':')));
    }
    // 263 entries less the 3 nameless ones leave 260 names, and the set would be smaller if any
    // name were repeated.
    EXPECT_EQ(names.size(), 260u) << "every name appears once";
    // Neighbours of the gaps, where a shifted row would show.
    const Quoted names_at[] = {
        {-221, "ippStsLoadDynErr"},   {-166, "ippStsAacSectCbErr"},   {-164, "ippStsAacSfValErr"},
        {-90, "ippStsMP4LinearModeErr"}, {-83, "ippStsH263PredModeErr"}, {-69, "ippStsFBankErr"},
        {-67, "ippStsNegOccErr"},     {-3, "ippStsSAReservedErr3"},   {-1, "ippStsSAReservedErr1"},
        {2, "ippStsMisalignedBuf"},   {44, "ippStsPrevLibraryUsed"},  {-9998, "ippStsCpuNotSupportedErr"},
    };
    // Each neighbour of a gap must carry its own name, so a row shifted by one shows up here.
    for (const Quoted& n : names_at) {
        const std::string text = ippGetStatusString(n.code);
        EXPECT_EQ(text.substr(0, text.find(':')), n.text) << "code " << n.code;
    }
}

TEST(FloatConstants, BitPatterns) {
    EXPECT_EQ(ippConstantOfNAN_32f, 0xFFC00000u);
    EXPECT_EQ(ippConstantOfINF_32f, 0x7F800000u);
    EXPECT_EQ(ippConstantOfINF_NEG_32f, 0xFF800000u);
    EXPECT_EQ(ippConstantOfNAN_64f, 0xFFF8000000000000ull);
    EXPECT_EQ(ippConstantOfINF_64f, 0x7FF0000000000000ull);
    EXPECT_EQ(ippConstantOfINF_NEG_64f, 0xFFF0000000000000ull);
    // Copies the bits into float and double objects so they can be read as numbers without
    // breaking aliasing rules.
    float nan32, inf32, ninf32;
    double nan64, inf64, ninf64;
    std::memcpy(&nan32, &ippConstantOfNAN_32f, 4);
    std::memcpy(&inf32, &ippConstantOfINF_32f, 4);
    std::memcpy(&ninf32, &ippConstantOfINF_NEG_32f, 4);
    std::memcpy(&nan64, &ippConstantOfNAN_64f, 8);
    std::memcpy(&inf64, &ippConstantOfINF_64f, 8);
    std::memcpy(&ninf64, &ippConstantOfINF_NEG_64f, 8);
    // Both NaN constants have the sign bit set, and signbit confirms it after the copy.
    EXPECT_TRUE(std::isnan(nan32) && std::signbit(nan32));
    EXPECT_TRUE(std::isnan(nan64) && std::signbit(nan64));
    EXPECT_EQ(inf32, std::numeric_limits<float>::infinity());
    EXPECT_EQ(ninf32, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(inf64, std::numeric_limits<double>::infinity());
    EXPECT_EQ(ninf64, -std::numeric_limits<double>::infinity());
}

} // namespace
