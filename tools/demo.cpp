/*
 * Runs the demo: steps registered with an order number execute in ascending order, each rendering
 * its own synthetic frames, exercising one image operation and saving PNG files into the output
 * directory. frames::testCard and frames::grayScene paint those frames procedurally, so no input
 * files are needed. DemoContext carries the per-step state: the files written so far and a clock
 * from which time spent saving files is subtracted; steps call startClock just before the
 * operation so frame rendering is not timed either. runDemo prints the processor report and the
 * selected build, runs every step, turns a thrown Failure into a FAILED line without stopping the
 * rest, and returns a failing exit code when any step failed.
 */
#include "demo.h"

#include "commands.h"
#include "image_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace lximage {

namespace {

std::vector<DemoStep>& stepRegistry() {
    static std::vector<DemoStep> steps;
    return steps;
}

// Clamps to 0..255 and rounds to nearest, halves away from zero: 127.5 gives 128, 300 gives 255,
// -4 gives 0.
uchar toByte(double v) { return static_cast<uchar>(std::lround(std::clamp(v, 0.0, 255.0))); }

// HSV to RGB scaled to 0..255. hp is the hue in sixths of the circle and its integer part picks
// the sextant; x is the second component. Example: hue 90, sat 1, val 1 gives c 1, hp 1.5, x 0.5,
// hence case 1 and rgb (127.5, 255, 0).
void hsvToRgb(double hue, double sat, double val, double rgb[3]) {
    const double c = val * sat;
    const double hp = std::fmod(hue, 360.0) / 60.0;
    const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hp)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
    }
    const double m = val - c;
    rgb[0] = (r + m) * 255.0;
    rgb[1] = (g + m) * 255.0;
    rgb[2] = (b + m) * 255.0;
}

// Colour of pixel (x, y), sampled at the pixel centre. Regions are tested in priority order: eight
// colour bars in the top eighth, a grey ramp in the bottom tenth, an orange disc, a blue
// rectangle, a checkerboard, and a hue sweep everywhere else.
void cardColour(int x, int y, int w, int h, double rgb[3]) {
    const double fx = (x + 0.5) / w, fy = (y + 0.5) / h;
    if (fy < 0.125) {
        static const uchar bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                         {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
        const int i = std::min(7, static_cast<int>(fx * 8));
        for (int k = 0; k < 3; ++k)
            rgb[k] = bars[i][k];
        return;
    }
    if (fy >= 0.9) {
        // Sixteen steps of 17, so the last step reaches 15 * 17 = 255.
        const double v = std::min(15, static_cast<int>(fx * 16)) * 17.0;
        rgb[0] = rgb[1] = rgb[2] = v;
        return;
    }
    const double dx = x - 0.3 * w, dy = y - 0.5 * h, r = 0.18 * h;
    if (dx * dx + dy * dy <= r * r) {
        rgb[0] = 255; rgb[1] = 140; rgb[2] = 0;
        return;
    }
    if (fx >= 0.55 && fx < 0.72 && fy >= 0.3 && fy < 0.55) {
        rgb[0] = 30; rgb[1] = 60; rgb[2] = 220;
        return;
    }
    if (fx >= 0.78 && fx < 0.94 && fy >= 0.62 && fy < 0.84) {
        // 8 x 8 pixel squares alternate white and black by the parity of their square coordinates.
        rgb[0] = rgb[1] = rgb[2] = (((x / 8) + (y / 8)) & 1) ? 255 : 0;
        return;
    }
    // Hue runs once round the circle from left to right; value falls from 1.0 at fy 0.125 to 0.4
    // at fy 0.9.
    hsvToRgb(fx * 360.0, 0.75, 1.0 - 0.6 * (fy - 0.125) / 0.775, rgb);
}

std::string sizeText(const LxImage& image) {
    return std::to_string(image.width) + " x " + std::to_string(image.height);
}

// ---- the frame's own steps ----

std::string stepTestCard(DemoContext& ctx) {
    LxImage card;
    frames::testCard(card, kDemoWidth, kDemoHeight);
    ctx.write(card, "testcard.png");
    LxImage scene;
    frames::grayScene(scene, kDemoWidth, kDemoHeight);
    ctx.write(scene, "grayscene.png");
    return "rendered a " + sizeText(card) + " RGB test card and a grey scene";
}

std::string stepFillColor(DemoContext& ctx) {
    LxImage card;
    frames::testCard(card, kDemoWidth, kDemoHeight);
    card.setInnerRoi(40, 300, 200, 120);
    // From here on only the operation is timed: the card's rendering above is dropped and the
    // write below is subtracted.
    ctx.startClock();
    card.fillColor(255, -1, -1, true);
    ctx.write(card, "fillcolor.png");
    return "set the red samples of a 200 x 120 region to 255, green and blue untouched";
}

std::string stepSwapRB(DemoContext& ctx) {
    LxImage card;
    frames::testCard(card, kDemoWidth, kDemoHeight);
    ctx.startClock();
    card.swapRB();
    ctx.write(card, "swaprb.png");
    return "exchanged red and blue in every pixel";
}

std::string stepGrayToRGB(DemoContext& ctx) {
    LxImage scene;
    frames::grayScene(scene, kDemoWidth, kDemoHeight);
    ctx.startClock();
    const LxAppError record = scene.grayToRGB();
    // A non-zero code in the returned record becomes a Failure, so the runner reports this step as
    // failed.
    if (record.getCode() != 0)
        runtimeError("grayToRGB failed: " + recordText(record));
    ctx.write(scene, "gray_to_rgb.png");
    return "expanded the 1-channel scene to " + std::to_string(scene.channels) + " channels";
}

std::string stepConvertToRGB(DemoContext& ctx) {
    LxImage card;
    frames::testCard(card, kDemoWidth, kDemoHeight, 4);
    ctx.write(card, "testcard_rgba.png");
    ctx.startClock();
    const LxAppError record = card.convertToRGB();
    if (record.getCode() != 0)
        runtimeError("convertToRGB failed: " + recordText(record));
    ctx.write(card, "rgba_to_rgb.png");
    return "dropped the alpha ramp of a 4-channel card, " + std::to_string(card.channels) + " channels left";
}

std::string stepQImage(DemoContext& ctx) {
    LxImage card;
    frames::testCard(card, kDemoWidth, kDemoHeight);
    ctx.startClock();
    const QImage handed = card.getQImage(QRect(160, 120, 320, 240));
    if (handed.isNull())
        runtimeError("getQImage returned a null image");
    // The samples arrive unchanged (red in the first byte); Qt reads the first byte of a
    // 32-bit pixel as blue on this machine, hence the swap before saving.
    ctx.write(handed.rgbSwapped(), "qimage.png");
    return "handed the card's centre to Qt as a " + std::to_string(handed.width()) + " x " +
           std::to_string(handed.height()) + " " + std::to_string(handed.depth()) + "-bit QImage";
}

std::string stepFindOrder(DemoContext& ctx) {
    // Listed out of brightness order: b (x0.45) is darkest, then c (x1.0), then a (x1.6).
    const double exposures[3] = {1.6, 0.45, 1.0};
    LxImage shots[3];
    for (int i = 0; i < 3; ++i) {
        frames::testCard(shots[i], kDemoWidth, kDemoHeight, 3, exposures[i]);
        ctx.write(shots[i], std::string("exposure_") + static_cast<char>('a' + i) + ".png");
    }
    ctx.startClock();
    LxImageProcessor& ip = ctx.ip();
    if (!ip.checkConcordance(&shots[0], &shots[1], &shots[2]))
        runtimeError("checkConcordance refused three frames of one size");
    uchar *darkest = nullptr, *middle = nullptr, *brightest = nullptr;
    if (!ip.findOrder(&shots[0], &shots[1], &shots[2], darkest, middle, brightest))
        runtimeError("findOrder found no single brightest exposure");
    // Maps a pointer returned by findOrder back to the letter of the shot whose data it is, or ?
    // when none matches.
    auto name = [&](const uchar* p) {
        for (int i = 0; i < 3; ++i)
            if (shots[i].data == p)
                return std::string(1, static_cast<char>('a' + i));
        return std::string("?");
    };
    return "ordered exposures x1.6, x0.45, x1.0 (a, b, c): darkest " + name(darkest) + ", middle " +
           name(middle) + ", brightest " + name(brightest);
}

// Order numbers are spaced by ten; runDemo sorts on them, so steps registered elsewhere can fall
// between these.
DemoStepRegistrar testCardStep({100, "testcard", stepTestCard});
DemoStepRegistrar fillColorStep({110, "fillColor", stepFillColor});
DemoStepRegistrar swapRBStep({120, "swapRB", stepSwapRB});
DemoStepRegistrar grayToRGBStep({130, "grayToRGB", stepGrayToRGB});
DemoStepRegistrar convertToRGBStep({140, "convertToRGB", stepConvertToRGB});
DemoStepRegistrar qimageStep({150, "getQImage", stepQImage});
DemoStepRegistrar findOrderStep({160, "findOrder", stepFindOrder});

} // namespace

namespace frames {

void testCard(LxImage& out, int width, int height, int channels, double exposure) {
    // Any channel count other than 1 or 4 is drawn as 3.
    if (channels != 1 && channels != 4)
        channels = 3;
    out.setImage(width, height, channels, nullptr, 4);
    // Without a buffer the image is left as setImage made it and nothing is drawn.
    if (!out.data)
        return;
    const double cx = 0.5 * width, cy = 0.5 * height;
    const double farthest = std::sqrt(cx * cx + cy * cy);
    for (int y = 0; y < height; ++y) {
        uchar* p = out.data + static_cast<size_t>(y) * out.step;
        for (int x = 0; x < width; ++x, p += channels) {
            double rgb[3];
            cardColour(x, y, width, height, rgb);
            if (channels == 1) {
                // Grey uses luma weights 0.299, 0.587 and 0.114; exposure scales before clamping,
                // so x1.6 drives bright colours to 255.
                p[0] = toByte((0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]) * exposure);
                continue;
            }
            for (int k = 0; k < 3; ++k)
                p[k] = toByte(rgb[k] * exposure);
            if (channels == 4) {
                // Alpha falls with distance from the centre: 255 there and 64 at the corners (255
                // - 191), where d reaches 1.
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / farthest;
                p[3] = toByte(255.0 - 191.0 * std::min(1.0, d));
            }
        }
    }
}

void grayScene(LxImage& out, int width, int height, unsigned seed) {
    out.setImage(width, height, 1, nullptr, 4);
    if (!out.data)
        return;
    // A linear congruential generator; next() returns the state without its low eight bits, so the
    // same seed always gives the same scene.
    unsigned state = seed * 2654435761u + 1u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int y = 0; y < height; ++y) {
        uchar* p = out.data + static_cast<size_t>(y) * out.step;
        const double fy = (y + 0.5) / height;
        for (int x = 0; x < width; ++x) {
            const double fx = (x + 0.5) / width;
            // Background gradient from about 70 at the top left to about 200 at the bottom right;
            // a dark disc at 25 and three bright bars at 215 overwrite it.
            double v = 70.0 + 90.0 * fx + 40.0 * fy;
            const double dx = x - 0.35 * width, dy = y - 0.5 * height, r = 0.2 * height;
            if (dx * dx + dy * dy <= r * r)
                v = 25.0;
            for (double bar : {0.6, 0.7, 0.8})
                if (fx >= bar && fx < bar + 0.05 && fy >= 0.2 && fy < 0.8)
                    v = 215.0;
            // Noise from -6 to +6, since next() % 13 lies in 0..12.
            v += static_cast<double>(next() % 13) - 6.0;
            p[x] = toByte(v);
        }
    }
    // Small bright specks, 3 x 3 pixels each.
    for (int i = 0; i < 40 && width > 3 && height > 3; ++i) {
        // sx lies in 0..width-4, so the 3-pixel speck ends at column width-2 at most and stays
        // inside the row.
        const int sx = static_cast<int>(next() % static_cast<unsigned>(width - 3));
        const int sy = static_cast<int>(next() % static_cast<unsigned>(height - 3));
        for (int y = sy; y < sy + 3; ++y)
            for (int x = sx; x < sx + 3; ++x)
                out.data[static_cast<size_t>(y) * out.step + x] = 240;
    }
}

} // namespace frames

DemoContext::DemoContext(std::string outDir) : m_outDir(std::move(outDir)) {}

LxImageProcessor& DemoContext::ip() const { return facade(); }

std::string DemoContext::path(const std::string& fileName) const {
    return (std::filesystem::path(m_outDir) / fileName).string();
}

// Time spent saving is added to m_untimed, which elapsedMs subtracts; the name joins the step's
// file list.
void DemoContext::write(const LxImage& image, const std::string& fileName) {
    const Clock::time_point start = Clock::now();
    writeImage(image, path(fileName));
    m_files.push_back(fileName);
    m_untimed += Clock::now() - start;
}

void DemoContext::write(const QImage& image, const std::string& fileName) {
    const Clock::time_point start = Clock::now();
    if (!image.save(QString::fromStdString(path(fileName)), "PNG"))
        runtimeError("cannot write " + path(fileName));
    m_files.push_back(fileName);
    m_untimed += Clock::now() - start;
}

int DemoContext::check(int code, const std::string& operation) { return lximage::check(code, operation); }

void DemoContext::startClock() {
    // Resets the subtracted time too, so writes before this call count neither as work nor as
    // deduction.
    m_start = Clock::now();
    m_untimed = Clock::duration::zero();
}

void DemoContext::beginStep() {
    // Clears the file list so each step reports only its own files.
    m_files.clear();
    startClock();
}

double DemoContext::elapsedMs() const {
    // Wall time since startClock minus the time spent writing, in milliseconds.
    return std::chrono::duration<double, std::milli>(Clock::now() - m_start - m_untimed).count();
}

void registerDemoStep(DemoStep step) { stepRegistry().push_back(std::move(step)); }

int runDemo(const std::string& outDir) {
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing; is_directory also
    // catches a path that exists as a plain file.
    std::filesystem::create_directories(outDir, ec);
    if (ec || !std::filesystem::is_directory(outDir))
        runtimeError("cannot create " + outDir + (ec ? ": " + ec.message() : std::string()));

    std::printf("lximage demo: frames rendered by the tool, results in %s\n", outDir.c_str());
    std::printf("%s", toLocal(processorReport()).c_str());
    std::printf("build: %s\n\n", selectedBuild().c_str());

    // Sorts a copy; stable_sort keeps registration order among steps with equal order numbers.
    std::vector<DemoStep> steps = stepRegistry();
    std::stable_sort(steps.begin(), steps.end(),
                     [](const DemoStep& a, const DemoStep& b) { return a.order < b.order; });
    DemoContext ctx(outDir);
    int failed = 0;
    size_t files = 0;
    for (const DemoStep& step : steps) {
        ctx.beginStep();
        std::string line;
        try {
            const std::string what = step.run(ctx);
            char head[64];
            // Name padded to 14 columns and time to 9.2 ms; snprintf cuts the head to 63
            // characters when a name is longer.
            std::snprintf(head, sizeof head, "%-14s %9.2f ms  ", step.name.c_str(), ctx.elapsedMs());
            line = head + what;
        } catch (const Failure& f) {
            ++failed;
            line = step.name + "  FAILED: " + f.message;
        }
        // Files are listed for failed steps too, covering whatever was written before the failure.
        for (size_t i = 0; i < ctx.files().size(); ++i)
            line += (i == 0 ? " -> " : ", ") + ctx.files()[i];
        files += ctx.files().size();
        std::printf("  %s\n", line.c_str());
        std::fflush(stdout);
    }
    std::printf("\n%zu steps, %d failed, %zu files written to %s\n", steps.size(), failed, files, outDir.c_str());
    return failed ? ExitFailure : ExitOk;
}

} // namespace lximage
