// Several threads, each on its own images, for a bounded time: operations that succeed and
// check their pixels, operations that fail and check their own records, and images taken
// from and given back to the buffer pool. Built with ThreadSanitizer, which fails the run
// on any race; the program itself fails on a wrong result or code.
//
// Usage: thread_check [seconds]
#include "ImageProcessor/LxImage.h"
#include "ImageProcessor/LxImageProcessor.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> theStop{false};
std::atomic<long> theCalls{0};
std::atomic<long> theFaults{0};

LxImageProcessor& ip() { return *LxImageProcessor::getInstance(nullptr); }

void check(bool ok, const char* what) {
    ++theCalls;
    if (!ok && theFaults++ < 20)
        std::fprintf(stderr, "thread check: %s\n", what);
}

void fill(LxImage& image, int seed) {
    for (int i = 0; i < image.step * image.height; ++i)
        image.data[i] = uchar(i * 7 + seed);
}

bool samePixels(const LxImage& a, const LxImage& b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels)
        return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.data + y * a.step, b.data + y * b.step, size_t(a.width) * a.channels) != 0)
            return false;
    return true;
}

// Operations whose results are known: each pair restores its image.
void restoringWork(int seed) {
    LxImage grey(29, 7, 1), colour(29, 7, 3), rgba(29, 7, 4);
    fill(grey, seed);
    fill(colour, seed + 1);
    fill(rgba, seed + 2);
    while (!theStop) {
        LxImage g(grey), c(colour), a(rgba);
        check(ip().invert(&g, nullptr) == 0 && ip().invert(&g, nullptr) == 0 && samePixels(g, grey), "invert twice");
        check(ip().getCode() == 0, "own code after success");
        check(ip().swapRB(&c, nullptr) == 0 && ip().swapRB(&c, nullptr) == 0 && samePixels(c, colour), "swapRB twice");
        check(ip().mirror(LxImageProcessor::Both, &a, nullptr) == 0
                  && ip().mirror(LxImageProcessor::Both, &a, nullptr) == 0 && samePixels(a, rgba),
              "mirror twice");
        LxImage into(29, 7, 3);
        check(ip().copy(&colour, &into) == 0 && samePixels(into, colour), "copy");
        LxImage zero(29, 7, 1);
        std::memset(zero.data, 0, size_t(zero.step) * zero.height);
        check(ip().orLgc(&grey, &zero, nullptr) == 0 && samePixels(zero, grey), "or with zero");
        LxImage hsv(29, 7, 3);
        check(ip().RGBtoHSV(&colour, &hsv) == 0, "RGBtoHSV");
        uchar t[3];
        check(ip().computeTreshold(&colour, t) == 0, "computeTreshold");
        LxImage mask(29, 7, 1);
        check(ip().adaptTreshold(&grey, &mask, 5, 1.0) == 0, "adaptTreshold");
    }
}

// Calls refused by their checks: each thread must read back its own failure.
void failingWork() {
    LxImage grey(8, 8, 1), colour(8, 8, 3);
    while (!theStop) {
        check(ip().invert(nullptr, nullptr) == 7 && ip().getCode() == 7
                  && ip().getErrorObj().getFunction() == QLatin1String("invert"),
              "invert without image");
        check(ip().lut(&colour, 2.0, nullptr) == 8 && ip().getFunction() == QLatin1String("lut"), "lut of colour");
        check(ip().add(&grey, &colour, nullptr) == 8 && ip().getCode() == 8, "add of other layouts");
        check(ip().RGBtoYUV(&grey, nullptr) == 8, "RGBtoYUV of grey");
        colour.roi = {4, 4, 8, 8};
        check(ip().swapRB(&colour, nullptr) == 5 && ip().getMessage() == QLatin1String("Wrong image size"),
              "region outside");
        colour.roi = {0, 0, 8, 8};
        // The shared record may be read at any time through the base.
        const LxAppError& shared = ip();
        (void)shared.getMessage();
        (void)shared.getCode();
    }
}

// Images of a few shapes through the pool: constructed, copied, converted, released.
void poolWork(int seed) {
    long round = 0;
    while (!theStop) {
        const int w = 16 + (round + seed) % 3;
        LxImage a(w, 8, 3);
        fill(a, seed);
        LxImage b(a);
        check(samePixels(a, b), "pool copy");
        LxImage grey(w, 8, 1);
        fill(grey, seed);
        check(grey.grayToRGB().getCode() == 0 && grey.channels == 3, "grayToRGB");
        check(ip().RGBtoGrayscale(&b, nullptr) == 0 && b.channels == 1, "grey in place");
        check(ip().convertChannelNum(&b, 4) == 0 && b.channels == 4, "to four channels in place");
        const QImage q = a.getQImage();
        check(q.width() == w, "QImage");
        b.setImage(w, 8, 1, nullptr, 4);
        if (++round % 50 == 0)
            LxImage::clearMemPool();
    }
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    // The facade is created before any concurrent use, as getInstance requires.
    ip();
    LxImage::setUseMemPool(true, 1 << 16);

    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(restoringWork, t * 13);
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(failingWork);
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(poolWork, t);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    theStop = true;
    for (std::thread& t : threads)
        t.join();
    LxImage::setUseMemPool(false, 0);

    std::printf("thread check: %ld checks, %ld faults\n", theCalls.load(), theFaults.load());
    return theFaults == 0 && theCalls > 0 ? 0 : 1;
}
