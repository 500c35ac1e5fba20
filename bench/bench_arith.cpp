// Arithmetic, logic, copy and conversion primitives against OpenCV's equivalents on the same
// 1920x1080 buffers, and against memcpy of the same bytes where the work is memory-bound.
#include "bench_common.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

namespace ipbench {

namespace {

// kPixels is W * H as a double, 2,073,600, so byte counts like 3 * n1 stay in floating point.
constexpr int W = kWidth, H = kHeight;
constexpr double kPixels = double(W) * H;

// An image of `channels` samples of `bytesPerSample` per pixel, rows packed, with a matching cv::Mat.
struct Image {
    // step is the packed row length, e.g. 1920 * 3 * 1 = 5760 bytes for 8-bit three-channel. The
    // cv::Mat points into the Buffer without owning it, so both sides of a row use the same
    // memory. The shared_ptr keeps that memory alive in every by-value copy, such as those the
    // lambdas capture.
    Image(int channels, int bytesPerSample, int cvType, unsigned seed)
        : step(W * channels * bytesPerSample), buf(std::make_shared<Buffer>(size_t(step) * H, seed)),
          mat(H, W, cvType, buf->ptr, size_t(step)) {}
    // Declared before buf and mat, since members initialise in declaration order and both of them
    // use it.
    int step;
    std::shared_ptr<Buffer> buf;
    cv::Mat mat;
    Ipp8u* u8() const { return buf->ptr; }
    Ipp16u* u16() const { return reinterpret_cast<Ipp16u*>(buf->ptr); }
    Ipp32f* f32() const { return reinterpret_cast<Ipp32f*>(buf->ptr); }
};

// Single-precision images hold values in 0 ... 300, as converted image data would.
Image floatImage(int channels, unsigned seed) {
    // The float fill replaces Buffer's random bytes, which read as floats would include NaNs,
    // infinities and huge magnitudes.
    Image img(channels, 4, CV_MAKETYPE(CV_32F, channels), seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> any(0.0f, 300.0f);
    // Counts samples, W * H * channels, which exactly fill the packed rows of W * channels * 4
    // bytes.
    for (size_t i = 0; i < size_t(W) * H * channels; ++i) img.f32()[i] = any(rng);
    return img;
}

const IppiSize kRoi = {W, H};

void registerPixelwise() {
    // d1 and d3 are shared by every row below that names them, so rows overwrite each other's
    // results.
    Image a1(1, 1, CV_8UC1, 1), b1(1, 1, CV_8UC1, 2), d1(1, 1, CV_8UC1, 3);
    Image a3(3, 1, CV_8UC3, 4), b3(3, 1, CV_8UC3, 5), d3(3, 1, CV_8UC3, 6);
    const double n1 = kPixels, n3 = 3 * kPixels;

    // Bytes per call: two one-byte reads and one write per sample, 3 * n1; three-channel rows use
    // n3 samples.
    addRow("Add_8u_C1RSfs sf0", 3 * n1,
           [=] { ippiAdd_8u_C1RSfs(a1.u8(), a1.step, b1.u8(), b1.step, d1.u8(), d1.step, kRoi, 0); },
           [=]() mutable { cv::add(a1.mat, b1.mat, d1.mat); }, true);
    addRow("Add_8u_C3RSfs sf0", 3 * n3,
           [=] { ippiAdd_8u_C3RSfs(a3.u8(), a3.step, b3.u8(), b3.step, d3.u8(), d3.step, kRoi, 0); },
           [=]() mutable { cv::add(a3.mat, b3.mat, d3.mat); }, true);
    // In place: d1 is both second source and destination, so with saturating addition at scale
    // factor 0 its samples climb to 255 over repeated calls wherever a1 is nonzero.
    addRow("Add_8u_C1IRSfs sf0", 3 * n1,
           [=] { ippiAdd_8u_C1IRSfs(a1.u8(), a1.step, d1.u8(), d1.step, kRoi, 0); },
           [=]() mutable { cv::add(a1.mat, d1.mat, d1.mat); }, true);
    // OpenCV takes b1 first so it computes b1 - a1, the IPP-style order in which Sub subtracts the
    // first source from the second.
    addRow("Sub_8u_C1RSfs sf0", 3 * n1,
           [=] { ippiSub_8u_C1RSfs(a1.u8(), a1.step, b1.u8(), b1.step, d1.u8(), d1.step, kRoi, 0); },
           [=]() mutable { cv::subtract(b1.mat, a1.mat, d1.mat); }, true);
    addRow("Sub_8u_C3RSfs sf0", 3 * n3,
           [=] { ippiSub_8u_C3RSfs(a3.u8(), a3.step, b3.u8(), b3.step, d3.u8(), d3.step, kRoi, 0); },
           [=]() mutable { cv::subtract(b3.mat, a3.mat, d3.mat); }, true);
    addRow("And_8u_C1R", 3 * n1, [=] { ippiAnd_8u_C1R(a1.u8(), a1.step, b1.u8(), b1.step, d1.u8(), d1.step, kRoi); },
           [=]() mutable { cv::bitwise_and(a1.mat, b1.mat, d1.mat); }, true);
    addRow("Or_8u_C3R", 3 * n3, [=] { ippiOr_8u_C3R(a3.u8(), a3.step, b3.u8(), b3.step, d3.u8(), d3.step, kRoi); },
           [=]() mutable { cv::bitwise_or(a3.mat, b3.mat, d3.mat); }, true);
    // The 1/255 scale matches MulCScale's product divided by 255: 255 times 200 gives 200, and 128
    // gives about 100.
    addRow("MulCScale_8u_C1R", 2 * n1, [=] { ippiMulCScale_8u_C1R(a1.u8(), a1.step, 200, d1.u8(), d1.step, kRoi); },
           [=]() mutable { cv::multiply(a1.mat, cv::Scalar(200), d1.mat, 1.0 / 255); }, true);
    static const Ipp8u rgb[3] = {200, 100, 50};
    addRow("MulCScale_8u_C3R", 2 * n3, [=] { ippiMulCScale_8u_C3R(a3.u8(), a3.step, rgb, d3.u8(), d3.step, kRoi); },
           [=]() mutable { cv::multiply(a3.mat, cv::Scalar(200, 100, 50), d3.mat, 1.0 / 255); }, true);
    addRow("AbsDiffC_8u_C1R", 2 * n1, [=] { ippiAbsDiffC_8u_C1R(a1.u8(), a1.step, d1.u8(), d1.step, kRoi, 77); },
           [=]() mutable { cv::absdiff(a1.mat, cv::Scalar(77), d1.mat); }, true);

    Image f1 = floatImage(1, 7), g1 = floatImage(1, 8);
    // 12 bytes per pixel: f1 and g1 are read and g1 is written, four bytes each; g1 grows by f1 on
    // every call.
    addRow("Add_32f_C1IR", 12 * n1, [=] { ippiAdd_32f_C1IR(f1.f32(), f1.step, g1.f32(), g1.step, kRoi); },
           [=]() mutable { cv::add(f1.mat, g1.mat, g1.mat); }, true);
    // Multiplying by 1.0 leaves g1 unchanged, so repeated in-place calls don't drift the data.
    addRow("MulC_32f_C1IR", 8 * n1, [=] { ippiMulC_32f_C1IR(1.0f, g1.f32(), g1.step, kRoi); },
           [=]() mutable { cv::multiply(g1.mat, cv::Scalar(1.0), g1.mat); }, true);
}

void registerCopySet() {
    Image s1(1, 1, CV_8UC1, 11), d1(1, 1, CV_8UC1, 12);
    Image s3(3, 1, CV_8UC3, 13), d3(3, 1, CV_8UC3, 14);
    Image s4(4, 1, CV_8UC4, 15), d4(4, 1, CV_8UC4, 16);
    const double n1 = kPixels;

    // Byte factors count channels read plus channels written per pixel: 2, 6 and 8 for the plain
    // copies.
    addRow("Copy_8u_C1R", 2 * n1, [=] { ippiCopy_8u_C1R(s1.u8(), s1.step, d1.u8(), d1.step, kRoi); },
           [=]() mutable { s1.mat.copyTo(d1.mat); }, true);
    addRow("Copy_8u_C3R", 6 * n1, [=] { ippiCopy_8u_C3R(s3.u8(), s3.step, d3.u8(), d3.step, kRoi); },
           [=]() mutable { s3.mat.copyTo(d3.mat); }, true);
    addRow("Copy_8u_C4R", 8 * n1, [=] { ippiCopy_8u_C4R(s4.u8(), s4.step, d4.u8(), d4.step, kRoi); },
           [=]() mutable { s4.mat.copyTo(d4.mat); }, true);
    // The +1 on the source selects channel 1 of each three-byte pixel, the channel extractChannel
    // takes; 4 counts the whole pixel read plus one byte written.
    addRow("Copy_8u_C3C1R", 4 * n1, [=] { ippiCopy_8u_C3C1R(s3.u8() + 1, s3.step, d1.u8(), d1.step, kRoi); },
           [=]() mutable { cv::extractChannel(s3.mat, d1.mat, 1); });
    // The +1 on the destination writes only channel 1 of d3 and leaves channels 0 and 2 as they
    // were, as insertChannel does.
    addRow("Copy_8u_C1C3R", 4 * n1, [=] { ippiCopy_8u_C1C3R(s1.u8(), s1.step, d3.u8() + 1, d3.step, kRoi); },
           [=]() mutable { cv::insertChannel(s1.mat, d3.mat, 1); });
    addRow("Copy_8u_C4C1R", 5 * n1, [=] { ippiCopy_8u_C4C1R(s4.u8() + 2, s4.step, d1.u8(), d1.step, kRoi); },
           [=]() mutable { cv::extractChannel(s4.mat, d1.mat, 2); });
    addRow("Copy_8u_AC4C3R", 7 * n1, [=] { ippiCopy_8u_AC4C3R(s4.u8(), s4.step, d3.u8(), d3.step, kRoi); },
           [=]() mutable { cv::cvtColor(s4.mat, d3.mat, cv::COLOR_RGBA2RGB); });
    // The mixChannels pairs 0 to 0, 1 to 1 and 2 to 2 fill the first three channels and leave d4's
    // fourth channel as it was.
    addRow("Copy_8u_C3AC4R", 7 * n1, [=] { ippiCopy_8u_C3AC4R(s3.u8(), s3.step, d4.u8(), d4.step, kRoi); },
           [=]() mutable {
               const int fromTo[] = {0, 0, 1, 1, 2, 2};
               cv::mixChannels(&s3.mat, 1, &d4.mat, 1, fromTo, 3);
           });
    // Only the first three channels are copied, so copyTo would not match; the same three pairs
    // are used instead.
    addRow("Copy_8u_AC4R", 8 * n1, [=] { ippiCopy_8u_AC4R(s4.u8(), s4.step, d4.u8(), d4.step, kRoi); },
           [=]() mutable {
               const int fromTo[] = {0, 0, 1, 1, 2, 2};
               cv::mixChannels(&s4.mat, 1, &d4.mat, 1, fromTo, 3);
           });
    addRow("Set_8u_C1R", n1, [=] { ippiSet_8u_C1R(9, d1.u8(), d1.step, kRoi); },
           [=]() mutable { d1.mat.setTo(cv::Scalar(9)); }, true);
    // A plane of 9s is built once here, so the OpenCV side of the next row only inserts it into
    // channel 2, the channel the +2 offset sets on our side.
    Image nines(1, 1, CV_8UC1, 17);
    nines.mat.setTo(cv::Scalar(9));
    addRow("Set_8u_C3CR", 3 * n1, [=] { ippiSet_8u_C3CR(9, d3.u8() + 2, d3.step, kRoi); },
           [=]() mutable { cv::insertChannel(nines.mat, d3.mat, 2); });
}

void registerShuffles() {
    Image s1(1, 1, CV_8UC1, 21), d1(1, 1, CV_8UC1, 22);
    Image s3(3, 1, CV_8UC3, 23), d3(3, 1, CV_8UC3, 24);
    Image s4(4, 1, CV_8UC4, 25), d4(4, 1, CV_8UC4, 26);
    const double n1 = kPixels;
    // Destination channel i takes source channel bgr[i], the reversal RGB2BGR performs; static, so
    // the lambdas use it without capturing it.
    static const int bgr[3] = {2, 1, 0};

    addRow("SwapChannels_8u_C3R", 6 * n1, [=] { ippiSwapChannels_8u_C3R(s3.u8(), s3.step, d3.u8(), d3.step, kRoi, bgr); },
           [=]() mutable { cv::cvtColor(s3.mat, d3.mat, cv::COLOR_RGB2BGR); }, true);
    addRow("SwapChannels_8u_C3IR", 6 * n1, [=] { ippiSwapChannels_8u_C3IR(d3.u8(), d3.step, kRoi, bgr); },
           [=]() mutable { cv::cvtColor(d3.mat, d3.mat, cv::COLOR_RGB2BGR); }, true);
    addRow("SwapChannels_8u_AC4R", 8 * n1, [=] { ippiSwapChannels_8u_AC4R(s4.u8(), s4.step, d4.u8(), d4.step, kRoi, bgr); },
           [=]() mutable {
               // Source 0 goes to destination 2, 1 to 1 and 2 to 0; d4's fourth channel is not
               // written.
               const int fromTo[] = {0, 2, 1, 1, 2, 0};
               cv::mixChannels(&s4.mat, 1, &d4.mat, 1, fromTo, 3);
           }, true);
    // flip code 0 turns the image upside down, matching the horizontal axis; code 1 mirrors left
    // to right, the vertical axis; -1 does both.
    addRow("Mirror_8u_C1R flip0", 2 * n1, [=] { ippiMirror_8u_C1R(s1.u8(), s1.step, d1.u8(), d1.step, kRoi, ippAxsHorizontal); },
           [=]() mutable { cv::flip(s1.mat, d1.mat, 0); }, true);
    addRow("Mirror_8u_C1R flip1", 2 * n1, [=] { ippiMirror_8u_C1R(s1.u8(), s1.step, d1.u8(), d1.step, kRoi, ippAxsVertical); },
           [=]() mutable { cv::flip(s1.mat, d1.mat, 1); }, true);
    addRow("Mirror_8u_C3R flip1", 6 * n1, [=] { ippiMirror_8u_C3R(s3.u8(), s3.step, d3.u8(), d3.step, kRoi, ippAxsVertical); },
           [=]() mutable { cv::flip(s3.mat, d3.mat, 1); }, true);
    addRow("Mirror_8u_C3R flip2", 6 * n1, [=] { ippiMirror_8u_C3R(s3.u8(), s3.step, d3.u8(), d3.step, kRoi, ippAxsBoth); },
           [=]() mutable { cv::flip(s3.mat, d3.mat, -1); }, true);
    addRow("Mirror_8u_AC4R flip1", 8 * n1, [=] { ippiMirror_8u_AC4R(s4.u8(), s4.step, d4.u8(), d4.step, kRoi, ippAxsVertical); },
           [=]() mutable { cv::flip(s4.mat, d4.mat, 1); }, true);
    addRow("Mirror_8u_C3IR flip2", 6 * n1, [=] { ippiMirror_8u_C3IR(d3.u8(), d3.step, kRoi, ippAxsBoth); },
           [=]() mutable { cv::flip(d3.mat, d3.mat, -1); }, true);
}

void registerConversions() {
    Image s1(1, 1, CV_8UC1, 31), s3(3, 1, CV_8UC3, 32), d1(1, 1, CV_8UC1, 33), d3(3, 1, CV_8UC3, 34);
    Image w1(1, 2, CV_16UC1, 35);
    Image f1 = floatImage(1, 36), f3 = floatImage(3, 37);
    Image g1(1, 4, CV_32FC1, 38), g3(3, 4, CV_32FC3, 39);
    const double n1 = kPixels, n3 = 3 * kPixels;

    // 5 bytes per sample: one byte read and one four-byte float written.
    addRow("Convert_8u32f_C1R", 5 * n1, [=] { ippiConvert_8u32f_C1R(s1.u8(), s1.step, g1.f32(), g1.step, kRoi); },
           [=]() mutable { s1.mat.convertTo(g1.mat, CV_32F); }, true);
    addRow("Convert_8u32f_C3R", 5 * n3, [=] { ippiConvert_8u32f_C3R(s3.u8(), s3.step, g3.f32(), g3.step, kRoi); },
           [=]() mutable { s3.mat.convertTo(g3.mat, CV_32F); }, true);
    // convertTo takes no rounding mode, so the OpenCV side of this row and the next is the same
    // call; f1's values above 255 saturate to 255 there.
    addRow("Convert_32f8u_C1R near", 5 * n1,
           [=] { ippiConvert_32f8u_C1R(f1.f32(), f1.step, d1.u8(), d1.step, kRoi, ippRndNear); },
           [=]() mutable { f1.mat.convertTo(d1.mat, CV_8U); }, true);
    addRow("Convert_32f8u_C3R zero", 5 * n3,
           [=] { ippiConvert_32f8u_C3R(f3.f32(), f3.step, d3.u8(), d3.step, kRoi, ippRndZero); },
           [=]() mutable { f3.mat.convertTo(d3.mat, CV_8U); }, true);
    // The fast and accurate hints differ only on our side. 255/65535 maps 16 bits onto 8: 65535
    // gives 255 and 257 gives 1.
    addRow("Scale_16u8u_C1R fast", 3 * n1,
           [=] { ippiScale_16u8u_C1R(w1.u16(), w1.step, d1.u8(), d1.step, kRoi, ippAlgHintFast); },
           [=]() mutable { w1.mat.convertTo(d1.mat, CV_8U, 255.0 / 65535.0); }, true);
    addRow("Scale_16u8u_C1R accurate", 3 * n1,
           [=] { ippiScale_16u8u_C1R(w1.u16(), w1.step, d1.u8(), d1.step, kRoi, ippAlgHintAccurate); },
           [=]() mutable { w1.mat.convertTo(d1.mat, CV_8U, 255.0 / 65535.0); }, true);
    // Maps 10 to 250 onto 0 to 255 with factor 255/240 and offset -10 * 255/240, so 130 gives
    // 127.5. OpenCV saturates inputs below 10 or above 250 to 0 or 255.
    addRow("Scale_32f8u_C1R", 5 * n1,
           [=] { ippiScale_32f8u_C1R(f1.f32(), f1.step, d1.u8(), d1.step, kRoi, 10.0f, 250.0f); },
           [=]() mutable { f1.mat.convertTo(d1.mat, CV_8U, 255.0 / 240.0, -10.0 * 255.0 / 240.0); }, true);
    addRow("Scale_32f8u_C3R", 5 * n3,
           [=] { ippiScale_32f8u_C3R(f3.f32(), f3.step, d3.u8(), d3.step, kRoi, 10.0f, 250.0f); },
           [=]() mutable { f3.mat.convertTo(d3.mat, CV_8U, 255.0 / 240.0, -10.0 * 255.0 / 240.0); }, true);
    // Scale 2/255 and offset -1 send 0 to -1, 51 to -0.6 and 255 to 1.
    addRow("Scale_8u32f_C1R", 5 * n1,
           [=] { ippiScale_8u32f_C1R(s1.u8(), s1.step, g1.f32(), g1.step, kRoi, -1.0f, 1.0f); },
           [=]() mutable { s1.mat.convertTo(g1.mat, CV_32F, 2.0 / 255.0, -1.0); }, true);
}

void registerArith() {
    registerPixelwise();
    registerCopySet();
    registerShuffles();
    registerConversions();
}

// Order 100 puts these rows ahead of families with larger orders; the registrar runs at static
// initialisation, but registerArith runs only when main calls it.
const FamilyRegistrar arithRows({100, "arith", registerArith});

} // namespace

} // namespace ipbench
