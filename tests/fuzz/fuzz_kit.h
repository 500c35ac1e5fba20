// Differential fuzzing of the primitive families: decoding helpers and one runner that calls a
// primitive in every build the processor runs, each on its own copy of the images, and stops the
// process on the first disagreement, stray write or reference mismatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "primitives/kit_base.h"

namespace ipfuzz {

using iptest::Primitives;

// Reads the input front to back; past its end the bytes come from a generator seeded by the
// input, so short inputs still describe whole images.
class Input {
public:
    Input(const uint8_t* data, size_t size);
    uint8_t byte();
    uint32_t u32();
    int range(int lo, int hi); // lo ... hi
    bool oneIn(int n);         // true about once in n reads
    // A float that matters to conversions: specials, halves, byte-range values, or raw bits.
    float f32();
    int anyInt(); // small values mostly, sometimes the extremes or raw bits
    // A code for an enumeration parameter, 0 ... top: the valid codes mostly, the others the
    // enumeration can hold now and then (C++ cannot pass a value outside that range, so negative
    // and huge codes are left to the unit tests).
    int enumCode(int valid, int top);

private:
    const uint8_t* data_;
    size_t size_, pos_ = 0;
    uint32_t state_;
};

// One side of an image: from 1 to 64, small sizes more often.
int dimension(Input& in);

// An image region in a buffer of its own, sized exactly: `lead` bytes before the lowest row (odd
// counts misalign it), rows `step` bytes apart (padded, tight, upwards when negative, aliased
// when 0 or overlapping when shorter than the row), and `trail` bytes after the highest; a trail of
// 0 ends the buffer with the region, so a read past it trips the address sanitizer.
struct Image {
    int widthBytes = 0, height = 0;
    std::ptrdiff_t step = 0;
    std::size_t origin = 0; // where row 0 starts in `bytes`
    bool output = false;    // the primitive may write its region
    std::vector<uint8_t> bytes;

    uint8_t* data() { return bytes.data() + origin; }
    const uint8_t* data() const { return bytes.data() + origin; }
    uint8_t* row(int y) { return data() + y * step; }
    const uint8_t* row(int y) const { return data() + y * step; }
    int stepArg() const { return int(step); }
    template <class T>
    T* as() {
        return reinterpret_cast<T*>(data());
    }
    template <class T>
    T& at(int x, int y) {
        return reinterpret_cast<T*>(row(y))[x];
    }
    template <class T>
    const T& at(int x, int y) const {
        return reinterpret_cast<const T*>(row(y))[x];
    }
    std::vector<bool> regionMask() const;
};

// Decodes a layout for widthBytes x height bytes of samples `elem` bytes wide (steps and offsets
// stay multiples of it) and fills the buffer from the input. Outputs never get rows that overlap,
// since the bytes a build leaves there would depend on its order of writes.
Image image(Input& in, int widthBytes, int height, int elem, bool output);

// Fills the samples of a float image with values from Input::f32.
void fillFloats(Input& in, Image& img, int samplesPerRow);

// The size passed to a primitive: the real one mostly, sometimes an empty or negative one.
IppiSize roiArg(Input& in, int width, int height);

// A pointer argument, now and then replaced by a null pointer.
template <class T>
T* orNull(bool isNull, T* p) {
    return isNull ? nullptr : p;
}

// One call of a primitive under test.
struct Case {
    std::string name;
    std::vector<Image> images;
    std::function<IppStatus(const Primitives&, std::vector<Image>&)> run;
    // On success (warnings included), writes the expected output regions into `expected`
    // (copies of `initial`).
    std::function<void(const std::vector<Image>& initial, std::vector<Image>& expected)> reference;
};

// Runs the case in every build the processor runs. Aborts unless every build returns the same
// status and leaves the same bytes, nothing outside the output regions changes (nothing at all
// after an error status) and the generic build matches the reference.
void differential(const Case& c);

// Runs one of `ops`, chosen by the input's first byte.
using Op = void (*)(Input&);
int runOne(const uint8_t* data, size_t size, const std::vector<Op>& ops);

} // namespace ipfuzz

// Every fuzz target defines its operations and this entry.
#define IP_FUZZ_TARGET(...)                                                          \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {       \
        static const std::vector<ipfuzz::Op> ops = {__VA_ARGS__};                    \
        return ipfuzz::runOne(data, size, ops);                                      \
    }
