// lximage: the library from the command line. `lximage help` lists the subcommands;
// each facade operation group adds its own through commands.h.
#include "commands.h"
#include "demo.h"
#include "image_io.h"

#include "ImageProcessor/primitives.h"

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace lximage {
namespace {

// Each command takes two lines: name padded to 14 columns with its usage, then its summary under
// the usage.
void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: lximage COMMAND [ARGUMENTS] [--option value ...]\n\ncommands:\n");
    for (const Command& c : commands())
        std::fprintf(out, "  %-14s %s\n  %-14s   %s\n", c.name.c_str(), c.usage.c_str(), "", c.summary.c_str());
}

// One or two channels are grey and alpha; three or four use the red, green, blue, alpha names.
// index must be below channels.
const char* channelName(int channels, int index) {
    static const char* const rgba[] = {"red", "green", "blue", "alpha"};
    if (channels <= 2)
        return index == 0 ? "grey" : "alpha";
    return rgba[index];
}

// Statistics describe the image after readImage's conversion to 8-bit samples, not the file's own
// values.
int runInfo(const Invocation& inv) {
    const std::string& path = inv.arg(0);
    LxImage image;
    ImageFileInfo info;
    readImage(path, image, &info);
    std::printf("%s\n", path.c_str());
    std::printf("  file:  %s, %s, %d bits per pixel\n", info.format.c_str(), info.type.c_str(), info.bitsPerPixel);
    if (info.type.compare(0, 5, "float") == 0)
        std::printf("  range: %g to %g mapped onto 0 to 255\n", info.rangeMin, info.rangeMax);
    std::printf("  image: %d x %d, %d channel(s), step %d bytes\n", image.width, image.height, image.channels,
                image.step);
    for (int c = 0; c < image.channels; ++c) {
        int lo = 255, hi = 0;
        unsigned long long sum = 0;
        for (int y = 0; y < image.height; ++y) {
            // Channel c starts at byte c of each row and repeats every `channels` bytes.
            const uchar* p = image.data + static_cast<size_t>(y) * image.step + c;
            for (int x = 0; x < image.width; ++x, p += image.channels) {
                lo = std::min<int>(lo, *p);
                hi = std::max<int>(hi, *p);
                sum += *p;
            }
        }
        // An empty image prints mean 0 with min 255 and max 0 left at their starting values.
        const double pixels = static_cast<double>(image.width) * image.height;
        std::printf("  sample %d (%s): min %d, mean %.2f, max %d\n", c, channelName(image.channels, c), lo,
                    pixels > 0 ? sum / pixels : 0.0, hi);
    }
    return ExitOk;
}

int runCpu(const Invocation&) {
    static const char* const featureNames[] = {"MMX",    "SSE",    "SSE2",   "SSE3",   "SSSE3",   "MOVBE",
                                               "SSE4.1", "SSE4.2", "AVX",    "AVX-OS", "AES",     "PCLMULQDQ"};
    const QString report = processorReport();
    const int type = ippGetCpuType();
    Ipp64u features = 0;
    Ipp32u registers[4] = {0, 0, 0, 0};
    const IppStatus status = ippGetCpuFeatures(&features, registers);

    std::printf("%s\n", toLocal(report).c_str());
    std::printf("type:     %d %s\n", type, toLocal(LxImageProcessor::processorText(type)).c_str());
    std::printf("features: 0x%016" PRIx64, static_cast<uint64_t>(features));
    // A failing feature query is reported but the rest of the report still prints.
    if (status != 0)
        std::printf(" (query status %d)", status);
    // Bit n of the feature mask is named featureNames[n], e.g. bit 2 prints SSE2; higher bits are
    // shown only in the hex value.
    for (int bit = 0; bit < 12; ++bit)
        if (features & (Ipp64u{1} << bit))
            std::printf(" %s", featureNames[bit]);
    std::printf("\nbuild:    %s, dispatch index %d\n", selectedBuild().c_str(), ippJumpIndexForMergedLibs);
    return ExitOk;
}

int runConvert(const Invocation& inv) {
    LxImage image;
    ImageFileInfo info;
    readImage(inv.arg(0), image, &info);
    writeImage(image, inv.arg(1));
    std::printf("%s (%s, %s) -> %s: %d x %d, %d channel(s), 8 bits per sample\n", inv.arg(0).c_str(),
                info.format.c_str(), info.type.c_str(), inv.arg(1).c_str(), image.width, image.height,
                image.channels);
    return ExitOk;
}

int runDemoCommand(const Invocation& inv) { return runDemo(inv.text("out", "out/demo")); }

int runHelp(const Invocation& inv) {
    if (inv.args().empty()) {
        printUsage(stdout);
        return ExitOk;
    }
    // An unknown name ends with a usage error rather than the full list.
    const Command* c = findCommand(inv.arg(0));
    if (!c)
        usageError("unknown command '" + inv.arg(0) + "'");
    std::printf("lximage %s %s\n  %s\n", c->name.c_str(), c->usage.c_str(), c->summary.c_str());
    return ExitOk;
}

// The two numbers match the positional arguments in the usage text, e.g. exactly one FILE here and
// zero or one COMMAND for help; the braces list the accepted options.
CommandRegistrar infoCommand({"info", "FILE", "describes an image file and its samples as the library sees them",
                              1, 1, {}, runInfo});
CommandRegistrar cpuCommand({"cpu", "", "the processor report, type code, feature bits and selected build", 0, 0,
                             {}, runCpu});
CommandRegistrar convertCommand({"convert", "IN OUT", "reads any supported file and writes it with 8-bit samples",
                                 2, 2, {}, runConvert});
CommandRegistrar demoCommand({"demo", "[--out DIR]",
                              "renders test frames, runs every operation on them, writes PNGs (default out/demo)",
                              0, 0, {"out"}, runDemoCommand});
CommandRegistrar helpCommand({"help", "[COMMAND]", "lists the commands, or shows one", 0, 1, {}, runHelp});

} // namespace
} // namespace lximage

int main(int argc, char** argv) {
    using namespace lximage;
    // With no command at all the usage goes to stderr and the usage exit code is returned.
    if (argc < 2) {
        printUsage(stderr);
        return ExitUsage;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h")
        name = "help";
    try {
        const Command* command = findCommand(name);
        if (!command)
            usageError("unknown command '" + name + "' (lximage help lists them)");
        // Everything after the command name is handed to parseInvocation for argument and option
        // checks.
        const Invocation inv = parseInvocation(*command, std::vector<std::string>(argv + 2, argv + argc));
        return command->run(inv);
    } catch (const Failure& f) {
        // One line, whatever a library's message holds.
        std::string line = f.message;
        // Line breaks are replaced with spaces so the error stays one line.
        for (char& ch : line)
            if (ch == '\n' || ch == '\r')
                ch = ' ';
        std::fprintf(stderr, "lximage: %s\n", line.c_str());
        return f.exitCode;
    } catch (const std::exception& e) {
        // Any other standard exception is reported the same way with the general failure code.
        std::fprintf(stderr, "lximage: %s\n", e.what());
        return ExitFailure;
    }
}
