// lximage subcommands and demo steps of the geometry, compositing and drawing operations.
#include "commands.h"
#include "demo.h"
#include "image_io.h"
#include "ops_pixel_args.h"

#include <QPolygon>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace lximage {
namespace {

using IP = LxImageProcessor;

// --name WxH.
void sizeOption(const Invocation& inv, const std::string& name, int& w, int& h) {
    // The %c after the second number makes sscanf return 3 when anything follows, so "640x480" is
    // accepted while "640x480px", "640x480 " and "640" are rejected; both sides must lie in
    // 1..65535.
    const std::string text = inv.text(name, "");
    char tail = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 65535 || h > 65535)
        usageError(inv.command() + ": --" + name + " WxH is required (positive width and height), got '" + text
                   + "'");
}

IP::Direction directionOption(const Invocation& inv, const std::string& name, IP::Direction fallback) {
    // Maps the option word to a Direction and returns the fallback when the option is absent.
    return static_cast<IP::Direction>(
        inv.choice(name, {{"vertical", IP::Vertical}, {"horizontal", IP::Horizontal}, {"both", IP::Both}}, fallback));
}

// Writes byte 3 of every pixel of the whole image, ignoring its region; it assumes four channels,
// which both callers ensure before calling.
void setAlpha(LxImage& image, uchar alpha) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.data[static_cast<size_t>(y) * image.step + static_cast<size_t>(x) * 4 + 3] = alpha;
}

// "X,Y,X,Y,...": whole numbers in pairs.
QPolygon pointsOption(const Invocation& inv, const std::string& name) {
    const std::string text = inv.text(name, "");
    QPolygon points;
    std::vector<long long> values;
    size_t start = 0;
    // The <= lets a trailing empty word be examined and rejected, so "1,2," fails; an empty option
    // text fails the same way.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        const long long v = std::strtoll(word.c_str(), &end, 10);
        // Each word must be a whole integer with nothing after it, within plus or minus a billion,
        // so the later cast to int cannot overflow; "1,,2" fails on its empty word.
        if (word.empty() || *end != '\0' || v < -1000000000LL || v > 1000000000LL)
            usageError(inv.command() + ": --" + name + " needs whole numbers X,Y,X,Y,..., got '" + text + "'");
        values.push_back(v);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // An odd count leaves a coordinate without its partner; for example "10,20,30,40" gives the
    // points (10,20) and (30,40), but "10,20,30" is refused.
    if (values.size() % 2 != 0)
        usageError(inv.command() + ": --" + name + " needs pairs of coordinates");
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        points << QPoint(static_cast<int>(values[i]), static_cast<int>(values[i + 1]));
    return points;
}

int runResize(const Invocation& inv) {
    LxImage src;
    readImage(inv.arg(0), src);
    applyRoi(inv, src);
    int w = 0, h = 0;
    sizeOption(inv, "size", w, h);
    const int type = inv.choice("type", {{"stretch", IP::Stretch}, {"fill", IP::Fill}, {"fit", IP::Fit}}, IP::Fit);
    // The destination is newly sized from --size and has the source's channel count; a null data
    // pointer means the allocation failed.
    LxImage dst(w, h, src.channels);
    if (!dst.data)
        runtimeError(inv.command() + ": no memory for a " + std::to_string(w) + " x " + std::to_string(h) + " image");
    const std::vector<int> background = byteList(inv, "background", 3, 0);
    // The background is painted before resizing, so the margins that fit leaves around a centred
    // picture show it; --background defaults to black.
    dst.fillColor(background[0], background[1], background[2], false);
    // Alpha is set opaque separately, so the margins of a four-channel result are not transparent.
    if (dst.channels == 4)
        setAlpha(dst, 255);
    check(facade().resize(&src, &dst, static_cast<IP::ScaleType>(type)), "resize");
    writeImage(dst, inv.arg(1));
    return ExitOk;
}

int runPaste(const Invocation& inv) {
    LxImage base, overlay;
    readImage(inv.arg(0), base);
    readImage(inv.arg(1), overlay);
    // Only the overlay is cut to --roi; BASE is pasted onto in place and written to the third
    // argument, and --at defaults to 0,0.
    applyRoi(inv, overlay);
    const std::vector<double> at = numberList(inv, "at", 2, 0);
    check(facade().copyTo(&overlay, &base, static_cast<int>(at[0]), static_cast<int>(at[1])), "copyTo");
    writeImage(base, inv.arg(2));
    return ExitOk;
}

int runCompose(const Invocation& inv) {
    LxImage a, b;
    readImage(inv.arg(0), a);
    readImage(inv.arg(1), b);
    // The region applies to A, which receives the result and is written out; B is left whole.
    applyRoi(inv, a);
    // A constant alpha makes B four-channel, so that two opaque files can be composed.
    if (inv.has("alpha")) {
        // --alpha must lie in 0..255; the 255 default is not used, because this branch runs only
        // when the option is given.
        const int alpha = inv.integer("alpha", 255, 0, 255);
        if (b.channels != 4)
            check(facade().convertChannelNum(&b, 4), "convertChannelNum");
        setAlpha(b, static_cast<uchar>(alpha));
    }
    const int type = inv.choice("type",
                                {{"over", IP::AlphaOver}, {"in", IP::AlphaIn}, {"out", IP::AlphaOut},
                                 {"atop", IP::AlphaATop}, {"xor", IP::AlphaXor}, {"plus", IP::AlphaPlus},
                                 {"over-premul", IP::AlphaOverPremul}, {"in-premul", IP::AlphaInPremul},
                                 {"out-premul", IP::AlphaOutPremul}, {"atop-premul", IP::AlphaATopPremul},
                                 {"xor-premul", IP::AlphaXorPremul}, {"plus-premul", IP::AlphaPlusPremul}},
                                IP::AlphaOver);
    check(facade().alphaCombine(&a, &b, static_cast<IP::AlphaCompType>(type), nullptr), "alphaCombine");
    writeImage(a, inv.arg(2));
    return ExitOk;
}

int runGradient(const Invocation& inv) {
    // The lambda's status is returned to runInPlace, which handles the reading and writing around
    // it.
    return runInPlace(inv, [&](LxImage& image) {
        const int start = inv.integer("start", 0, 0, 255);
        const int end = inv.integer("end", 255, 0, 255);
        const IP::Direction direction = directionOption(inv, "direction", IP::Horizontal);
        // --mirror does two jobs: its presence turns mirroring on, and its value picks the mirror
        // direction, which is Both when no valid word is given.
        const bool mirror = inv.has("mirror");
        return facade().paintGradient(&image, static_cast<uchar>(start), static_cast<uchar>(end), direction, mirror,
                                      directionOption(inv, "mirror", IP::Both));
    });
}

int runPolygon(const Invocation& inv) {
    return runInPlace(inv, [&](LxImage& image) {
        // Checked before parsing so a missing option gets this message instead of the generic
        // "whole numbers" error from pointsOption.
        if (!inv.has("points"))
            usageError(inv.command() + ": --points X,Y,X,Y,... is required");
        QPolygon polygon = pointsOption(inv, "points");
        if (inv.has("bezier"))
            polygon = IP::divideBezierCurve(polygon, inv.integer("bezier", 8, 1, 10000), true);
        // Four bytes R,G,B,A, each defaulting to 255, so the default colour is opaque white.
        const std::vector<int> c = byteList(inv, "colour", 4, 255);
        uchar colour[4] = {uchar(c[0]), uchar(c[1]), uchar(c[2]), uchar(c[3])};
        // The count is printed after any Bezier sampling, so it shows the points actually filled.
        std::printf("%d points\n", static_cast<int>(polygon.size()));
        return facade().paintPolygon(&image, polygon, colour);
    });
}

int runToneMap(const Invocation& inv) {
    // Each of the three exposures must have exactly three channels, or the command stops with a
    // usage error before tone mapping.
    LxImage frames[3];
    for (int k = 0; k < 3; ++k) {
        readImage(inv.arg(static_cast<size_t>(k)), frames[k]);
        if (frames[k].channels != 3)
            usageError(inv.command() + ": '" + inv.arg(static_cast<size_t>(k)) + "' is not an 8-bit RGB image");
    }
    // The unique_ptr takes ownership of the returned image; a null return is reported as a size
    // mismatch or no single brightest frame.
    std::unique_ptr<LxImage> out(facade().applyToneMapping(
        &frames[0], &frames[1], &frames[2], static_cast<float>(inv.number("ratio", 4.0)),
        static_cast<float>(inv.number("gamma", 2.2)), static_cast<float>(inv.number("exposure", 0.0))));
    if (!out)
        runtimeError(inv.command() + ": the exposures must share one size and have a unique brightest frame");
    writeImage(*out, inv.arg(3));
    return ExitOk;
}

// Registrations give the command name, usage, help text, argument count bounds, accepted options
// and handler.
CommandRegistrar resizeCommand(
    {"resize", "IN OUT --size WxH [--type stretch|fill|fit] [--background R,G,B] [--roi X,Y,W,H]",
     "scales IN's region into a new image (fit: whole picture centred on the background; fill: centred and cut)",
     2, 2, {"size", "type", "background", "roi"}, runResize});
CommandRegistrar pasteCommand(
    {"paste", "BASE OVERLAY OUT --at X,Y [--roi X,Y,W,H]",
     "pastes OVERLAY (its region's size from its corner) onto BASE at X,Y, clipped; RGBA over RGB blends by alpha",
     3, 3, {"at", "roi"}, runPaste});
CommandRegistrar composeCommand(
    {"compose", "A B OUT [--type over|in|out|atop|xor|plus[-premul]] [--alpha N] [--roi X,Y,W,H]",
     "B composed with A (over: B over A) into A; --alpha N gives B a constant alpha", 3, 3,
     {"type", "alpha", "roi"}, runCompose});
CommandRegistrar gradientCommand(
    {"gradient", "IN OUT [--start S] [--end E] [--direction vertical|horizontal|both] "
                 "[--mirror vertical|horizontal|both] [--roi X,Y,W,H]",
     "paints a ramp from S towards E over the region (vertical: down the rows), optionally flipped", 2, 2,
     {"start", "end", "direction", "mirror", "roi"}, runGradient});
CommandRegistrar polygonCommand(
    {"polygon", "IN OUT --points X,Y,... [--colour R,G,B,A] [--bezier N] [--roi X,Y,W,H]",
     "fills a polygon (relative to the region, clipped to it); --bezier N samples the points as a closed Bezier "
     "path of (handle, anchor, handle) triples, N points per segment",
     2, 2, {"points", "colour", "bezier", "roi"}, runPolygon});
CommandRegistrar toneMapCommand(
    {"tonemap", "A B C OUT [--ratio R] [--gamma G] [--exposure E]",
     "merges three RGB exposures (any order, R apart) and tone-maps them into one picture", 4, 4,
     {"ratio", "gamma", "exposure"}, runToneMap});

// ---- demo ----

std::string stepResize(DemoContext& ctx) {
    LxImage card;
    frames::testCard(card, kDemoWidth, kDemoHeight);
    // A wide strip of the card into a square: fit letterboxes it, fill cuts its sides.
    card.setInnerRoi(0, 120, kDemoWidth, 240);
    LxImage stretch(240, 240, 3), fit(240, 240, 3), fill(240, 240, 3);
    for (LxImage* d : {&stretch, &fit, &fill})
        d->fillColor(40, 40, 40, false);
    ctx.startClock();
    ctx.check(ctx.ip().resize(&card, &stretch, IP::Stretch), "resize");
    ctx.check(ctx.ip().resize(&card, &fit, IP::Fit), "resize");
    ctx.check(ctx.ip().resize(&card, &fill, IP::Fill), "resize");
    ctx.write(stretch, "resize_stretch.png");
    ctx.write(fit, "resize_fit.png");
    ctx.write(fill, "resize_fill.png");
    return "a 640 x 240 strip into 240 x 240: stretched, fitted (centred on grey) and filled (sides cut)";
}

std::string stepPasteCompose(DemoContext& ctx) {
    LxImage card, overlay;
    frames::testCard(card, kDemoWidth, kDemoHeight);
    // The RGBA card (radial alpha) at a third of the size, pasted partly off the corner.
    LxImage rgba;
    frames::testCard(rgba, kDemoWidth, kDemoHeight, 4);
    LxImage small(kDemoWidth / 3, kDemoHeight / 3, 4);
    // Stretch scales the whole four-channel card into exactly a third of the frame in each
    // direction.
    ctx.check(ctx.ip().resize(&rgba, &small, IP::Stretch), "resize");
    LxImage pasted(card), composed(card);
    LxImage ramp(kDemoWidth, kDemoHeight, 4);
    ramp.fillColor(255, 255, 255, false);
    // The ramp runs from 0 on the left to 255 on the right, without mirroring.
    ctx.check(ctx.ip().paintGradient(&ramp, 0, 255, IP::Horizontal, false, IP::Horizontal), "paintGradient");
    // The ramp's grey becomes the white layer's alpha: it fades in from the left.
    LxImage white(kDemoWidth, kDemoHeight, 4);
    white.fillColor(255, 255, 255, false);
    // Channel 0 of the ramp is copied into channel 3 of the white layer, so its alpha grows from 0
    // on the left to 255 on the right.
    ctx.check(ctx.ip().copyChannel(&ramp, 0, &white, 3), "copyChannel");
    ctx.startClock();
    // The x position puts half of the small card past the right edge, so the paste is clipped
    // there.
    ctx.check(ctx.ip().copyTo(&small, &pasted, kDemoWidth - small.width / 2, 20), "copyTo");
    ctx.check(ctx.ip().copyTo(&small, &pasted, 40, 260), "copyTo");
    // The white layer goes over the card copy, which holds the result.
    ctx.check(ctx.ip().alphaCombine(&composed, &white, IP::AlphaOver, nullptr), "alphaCombine");
    ctx.write(pasted, "paste.png");
    ctx.write(composed, "compose.png");
    return "the RGBA card at a third of its size pasted twice by its alpha (once cut at the right edge), and a "
           "white layer fading in from the left composed over the card";
}

std::string stepDrawing(DemoContext& ctx) {
    LxImage canvas(kDemoWidth, kDemoHeight, 3);
    ctx.startClock();
    // The background ramp covers the whole canvas before any region is set.
    ctx.check(ctx.ip().paintGradient(&canvas, 30, 200, IP::Vertical, false, IP::Vertical), "paintGradient");
    canvas.setInnerRoi(40, 40, 240, 160);
    ctx.check(ctx.ip().paintGradient(&canvas, 0, 255, IP::Both, false, IP::Both), "paintGradient");
    canvas.setInnerRoi(360, 40, 240, 160);
    ctx.check(ctx.ip().paintGradient(&canvas, 0, 255, IP::Horizontal, true, IP::Vertical), "paintGradient");
    // A star clipped by its region, and a closed Bezier blob.
    canvas.setInnerRoi(40, 240, 260, 200);
    QPolygon star;
    for (int k = 0; k < 10; ++k) {
        // Ten points at 36 degree steps starting straight up: even k use radius 150 and odd k
        // radius 60, so k = 0 lands at (130, -40), above the region.
        const double angle = k * 3.14159265358979 / 5 - 3.14159265358979 / 2;
        // The centre (130, 110) is relative to the 260 x 200 region, and the outer radius of 150
        // reaches past its edges, so the fill is cut there.
        const double r = k % 2 ? 60 : 150;
        star << QPoint(130 + static_cast<int>(r * std::cos(angle)), 110 + static_cast<int>(r * std::sin(angle)));
    }
    uchar gold[4] = {250, 200, 40, 255};
    ctx.check(ctx.ip().paintPolygon(&canvas, star, gold), "paintPolygon");
    canvas.setInnerRoi(340, 240, 260, 200);
    // Twelve control points make four (handle, anchor, handle) triples, so the closed path has
    // four segments; some points lie outside the region and are clipped.
    const QPolygon control({QPoint(20, 60), QPoint(40, 20), QPoint(120, -10), QPoint(200, 10), QPoint(240, 60),
                            QPoint(250, 140), QPoint(200, 190), QPoint(130, 170), QPoint(60, 200), QPoint(0, 160),
                            QPoint(10, 110), QPoint(15, 90)});
    const QPolygon blob = IP::divideBezierCurve(control, 24, true);
    uchar teal[4] = {20, 190, 180, 255};
    ctx.check(ctx.ip().paintPolygon(&canvas, blob, teal), "paintPolygon");
    // The region is reset before writing so the whole canvas, not just the last region, is saved.
    canvas.roi = LxImage::Roi{0, 0, canvas.width, canvas.height};
    ctx.write(canvas, "drawing.png");
    return "vertical, product and mirrored horizontal ramps, a star cut by its region and a Bezier blob of "
           + std::to_string(blob.size()) + " points";
}

std::string stepToneMapping(DemoContext& ctx) {
    // Three synthetic exposures of one scene, a factor 4 apart: the short one keeps the bright
    // bars, the long one the shadows.
    LxImage exposures[3];
    // Scale factors four apart match the ratio of 4 passed to the tone mapper.
    const double scales[3] = {0.25, 1.0, 4.0};
    for (int k = 0; k < 3; ++k) {
        frames::testCard(exposures[k], kDemoWidth, kDemoHeight, 3, scales[k]);
        ctx.write(exposures[k], "exposure_" + std::to_string(k) + ".png");
    }
    ctx.startClock();
    // The exposures are passed in the order middle, long, short, so the merge must sort out the
    // order itself.
    std::unique_ptr<LxImage> mapped(ctx.ip().applyToneMapping(&exposures[1], &exposures[2], &exposures[0], 4.0f,
                                                              2.2f, 0.0f));
    if (!mapped)
        runtimeError("applyToneMapping gave no image");
    ctx.write(*mapped, "tonemapped.png");
    return "three exposures 4x apart (given out of order) merged and tone-mapped (gamma 2.2, exposure 0)";
}

// The first number orders the steps within the demo.
DemoStepRegistrar resizeStep({600, "resize", stepResize});
DemoStepRegistrar pasteComposeStep({610, "paste/compose", stepPasteCompose});
DemoStepRegistrar drawingStep({620, "gradient/polygon", stepDrawing});
DemoStepRegistrar toneMappingStep({630, "tonemap", stepToneMapping});

} // namespace
} // namespace lximage
