// Guarded test images for hostile callers: a caller's buffer between guards (poisoned under
// ASan), headers that may say anything about it, and views sharing another image's buffer.
#ifndef TESTS_FACADE_HOSTILE_KIT_H
#define TESTS_FACADE_HOSTILE_KIT_H

#include "ImageProcessor/LxImage.h"

#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define HOSTILE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOSTILE_ASAN 1
#endif
#endif
#ifdef HOSTILE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace hostile {

inline constexpr size_t kGuard = 64;
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// A caller's buffer between two guards. Under ASan the guards are poisoned, so a stray
// access is reported where it happens; in other builds their bytes tell afterwards.
class Buffer {
public:
    Buffer(size_t bytes, int seed) : bytes_(bytes), block_(bytes + 2 * kGuard) {
        for (size_t i = 0; i < block_.size(); ++i)
            block_[i] = uint8_t(i * 131 + seed * 71 + 17);
        original_ = block_;
        poison(true);
    }
    ~Buffer() { poison(false); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    uint8_t* data() { return block_.data() + kGuard; }
    size_t size() const { return bytes_; }
    uint8_t original(size_t i) const { return original_[kGuard + i]; }
    // Fixes the current contents as the reference of later checks.
    void settle() {
        poison(false);
        original_ = block_;
        poison(true);
    }
    bool guardsIntact() {
        poison(false);
        const bool same = std::equal(block_.begin(), block_.begin() + kGuard, original_.begin())
                       && std::equal(block_.end() - kGuard, block_.end(), original_.end() - kGuard);
        poison(true);
        return same;
    }
    bool unchanged() {
        poison(false);
        const bool same = block_ == original_;
        poison(true);
        return same;
    }
    std::vector<uint8_t> contents() const {
        return std::vector<uint8_t>(block_.begin() + kGuard, block_.end() - kGuard);
    }

private:
    void poison(bool on) {
#ifdef HOSTILE_ASAN
        uint8_t* ends[2] = {block_.data(), block_.data() + kGuard + bytes_};
        for (uint8_t* p : ends) {
            if (on)
                ASAN_POISON_MEMORY_REGION(p, kGuard);
            else
                ASAN_UNPOISON_MEMORY_REGION(p, kGuard);
        }
#else
        (void)on;
#endif
    }

    size_t bytes_;
    std::vector<uint8_t> block_;
    std::vector<uint8_t> original_;
};

inline uint8_t sampleAt(int x, int y, int c, int seed) { return uint8_t(x * 37 + y * 91 + c * 53 + seed * 29); }

// An image whose header may say anything, either over a guarded caller buffer (step x
// height bytes unless given) or owning a buffer the library allocated. Pixels depend on
// position and seed only, so images of other steps hold the same pixels.
class TestImage {
public:
    TestImage(int w, int h, int channels, int step, int seed = 0, size_t bytes = 0)
        : buffer_(new Buffer(bytes ? bytes : size_t(std::max(step, 0)) * size_t(std::max(h, 0)), seed)) {
        setHeader(buffer_->data(), w, h, channels, step);
        fillPixels(seed);
        buffer_->settle();
    }
    // Owning its buffer, for operations that hand the source a new one.
    struct Owned {};
    TestImage(Owned, int w, int h, int channels, int seed) {
        LxImage owned(w, h, channels);
        std::swap(image.data, owned.data);
        setHeader(image.data, w, h, channels, owned.step);
        for (int i = 0; i < step_ * h; ++i)
            image.data[i] = uint8_t(i * 131 + seed * 71 + 17);
        fillPixels(seed);
        ownedBefore_.assign(image.data, image.data + step_ * h);
    }
    ~TestImage() {
        if (buffer_)
            image.data = nullptr;
    }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    LxImage* get() { return &image; }
    Buffer* buffer() { return buffer_.get(); }
    // Bytes of each row that count as pixels in the checks (a wider view of a shared buffer).
    void widenRows(int rowBytes) { rowBytes_ = std::max(rowBytes_, rowBytes); }

    // Nothing but pixels changed: the guards and, where the header holds its rows, the
    // padding of each row and the bytes after the last one.
    bool intact() {
        if (buffer_ && !buffer_->guardsIntact())
            return false;
        if (!holdsRows() || image.data != start_)
            return true;
        const size_t total = buffer_ ? buffer_->size() : size_t(step_) * h_;
        for (size_t i = 0; i < total; ++i) {
            const bool pixel = i < size_t(step_) * h_ && int(i % step_) < rowBytes_;
            if (!pixel && image.data[i] != original(i))
                return false;
        }
        return true;
    }
    bool unchanged() {
        if (image.data != start_)
            return false;
        if (buffer_)
            return buffer_->unchanged();
        return std::equal(ownedBefore_.begin(), ownedBefore_.end(), image.data);
    }
    std::vector<uint8_t> contents() const {
        return buffer_ ? buffer_->contents() : std::vector<uint8_t>(image.data, image.data + step_ * h_);
    }
    // The pixel bytes under the current header.
    std::vector<uint8_t> pixels() const {
        std::vector<uint8_t> out;
        for (int y = 0; y < image.height; ++y)
            out.insert(out.end(), image.data + size_t(y) * image.step,
                       image.data + size_t(y) * image.step + size_t(image.width) * image.channels);
        return out;
    }

    LxImage image;

private:
    bool holdsRows() const {
        return w_ >= 0 && h_ >= 0 && channels_ >= 1 && step_ >= 0 && qint64(step_) >= qint64(w_) * channels_
            && (!buffer_ || qint64(step_) * h_ <= qint64(buffer_->size()));
    }
    uint8_t original(size_t i) const { return buffer_ ? buffer_->original(i) : ownedBefore_[i]; }
    void setHeader(uint8_t* data, int w, int h, int channels, int step) {
        image.data = start_ = data;
        image.width = w_ = w;
        image.height = h_ = h;
        image.channels = channels_ = channels;
        image.step = step_ = step;
        image.roi = {0, 0, w, h};
        rowBytes_ = int(std::min<qint64>(qint64(w) * channels, INT_MAX));
    }
    void fillPixels(int seed) {
        if (!holdsRows())
            return;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                for (int c = 0; c < channels_; ++c)
                    image.data[size_t(y) * step_ + size_t(x) * channels_ + c] = sampleAt(x, y, c, seed);
    }

    std::unique_ptr<Buffer> buffer_;
    std::vector<uint8_t> ownedBefore_;
    uint8_t* start_ = nullptr;
    int w_ = 0, h_ = 0, channels_ = 0, step_ = 0, rowBytes_ = 0;
};

// A second header over another image's buffer, with a channel count of its own.
struct View {
    View(const LxImage& over, int channels) {
        image.data = over.data;
        image.step = over.step;
        image.width = over.width;
        image.height = over.height;
        image.channels = channels;
        image.roi = over.roi;
    }
    ~View() { image.data = nullptr; }
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    LxImage image;
};

using Image = std::unique_ptr<TestImage>;

inline Image foreign(int w, int h, int channels, int seed, int extra = 5) {
    return Image(new TestImage(w, h, channels, w * std::max(channels, 1) + extra, seed));
}

// Headers whose numbers no buffer of theirs can hold, each meant over a buffer of 64 bytes:
// no check may trust more than the header can hold.
struct LyingHeader {
    const char* what;
    int width, height, step;
};
inline const LyingHeader kLyingHeaders[] = {
    {"row longer than its step", INT_MAX, 1, 64},
    {"negative height and step", 4, -8, -16},
    {"row bytes wrapping 32 bits", 0x40000000, 2, 16},
    {"negative step", 4, 4, -16},
    {"zero step", 4, 4, 0},
    {"negative width", -4, 4, 16},
    {"negative height", 4, -4, 16},
};

} // namespace hostile

#endif
