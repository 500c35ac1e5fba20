// lximage subcommands and demo steps of the contour and region operations.
#include "commands.h"
#include "demo.h"
#include "image_io.h"
#include "ops_pixel_args.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lximage {
namespace {

// One RGB triple; plot writes r, g and b to the first three bytes of a pixel, in that order.
struct Colour {
    uchar r, g, b;
};

// Six colours; successive outlines cycle through them with an index taken modulo 6, so the seventh
// outline reuses the first colour.
const Colour kPalette[] = {{255, 40, 40}, {40, 220, 40}, {60, 120, 255}, {255, 220, 0}, {255, 0, 255}, {0, 230, 230}};

// A three-channel copy of the image to draw on (grey is spread over three channels).
LxImage canvasOf(const LxImage& image) {
    LxImage canvas(image);
    // The region is reset to the full frame, so the canvas keeps the whole picture even when the
    // input had a narrower region.
    canvas.roi = LxImage::Roi{0, 0, canvas.width, canvas.height};
    if (canvas.channels == 1)
        canvas.grayToRGB();
    return canvas;
}

void plot(LxImage& canvas, int x, int y, Colour c) {
    // Points off the canvas are skipped rather than clipped with an error, and canvases with fewer
    // than three channels are left alone; on a four-channel canvas the alpha byte is left as it
    // was.
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height || canvas.channels < 3)
        return;
    // Byte offset of pixel (x, y): for example, with step 1920 and three channels, pixel (3, 2)
    // starts at 2 * 1920 + 3 * 3 = 3849; widening to size_t before multiplying keeps large images
    // from overflowing int.
    uchar* p = canvas.data + static_cast<size_t>(y) * canvas.step + static_cast<size_t>(x) * canvas.channels;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

// The closed outline in image coordinates, as one-pixel lines.
void drawOutline(LxImage& canvas, LxCVSequence& outline, Colour c) {
    const QPolygon points = outline.getPointArray(true);
    for (int i = 0; i < points.size(); ++i) {
        const QPoint a = points[i];
        // The modulo joins the last point back to the first, closing the outline; a single point
        // gives one segment from the point to itself, so only that pixel is drawn.
        const QPoint b = points[(i + 1) % points.size()];
        // An integer line step that covers all slopes, with dy kept negative; from (0,0) to (3,1)
        // it starts with err = 2 and plots (0,0), (1,0), (2,1), (3,1).
        const int dx = std::abs(b.x() - a.x()), dy = -std::abs(b.y() - a.y());
        const int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
        int x = a.x(), y = a.y(), err = dx + dy;
        for (;;) {
            plot(canvas, x, y, c);
            // The test comes after plotting, so the end point is drawn too; it is drawn again as
            // the start of the next segment.
            if (x == b.x() && y == b.y())
                break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }
}

std::string describe(const LxCVSequence& s) {
    char line[256];
    // The text goes into a fixed 256-byte buffer; snprintf cuts off anything longer rather than
    // overrunning it.
    std::snprintf(line, sizeof line,
                  "%d points at offset (%d, %d): box (%d, %d) %d x %d, area %.1f, centre of gravity (%d, %d), "
                  "ellipse (%d, %d) %d x %d at %.1f degrees",
                  s.count, s.offsetX, s.offsetY, s.boundingRect.x(), s.boundingRect.y(), s.boundingRect.width(),
                  s.boundingRect.height(), s.area, s.cog.x(), s.cog.y(), s.ellipseCentre.x(), s.ellipseCentre.y(),
                  s.ellipseSize.width(), s.ellipseSize.height(), s.ellipseAngle);
    return line;
}

// Colour files are searched in grey.
void toGrey(const Invocation& inv, LxImage& image) {
    if (image.channels != 1)
        check(facade().RGBtoGrayscale(&image, nullptr), inv.command());
}

// The outline search runs on the grey image after its region is applied, and the outlines are
// drawn over that grey image, not the original colour file; --min and --max default to -1, and
// --border and --mode default to drop and outer.
int runContours(const Invocation& inv) {
    LxImage image;
    readImage(inv.arg(0), image);
    toGrey(inv, image);
    applyRoi(inv, image);
    QLinkedList<LxCVSequence> list;
    check(facade().findContourSeq(list, &image, inv.integer("min", -1), inv.integer("max", -1),
                                  inv.choice("border", {{"drop", 0}, {"keep", 1}}, 0) == 1,
                                  inv.choice("mode", {{"outer", 0}, {"all", 1}}, 0) == 1),
          "findContourSeq");
    LxImage canvas = canvasOf(image);
    int i = 0;
    for (LxCVSequence& s : list) {
        std::printf("%s\n", describe(s).c_str());
        drawOutline(canvas, s, kPalette[i++ % 6]);
    }
    std::printf("%d outlines\n", list.size());
    writeImage(canvas, inv.arg(1));
    return ExitOk;
}

// The reference is the largest outline of its own image.
int runFindContour(const Invocation& inv) {
    LxImage reference;
    readImage(inv.arg(1), reference);
    toGrey(inv, reference);
    QLinkedList<LxCVSequence> outlines;
    // The reference is searched in full, without --roi, keeping border outlines and taking outer
    // outlines only.
    check(facade().findContourSeq(outlines, &reference, -1, -1, true, false), "findContourSeq");
    if (outlines.isEmpty())
        runtimeError(inv.command() + ": the reference image has no outline");
    // Starting from the first outline, a later outline replaces it only when its area is strictly
    // larger, so the earliest of equal areas wins.
    LxCVSequence largest = outlines.first();
    for (const LxCVSequence& s : outlines)
        if (s.area > largest.area)
            largest = s;

    LxImage image;
    readImage(inv.arg(0), image);
    toGrey(inv, image);
    applyRoi(inv, image);
    LxCVSequence result;
    float similarity = 0;
    check(facade().findContour(&image, &largest, LxImageProcessor::SqrDistanceNorm, inv.integer("min", -1),
                               inv.integer("max", -1), result, similarity),
          "findContour");
    if (result.empty)
        std::printf("no match\n");
    else
        std::printf("%s\nsimilarity %.4f\n", describe(result).c_str(), similarity);
    LxImage canvas = canvasOf(image);
    drawOutline(canvas, result, kPalette[0]);
    writeImage(canvas, inv.arg(2));
    return ExitOk;
}

int runFloodFill(const Invocation& inv) {
    LxImage image;
    readImage(inv.arg(0), image);
    applyRoi(inv, image);
    // The list is read before the presence check, which then rejects a missing --seed instead of
    // using the default 0,0.
    const std::vector<double> seed = numberList(inv, "seed", 2, 0);
    if (!inv.has("seed"))
        usageError(inv.command() + ": --seed X,Y is required");
    std::vector<int> low, high;
    // The same per-channel tolerance is used below and above the seed colour; fractional values
    // are truncated to whole numbers.
    for (double v : numberList(inv, "diff", 3, 4))
        low.push_back(static_cast<int>(v));
    high = low;
    LxCVSequence region;
    // --by ellipse (the default) passes true and box passes false to the last argument.
    check(facade().findFloodFillSeq(region, &image, QPoint(static_cast<int>(seed[0]), static_cast<int>(seed[1])),
                                    inv.integer("min", -1), inv.integer("max", -1), low.data(), high.data(),
                                    inv.choice("by", {{"ellipse", 1}, {"box", 0}}, 1) == 1),
          "findFloodFillSeq");
    if (region.empty)
        std::printf("no region\n");
    else
        std::printf("%s\n", describe(region).c_str());
    LxImage canvas = canvasOf(image);
    drawOutline(canvas, region, kPalette[0]);
    writeImage(canvas, inv.arg(1));
    return ExitOk;
}

// Each registration gives the name, usage, help text, the least and most positional arguments, the
// options it accepts and the handler.
CommandRegistrar contoursCommand(
    {"contours", "IN OUT [--min N] [--max N] [--border drop|keep] [--mode outer|all] [--roi X,Y,W,H]",
     "outlines of the non-zero areas (colour files in grey), listed and drawn over IN; sizes bound both ellipse axes",
     2, 2, {"min", "max", "border", "mode", "roi"}, runContours});
CommandRegistrar findContourCommand(
    {"findContour", "IN REF OUT [--min N] [--max N] [--roi X,Y,W,H]",
     "the outline of IN that best matches the largest outline of REF, drawn over IN", 3, 3,
     {"min", "max", "roi"}, runFindContour});
CommandRegistrar floodFillCommand(
    {"floodfill", "IN OUT --seed X,Y [--diff D|D,D,D] [--min N] [--max N] [--by ellipse|box] [--roi X,Y,W,H]",
     "outline of the region around the seed within D of its colour (default 4), drawn over IN", 2, 2,
     {"seed", "diff", "min", "max", "by", "roi"}, runFloodFill});

// ---- demo ----

std::string stepContours(DemoContext& ctx) {
    LxImage scene;
    frames::grayScene(scene, kDemoWidth, kDemoHeight);
    LxImage binary(scene);
    // The same level of 208 is used for all three channel bounds.
    uchar level[3] = {208, 208, 208};
    ctx.check(ctx.ip().treshold(&binary, level, level, nullptr), "treshold");
    // The clock starts after the scene and threshold are ready, so timing covers only the search
    // and the drawing.
    ctx.startClock();
    QLinkedList<LxCVSequence> list;
    // Outlines below 10 pixels are dropped, border outlines are dropped, and only outer outlines
    // are kept.
    ctx.check(ctx.ip().findContourSeq(list, &binary, 10, -1, false, false), "findContourSeq");
    LxImage canvas = canvasOf(scene);
    int i = 0;
    for (LxCVSequence& s : list)
        drawOutline(canvas, s, kPalette[i++ % 6]);
    ctx.write(canvas, "contours.png");
    return "grey scene above 208: " + std::to_string(list.size()) + " outlines of at least 10 pixels (specks dropped)";
}

std::string stepFloodFill(DemoContext& ctx) {
    LxImage card;
    frames::testCard(card, kDemoWidth, kDemoHeight);
    ctx.startClock();
    LxCVSequence disc, square;
    // The two seeds sit at fixed fractions of the demo frame, and both use the default tolerance;
    // the disc is searched with true for the last argument and the square with false.
    ctx.check(ctx.ip().findFloodFillSeq(disc, &card, QPoint(kDemoWidth * 3 / 10, kDemoHeight / 2), -1, -1, nullptr,
                                        nullptr, true),
              "findFloodFillSeq");
    ctx.check(ctx.ip().findFloodFillSeq(square, &card, QPoint(kDemoWidth * 63 / 100, kDemoHeight * 42 / 100), -1, -1,
                                        nullptr, nullptr, false),
              "findFloodFillSeq");
    LxImage canvas = canvasOf(card);
    drawOutline(canvas, disc, kPalette[1]);
    drawOutline(canvas, square, kPalette[3]);
    ctx.write(canvas, "floodfill.png");
    return "test card: the orange disc (" + std::to_string(disc.count) + " points) and the blue square ("
         + std::to_string(square.count) + " points) flood-filled from a seed and outlined";
}

// The first number orders the steps within the demo.
DemoStepRegistrar contoursStep({1000, "contours", stepContours});
DemoStepRegistrar floodFillStep({1010, "floodfill", stepFloodFill});

} // namespace
} // namespace lximage
