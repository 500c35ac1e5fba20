// `lximage demo`: renders its own capture frames, runs each registered step and writes
// the results as PNG files, one report line per step (name, time, what it did, files).
//
// A step is one entry, registered from any source file of the tool:
//
//   static lximage::DemoStepRegistrar invertStep({210, "invert", [](lximage::DemoContext& ctx) {
//       LxImage image;
//       lximage::frames::testCard(image, lximage::kDemoWidth, lximage::kDemoHeight);
//       ctx.startClock();
//       ctx.check(ctx.ip().invert(&image, nullptr), "invert");
//       ctx.write(image, "invert.png");
//       return std::string("inverted the test card");
//   }});
//
// Steps run in ascending order: 100s the frame, 200s pixel-wise operations, 300s
// thresholding, 400s colour, 500s neighbourhood filters, 600s geometry, 700s measurement,
// 800s search, 900s stitching, 1000s contours. Time spent writing files is not counted.
#ifndef LXIMAGE_DEMO_H
#define LXIMAGE_DEMO_H

#include "ImageProcessor/LxImageProcessor.h"

#include <QImage>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace lximage {

constexpr int kDemoWidth = 640;
constexpr int kDemoHeight = 480;

// Synthetic frames, drawn with plain loops so the demo needs no input files.
namespace frames {
// A colour test card: hue along x and brightness down y, colour bars at the top, a grey
// wedge at the bottom, an orange disc, a blue square and a checkerboard patch. A fourth
// channel holds a radial alpha ramp. `exposure` scales every sample (clamped to 255), as a
// longer or shorter exposure of the same scene would.
void testCard(LxImage& out, int width, int height, int channels = 3, double exposure = 1.0);
// A grey scene under uneven light: a dark disc, bright bars, small specks and mild noise;
// the same seed gives the same frame.
void grayScene(LxImage& out, int width, int height, unsigned seed = 1);
} // namespace frames

class DemoContext {
public:
    explicit DemoContext(std::string outDir);

    LxImageProcessor& ip() const;
    const std::string& outDir() const { return m_outDir; }
    // Full path of a file in the output folder.
    std::string path(const std::string& fileName) const;

    // Writes an 8-bit PNG into the output folder and lists it in the step's line.
    void write(const LxImage& image, const std::string& fileName);
    // The same for a QImage (saved as it stands).
    void write(const QImage& image, const std::string& fileName);
    // A facade error ends the step as failed, with the record's texts.
    int check(int code, const std::string& operation);
    // Restarts the step's clock: call it after preparing the inputs so that only the
    // operation itself is timed (by default the whole step is).
    void startClock();

    // Used by the runner.
    void beginStep();
    const std::vector<std::string>& files() const { return m_files; }
    double elapsedMs() const;

private:
    using Clock = std::chrono::steady_clock;
    std::string m_outDir;
    std::vector<std::string> m_files;
    Clock::time_point m_start;
    Clock::duration m_untimed{0};
};

// Returns one line saying what the step did.
using DemoStepFn = std::string (*)(DemoContext&);

struct DemoStep {
    int order;
    std::string name;
    DemoStepFn run;
};

void registerDemoStep(DemoStep step);

struct DemoStepRegistrar {
    explicit DemoStepRegistrar(DemoStep step) { registerDemoStep(std::move(step)); }
};

// Runs every step into outDir (created when missing); 0 when every step succeeded.
int runDemo(const std::string& outDir);

} // namespace lximage

#endif
