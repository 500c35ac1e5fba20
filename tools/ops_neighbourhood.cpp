// lximage subcommands and demo steps of the neighbourhood filters and morphology.
#include "commands.h"
#include "demo.h"
#include "image_io.h"
#include "ops_pixel_args.h"

#include <string>

namespace lximage {
namespace {

// Exposes the library's box mean, maximum filter, dilation, erosion, opening, closing, Canny edge
// and running-mean calls as subcommands, and adds three demo steps that run them on generated
// frames. Most handlers go through runInPlace, which reads IN, applies --roi, calls the lambda and
// writes the same image to OUT. Options are parsed inside each lambda, so this happens only after
// the image has been read. Canny and mean build their own images because they need a separate
// output or a second input. Each registrar pairs a name, usage, help text, positional-argument
// counts and allowed options with its handler.
int runBlur(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        // The mask defaults to 5, with 0 and 4095 passed as bounds; the null output makes the call
        // work on the image itself.
        return facade().blur(&image, unsigned(inv.integer("mask", 5, 0, 4095)), nullptr);
    });
}

int runMaxFilter(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        return facade().maxFilter(&image, unsigned(inv.integer("mask", 3, 0, 4095)), nullptr);
    });
}

int runDilate(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        // The negated size goes to the same dilate_erode call that erode gives the plain size, so
        // the sign alone separates the two commands. A size of 0 is the same for both.
        return facade().dilate_erode(&image, -inv.integer("size", 3, 0, 4095), nullptr);
    });
}

int runErode(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        return facade().dilate_erode(&image, inv.integer("size", 3, 0, 4095), nullptr);
    });
}

int runOpen(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        // Opening and closing take a radius, bounded at 1023 rather than the 4095 of the mask
        // sizes.
        return facade().open(&image, unsigned(inv.integer("radius", 2, 0, 1023)), nullptr);
    });
}

int runClose(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        return facade().close(&image, unsigned(inv.integer("radius", 2, 0, 1023)), nullptr);
    });
}

int runCanny(const Invocation& inv) {
    LxImage image;
    readImage(inv.arg(0), image);
    applyRoi(inv, image);
    // The edge image is one channel at the input's full size and is zeroed before the call,
    // whatever region --roi chose on the input.
    LxImage edges(image.width, image.height, 1);
    edges.fillColor(0, 0, 0, false);
    // Thresholds are read as doubles and narrowed to float; they default to 60 and 180.
    check(facade().cannyEdges(&image, &edges, float(inv.number("low", 60.0)), float(inv.number("high", 180.0))),
          "cannyEdges");
    writeImage(edges, inv.arg(1));
    return ExitOk;
}

int runMean(const Invocation& inv) {
    LxImage accumulator;
    LxImage image;
    // ACC is both an input and the result: the call updates the accumulator, and only it is
    // written out, to the third argument.
    readImage(inv.arg(0), accumulator);
    readImage(inv.arg(1), image);
    // N defaults to 2, with 0 and 1 << 20 (1048576) passed as bounds.
    check(facade().mean(&accumulator, &image, unsigned(inv.integer("n", 2, 0, 1 << 20))), "mean");
    writeImage(accumulator, inv.arg(2));
    return ExitOk;
}

// The option lists of blur, maxFilter, dilate and erode hold no "roi", unlike those of open, close
// and cannyEdges.
CommandRegistrar blurCommand({"blur", "IN OUT [--mask N]",
                              "box mean over an N x N mask (default 5), a mask radius in from the edges", 2, 2,
                              {"mask"}, runBlur});
CommandRegistrar maxFilterCommand({"maxFilter", "IN OUT [--mask N]",
                                   "maximum over an N x N mask (default 3), a mask radius in from the edges", 2, 2,
                                   {"mask"}, runMaxFilter});
CommandRegistrar dilateCommand({"dilate", "IN OUT [--size N]", "dilation with an N x N square (default 3)", 2, 2,
                                {"size"}, runDilate});
CommandRegistrar erodeCommand({"erode", "IN OUT [--size N]", "erosion with an N x N square (default 3)", 2, 2,
                               {"size"}, runErode});
CommandRegistrar openCommand({"open", "IN OUT [--radius R] [--roi X,Y,W,H]",
                              "opening with a disc of radius R (default 2), replicated border", 2, 2,
                              {"radius", "roi"}, runOpen});
CommandRegistrar closeCommand({"close", "IN OUT [--radius R] [--roi X,Y,W,H]",
                               "closing with a disc of radius R (default 2), replicated border", 2, 2,
                               {"radius", "roi"}, runClose});
CommandRegistrar cannyCommand({"cannyEdges", "IN OUT [--low L] [--high H] [--roi X,Y,W,H]",
                               "Canny edges of a grey image (thresholds default 60 and 180)", 2, 2,
                               {"low", "high", "roi"}, runCanny});
// Three positional arguments exactly, matching ACC IN OUT.
CommandRegistrar meanCommand({"mean", "ACC IN OUT [--n N]", "running mean ((N - 1) ACC + IN) / N (default N 2)", 3,
                              3, {"n"}, runMean});

// ---- demo ----

std::string stepFilters(DemoContext& ctx) {
    LxImage card;
    frames::testCard(card, kDemoWidth, kDemoHeight);
    // Each filter works in place, so each gets its own copy and both start from the same card.
    LxImage blurred(card);
    LxImage maxed(card);
    // The clock starts after the copies are made.
    ctx.startClock();
    ctx.check(ctx.ip().blur(&blurred, 9, nullptr), "blur");
    ctx.check(ctx.ip().maxFilter(&maxed, 5, nullptr), "maxFilter");
    ctx.write(blurred, "blur.png");
    ctx.write(maxed, "max_filter.png");
    return "test card: 9 x 9 box mean, 5 x 5 maximum";
}

std::string stepMorphology(DemoContext& ctx) {
    LxImage scene;
    frames::grayScene(scene, kDemoWidth, kDemoHeight);
    LxImage opened(scene);
    LxImage closed(scene);
    LxImage dilated(scene);
    ctx.startClock();
    ctx.check(ctx.ip().open(&opened, 3, nullptr), "open");
    ctx.check(ctx.ip().close(&closed, 3, nullptr), "close");
    // The negative size selects the same form as the dilate command.
    ctx.check(ctx.ip().dilate_erode(&dilated, -5, nullptr), "dilate_erode");
    ctx.write(opened, "open.png");
    ctx.write(closed, "close.png");
    ctx.write(dilated, "dilate.png");
    return "grey scene: opening and closing with a disc of radius 3 (specks go, gaps close), 5 x 5 dilation";
}

std::string stepEdges(DemoContext& ctx) {
    LxImage scene;
    frames::grayScene(scene, kDemoWidth, kDemoHeight);
    LxImage edges(kDemoWidth, kDemoHeight, 1);
    edges.fillColor(0, 0, 0, false);
    LxImage average(scene);
    LxImage next;
    // A second scene, built with the extra argument 2, serves as the frame averaged into the copy
    // of the first.
    frames::grayScene(next, kDemoWidth, kDemoHeight, 2);
    ctx.startClock();
    ctx.check(ctx.ip().cannyEdges(&scene, &edges, 40.0f, 120.0f), "cannyEdges");
    // With n of 2 the copy of the scene becomes the accumulator and holds the result written as
    // mean.png.
    ctx.check(ctx.ip().mean(&average, &next, 2), "mean");
    ctx.write(edges, "canny.png");
    ctx.write(average, "mean.png");
    return "grey scene: Canny edges (40, 120); running mean of two frames";
}

DemoStepRegistrar filtersStep({510, "filters", stepFilters});
DemoStepRegistrar morphologyStep({520, "morphology", stepMorphology});
DemoStepRegistrar edgesStep({530, "edges", stepEdges});

} // namespace
} // namespace lximage
