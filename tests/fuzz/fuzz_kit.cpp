/*
 * Provides the shared fuzz machinery. Input turns the fuzzer's bytes into choices and continues
 * with a generator seeded from them once they run out. image builds buffers with varied steps and
 * guard bytes around a region. differential runs one Case on each runnable build, starting from
 * fresh copies of the initial images. It fails on any write outside an output region, on any write
 * under a negative status, on any mismatch between the first build and the reference, and on any
 * status or byte that differs from the first build. runOne spends the first byte choosing an op
 * and gives the rest to it.
 */
#include "fuzz/fuzz_kit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ipfuzz {

// The seed mixes in the size and up to the first 16 bytes, so an input always continues with the
// same tail.
Input::Input(const uint8_t* data, size_t size) : data_(data), size_(size), state_(0x9E3779B9u ^ uint32_t(size)) {
    for (size_t i = 0; i < size && i < 16; ++i) state_ = state_ * 31u + data[i];
}

uint8_t Input::byte() {
    if (pos_ < size_) return data_[pos_++];
    // xorshift32 once the input runs out
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return uint8_t(state_ >> 7);
}

uint32_t Input::u32() {
    uint32_t v = 0;
    // The four bytes are combined most significant first.
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return v;
}

int Input::range(int lo, int hi) {
    // The span is computed unsigned, so bounds reaching the int extremes still work. Spans up to
    // 256 use one byte: range(0, 31) takes a byte % 32, while range(-300, 600) has span 901 and
    // takes four bytes.
    const uint32_t span = uint32_t(hi - lo) + 1;
    const uint32_t v = span <= 256 ? byte() : u32();
    return lo + int(v % span);
}

// true when byte % n is 0, for example 16 of the 256 byte values when n is 16.
bool Input::oneIn(int n) { return byte() % n == 0; }

float Input::f32() {
    static const float specials[] = {0.0f, -0.0f, 0.5f, 1.5f, 2.5f, 254.5f, 253.5f, 255.0f, 254.99998f, 255.00002f,
                                     256.0f, -0.5f, -1.5f, 300.0f, 1e10f, -1e10f, 3e9f, 0.49999997f, 1e-40f,
                                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::lowest()};
    const uint8_t k = byte();
    switch (k % 4) {
    // k % 4 picks the kind, and the remaining bits of the same byte, k >> 2, pick the special
    // value.
    case 0: return specials[(k >> 2) % (sizeof specials / sizeof specials[0])];
    // Multiples of 0.5 from -150 to 300, so exact halves for rounding are common.
    case 1: return float(range(-300, 600)) * 0.5f;
    // Multiples of 1/1024 from about -976.6 to about 2929.7.
    case 2: return float(int(u32() % 4000000) - 1000000) * (1.0f / 1024.0f);
    default: {
        const uint32_t bits = u32();
        float f;
        // Raw bits give any float, NaNs and subnormals included.
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    }
}

int Input::anyInt() {
    // The int minimum, the int maximum and a raw 32-bit value each take 1 of 8 cases, and the
    // other 5 give -40..300.
    switch (byte() % 8) {
    case 0: return std::numeric_limits<int>::min();
    case 1: return std::numeric_limits<int>::max();
    case 2: return int(u32());
    default: return range(-40, 300);
    }
}

// Usually a valid code below valid, but in 1 of 8 cases anything from 0 to top.
int Input::enumCode(int valid, int top) { return oneIn(8) ? range(0, top) : range(0, valid - 1); }

int dimension(Input& in) {
    const uint8_t b = in.byte();
    // Bytes below 200 give 1..20 and the rest give 1..64. For example, 150 gives 11 and 210 gives
    // 19.
    return b < 200 ? 1 + b % 20 : 1 + b % 64;
}

std::vector<bool> Image::regionMask() const {
    std::vector<bool> mask(bytes.size(), false);
    for (int y = 0; y < height; ++y) {
        // Row y starts origin + y * step bytes into the buffer, and a negative step places later
        // rows lower in the buffer.
        const std::size_t start = std::size_t(std::ptrdiff_t(origin) + y * step);
        for (int x = 0; x < widthBytes; ++x) mask[start + std::size_t(x)] = true;
    }
    return mask;
}

Image image(Input& in, int widthBytes, int height, int elem, bool output) {
    Image img;
    img.widthBytes = widthBytes;
    img.height = height;
    img.output = output;
    // Padding is 1 to 8 elements, so rows stay whole elements apart.
    const int pad = elem * in.range(1, 8);
    // Rows that alias or overlap are only safe to compare where nothing is written twice.
    const bool mayOverlap = !output || height == 1;
    // Cases 0-2 give a tight step, 3-4 a padded one, 5 a negative one, 6 a zero step and 7 a step
    // shorter than a row.
    switch (in.byte() % 8) {
    case 0: case 1: case 2: img.step = widthBytes; break;
    case 3: case 4: img.step = widthBytes + pad; break;
    case 5: img.step = -std::ptrdiff_t(widthBytes + (in.oneIn(2) ? 0 : pad)); break;
    case 6: img.step = mayOverlap ? 0 : widthBytes; break;
    default:
        // With widthBytes 12 and elem 4 the step is 4 or 8, so rows overlap. If a row is only one
        // element wide, the step is padded instead.
        img.step = mayOverlap && widthBytes > elem ? elem * in.range(1, widthBytes / elem - 1) : widthBytes + pad;
        break;
    }
    // Offset of the last row's start from row 0, which is negative for negative steps.
    const std::ptrdiff_t last = (height - 1) * img.step;
    const std::size_t lead = std::size_t(elem) * in.range(0, 16 / elem + 1);
    const std::size_t trail = in.oneIn(2) ? 0 : std::size_t(elem) * in.range(1, 16);
    const std::ptrdiff_t low = std::min<std::ptrdiff_t>(0, last), high = std::max<std::ptrdiff_t>(0, last) + widthBytes;
    // Example: height 3, step -10, widthBytes 8 and lead 4 give last = -20, low = -20 and high =
    // 8. The origin is then 24 and the buffer 32 bytes plus trail.
    img.origin = lead + std::size_t(-low);
    // Never empty, so that an image of no bytes still has an address.
    img.bytes.resize(std::max<std::size_t>(1, lead + std::size_t(high - low) + trail));
    // Every byte is random, guard bytes included, so any write that changes one shows in
    // differential.
    for (uint8_t& b : img.bytes) b = in.byte();
    return img;
}

void fillFloats(Input& in, Image& img, int samplesPerRow) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < samplesPerRow; ++x) {
            const float v = in.f32();
            // Each float is copied in with memcpy, since a row start may not be aligned for float.
            std::memcpy(img.row(y) + 4 * x, &v, sizeof v);
        }
}

IppiSize roiArg(Input& in, int width, int height) {
    // In 15 of 16 cases the true size. Otherwise one side becomes 0, -1 or the int minimum.
    if (!in.oneIn(16)) return {width, height};
    static const int bad[] = {0, -1, std::numeric_limits<int>::min()};
    const int b = bad[in.byte() % 3];
    return in.oneIn(2) ? IppiSize{b, height} : IppiSize{width, b};
}

namespace {

[[noreturn]] void fail(const Case& c, const char* build, const std::string& what) {
    std::fprintf(stderr, "\nfuzz: %s, build %s: %s\n", c.name.c_str(), build, what.c_str());
    // Aborts so that the fuzzer records the case as a crash after printing the message.
    std::abort();
}

// Byte i of image k: row and column when it lies in the region, else its offset in the buffer.
std::string where(const Image& img, std::size_t k, std::size_t i) {
    const std::ptrdiff_t off = std::ptrdiff_t(i) - std::ptrdiff_t(img.origin);
    std::string s = "image " + std::to_string(k) + ", ";
    for (int y = 0; y < img.height; ++y) {
        const std::ptrdiff_t x = off - y * img.step;
        // Rows are tried from 0 up, so with overlapping or zero steps the lowest row holding the
        // byte is reported.
        if (x >= 0 && x < img.widthBytes) return s + "row " + std::to_string(y) + " byte " + std::to_string(x);
    }
    return s + "byte " + std::to_string(off) + " from row 0, outside the region";
}

std::string byteChange(int before, int after) {
    return ": " + std::to_string(before) + " became " + std::to_string(after);
}

// IP_FUZZ_SKIP="name,name": cases whose names start so are not run, to fuzz on past a finding.
bool skipped(const std::string& name) {
    // The environment is read once per process.
    static const std::string list = std::getenv("IP_FUZZ_SKIP") ? std::getenv("IP_FUZZ_SKIP") : "";
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        // Each comma-separated entry is matched as a prefix of the name, and empty entries are
        // skipped. For example, "Canny,Filter" skips FilterBox_8u_C1R.
        if (end > at && name.compare(0, end - at, list, at, end - at) == 0) return true;
        at = end + 1;
    }
    return false;
}

} // namespace

void differential(const Case& c) {
    if (skipped(c.name)) return;
    std::vector<std::vector<bool>> masks;
    // Only output images get a region mask, and input images must not change at all.
    for (const Image& img : c.images) masks.push_back(img.output ? img.regionMask() : std::vector<bool>());
    std::vector<Image> first;
    IppStatus firstStatus = ippStsNoErr;
    const char* firstName = nullptr;
    for (const iptest::Build& b : iptest::runnableBuilds()) {
        // Each build gets its own copy of the initial images, so no build sees another's writes.
        std::vector<Image> imgs = c.images;
        const IppStatus st = c.run(Primitives{b.index}, imgs);
        for (std::size_t k = 0; k < imgs.size(); ++k)
            for (std::size_t i = 0; i < imgs[k].bytes.size(); ++i) {
                const int before = c.images[k].bytes[i], after = imgs[k].bytes[i];
                if (before == after) continue;
                // A negative status must leave every byte of every image unchanged.
                if (st < 0) fail(c, b.name, "status " + std::to_string(st) + " but wrote " + where(imgs[k], k, i) + byteChange(before, after));
                // Even on success, only bytes inside an output image's region may change.
                if (!c.images[k].output || !masks[k][i]) fail(c, b.name, "wrote " + where(imgs[k], k, i) + byteChange(before, after));
            }
        if (!firstName) {
            first = imgs;
            firstStatus = st;
            firstName = b.name;
            // The reference runs only when the first build succeeds. It starts from a copy of the
            // initial images, so any byte it does not set is expected to stay unchanged.
            if (st >= 0 && c.reference) {
                std::vector<Image> expected = c.images;
                c.reference(c.images, expected);
                for (std::size_t k = 0; k < imgs.size(); ++k)
                    for (std::size_t i = 0; i < imgs[k].bytes.size(); ++i)
                        if (imgs[k].bytes[i] != expected[k].bytes[i])
                            fail(c, b.name, "differs from the reference at " + where(imgs[k], k, i) + ": expected " +
                                                std::to_string(expected[k].bytes[i]) + ", got " + std::to_string(imgs[k].bytes[i]));
            }
            continue;
        }
        // Every later build must return exactly the first build's status and bytes, guard bytes
        // included.
        if (st != firstStatus)
            fail(c, b.name, "status " + std::to_string(st) + ", build " + firstName + " " + std::to_string(firstStatus));
        for (std::size_t k = 0; k < imgs.size(); ++k)
            for (std::size_t i = 0; i < imgs[k].bytes.size(); ++i)
                if (imgs[k].bytes[i] != first[k].bytes[i])
                    fail(c, b.name, "differs from build " + std::string(firstName) + " at " + where(imgs[k], k, i) + ": " +
                                        std::to_string(first[k].bytes[i]) + " there, " + std::to_string(imgs[k].bytes[i]) + " here");
    }
}

int runOne(const uint8_t* data, size_t size, const std::vector<Op>& ops) {
    if (size == 0) return 0;
    Input in(data + 1, size - 1);
    // The first byte, taken modulo the op count, selects the op, and the rest of the input drives
    // it.
    ops[data[0] % ops.size()](in);
    return 0;
}

} // namespace ipfuzz
