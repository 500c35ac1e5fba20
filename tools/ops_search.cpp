// lximage subcommands and demo steps of the pattern, motion and stitch-point search.
#include "commands.h"
#include "demo.h"
#include "image_io.h"
#include "ops_pixel_args.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace lximage {
namespace {

// Colour files are searched in grey.
void toGrey(const Invocation& inv, LxImage& image) {
    // Single-channel images are left as they are; others are converted through RGBtoGrayscale with
    // a null output.
    if (image.channels != 1)
        check(facade().RGBtoGrayscale(&image, nullptr), inv.command());
}

// A three-channel copy to draw on or join.
LxImage colourOf(const LxImage& image) {
    // The copy's ROI is reset to the whole image, so drawing and joining see the full frame
    // whatever region the source had.
    LxImage out(image);
    out.roi = LxImage::Roi{0, 0, out.width, out.height};
    // One channel goes through grayToRGB and four channels go through convertChannelNum; any other
    // count is returned unchanged.
    if (out.channels == 1)
        out.grayToRGB();
    else if (out.channels == 4)
        facade().convertChannelNum(&out, 3);
    return out;
}

void frameRect(LxImage& canvas, int x0, int y0, int w, int h) {
    // Points off the canvas are dropped, so a rectangle may run past the edges. Each point writes
    // three bytes at a stride of the canvas's channel count.
    const auto plot = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height)
            return;
        uchar* p = canvas.data + size_t(y) * canvas.step + size_t(x) * canvas.channels;
        p[0] = 255;
        p[1] = 40;
        p[2] = 40;
    };
    // One-pixel-thick outline: the loops draw the top and bottom rows, then the left and right
    // columns. A width or height of 0 or less leaves out the pair of lines that runs along it.
    for (int x = x0; x < x0 + w; ++x) {
        plot(x, y0);
        plot(x, y0 + h - 1);
    }
    for (int y = y0; y < y0 + h; ++y) {
        plot(x0, y);
        plot(x0 + w - 1, y);
    }
}

// Both frames on one canvas, the second laid over the first at `at` (first's coordinates).
LxImage joined(const LxImage& first, const LxImage& second, QPoint at) {
    // Bounding box of both frames. First 560x360 with second at (440, 3) gives 0..1000 by 0..363,
    // so 1000x363. At (440, -3), top becomes -3 and the first frame lands 3 rows down.
    const int left = std::min(0, at.x()), top = std::min(0, at.y());
    const int right = std::max(first.width, at.x() + second.width);
    const int bottom = std::max(first.height, at.y() + second.height);
    LxImage out(right - left, bottom - top, 3);
    // Corners covered by neither frame stay black.
    out.fillColor(0, 0, 0, false);
    // Both frames become three-channel so that each row copy moves exactly width * 3 bytes.
    const LxImage a = colourOf(first), b = colourOf(second);
    const auto place = [&](const LxImage& from, int x0, int y0) {
        for (int y = 0; y < from.height; ++y)
            std::copy(from.data + size_t(y) * from.step, from.data + size_t(y) * from.step + size_t(from.width) * 3,
                      out.data + size_t(y + y0) * out.step + size_t(x0) * 3);
    };
    // The second frame is placed after the first, so it covers the overlap.
    place(a, -left, -top);
    place(b, at.x() - left, at.y() - top);
    return out;
}

// Words accepted by --method. runMatch passes the raw value 2 as the default and casts it to
// MatchMethod.
const std::initializer_list<std::pair<const char*, int>> kMethods = {
    {"sqrdistance", LxImageProcessor::SqrDistanceNorm},
    {"crosscorr", LxImageProcessor::CrossCorrNorm},
    {"coefficient", LxImageProcessor::CrossCorrNormLevel}};

int runMatch(const Invocation& inv) {
    LxImage image, pattern;
    readImage(inv.arg(0), image);
    readImage(inv.arg(1), pattern);
    // Both are greyed before the search; only the image gets the --roi region.
    toGrey(inv, image);
    toGrey(inv, pattern);
    applyRoi(inv, image);
    const auto method = LxImageProcessor::MatchMethod(inv.choice("method", kMethods, 2));
    QPoint position;
    float value = 0;
    check(facade().findPattern(&image, &pattern, method, position, value), "findPattern");
    // Adds the region's offset to the position the search returns, whose coordinates are within
    // the region. Region at (100, 50) and position (10, 20) give (110, 70).
    const QPoint inImage(position.x() + image.roi.x, position.y() + image.roi.y);
    std::printf("best at (%d, %d) of the image ((%d, %d) of its region), score %.6f\n", inImage.x(), inImage.y(),
                position.x(), position.y(), value);
    if (inv.args().size() > 2) {
        // The canvas is the greyed image spread to three channels, with the full frame visible,
        // and the rectangle is drawn at image coordinates.
        LxImage canvas = colourOf(image);
        frameRect(canvas, inImage.x(), inImage.y(), pattern.width, pattern.height);
        writeImage(canvas, inv.arg(2));
    }
    return ExitOk;
}

// Velocity planes as colour: red the motion across, green the motion down (128 still).
LxImage flowPicture(const LxImage& vx, const LxImage& vy) {
    // Both planes are read as one byte per pixel and copied straight into the first two channels;
    // the third is fixed at 128.
    LxImage out(vx.width, vx.height, 3);
    for (int y = 0; y < vx.height; ++y)
        for (int x = 0; x < vx.width; ++x) {
            uchar* p = out.data + size_t(y) * out.step + size_t(x) * 3;
            p[0] = vx.data[size_t(y) * vx.step + x];
            p[1] = vy.data[size_t(y) * vy.step + x];
            p[2] = 128;
        }
    return out;
}

int runFlow(const Invocation& inv) {
    LxImage previous, current;
    readImage(inv.arg(0), previous);
    readImage(inv.arg(1), current);
    toGrey(inv, previous);
    toGrey(inv, current);
    // Both frames get the same region.
    applyRoi(inv, previous);
    applyRoi(inv, current);
    // Two window sizes, 5 by default; "--window 7" gives a 7 x 7 window. Fractions are truncated
    // by the int conversion.
    const std::vector<double> w = numberList(inv, "window", 2, 5);
    const QPoint window{int(w[0]), int(w[1])};
    double meanX = 0, meanY = 0;
    check(facade().findMeanOpticalFlowLK(&previous, &current, meanX, meanY, window), "findMeanOpticalFlowLK");
    std::printf("mean motion (%.4f, %.4f) pixels\n", meanX, meanY);
    if (inv.args().size() > 2) {
        // The velocity planes are sized to the previous frame's region, one channel each.
        LxImage vx(previous.roi.width, previous.roi.height, 1), vy(previous.roi.width, previous.roi.height, 1);
        check(facade().findOpticalFlowLK(&previous, &current, &vx, &vy, window), "findOpticalFlowLK");
        writeImage(flowPicture(vx, vy), inv.arg(2));
    }
    return ExitOk;
}

// Words accepted by --side, mapped to the library's StitchSide values.
const std::initializer_list<std::pair<const char*, int>> kSides = {{"bottom", LxImageProcessor::Bottom},
                                                                   {"top", LxImageProcessor::Top},
                                                                   {"right", LxImageProcessor::Right},
                                                                   {"left", LxImageProcessor::Left}};

int runStitch(const Invocation& inv) {
    LxImage first, second;
    readImage(inv.arg(0), first);
    readImage(inv.arg(1), second);
    const auto side = LxImageProcessor::StitchSide(inv.choice("side", kSides, LxImageProcessor::Right));
    QPoint point;
    // The overlap percent defaults to 20 and has no bounds passed; point is where SECOND lies in
    // FIRST's coordinates.
    check(facade().findStitchPoint(&first, &second, side, inv.integer("percent", 20), point), "findStitchPoint");
    std::printf("second image at (%d, %d) of the first\n", point.x(), point.y());
    if (inv.args().size() > 2)
        writeImage(joined(first, second, point), inv.arg(2));
    return ExitOk;
}

CommandRegistrar matchCommand(
    {"match", "IN PATTERN [OUT] [--method sqrdistance|crosscorr|coefficient] [--roi X,Y,W,H]",
     "best position of PATTERN in IN's region (in grey; correlation coefficient by default), framed on OUT", 2, 3,
     {"method", "roi"}, runMatch});
CommandRegistrar flowCommand(
    {"flow", "PREV CUR [OUT] [--window W,H] [--roi X,Y,W,H]",
     "mean Lucas-Kanade motion from PREV to CUR (in grey, window 5 x 5 by default); OUT shows the velocity planes", 2,
     3, {"window", "roi"}, runFlow});
CommandRegistrar stitchCommand(
    {"stitch", "FIRST SECOND [OUT] [--side bottom|top|right|left] [--percent N]",
     "where SECOND joins FIRST on that side (right by default) with about N% overlap (20); OUT is the joined picture", 2,
     3, {"side", "percent"}, runStitch});

// ---- demo ----

unsigned grain(int x, int y) { return (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) % 41u; }

// A wide landscape: sky, two ridges of hills and a meadow, with grain everywhere so that
// every strip of it is unlike its neighbours.
void panorama(LxImage& out, int width, int height) {
    // Allocated without data; the loops below write every pixel.
    out.setImage(width, height, 3, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Heights of the far and near ridges for this column. With a height of 380 their bases
            // are 171 and 266, swayed by the sine terms.
            const double far = height * 0.45 + 30 * std::sin(x / 97.0) + 14 * std::sin(x / 23.0 + 1);
            const double near = height * 0.7 + 22 * std::sin(x / 61.0 + 2) + 9 * std::sin(x / 13.0);
            int r, g, b;
            // Above the far ridge is sky, between the ridges is hillside and below the near ridge
            // is meadow. Where the near ridge lies above the far one, the hillside band is empty.
            if (y < far) {
                r = 90 + y / 4;
                g = 140 + y / 4;
                b = 230 - y / 8;
            } else if (y < near) {
                r = 70;
                g = 100 + int(20 * std::sin(x / 17.0));
                b = 80;
            } else {
                r = 60 + int(15 * std::sin(x / 7.0 + y / 11.0));
                g = 150;
                b = 50;
            }
            // grain gives 0 to 40, so n runs from -20 to 20.
            const int n = int(grain(x, y)) - 20;
            uchar* p = out.data + size_t(y) * out.step + size_t(x) * 3;
            // Clamping keeps grain-shifted values inside a byte.
            p[0] = uchar(std::clamp(r + n, 0, 255));
            p[1] = uchar(std::clamp(g + n, 0, 255));
            p[2] = uchar(std::clamp(b + n, 0, 255));
        }
}

// Smooth ripples, moved by (dx, dy) pixels.
void ripples(LxImage& out, int width, int height, double dx, double dy) {
    out.setImage(width, height, 1, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Sampling at (x - dx, y - dy) makes content at u in the unmoved frame appear at x = u
            // + dx, moving the pattern by (dx, dy).
            const double u = x - dx, v = y - dy;
            // 128 plus at most 50 and 40 stays within 38 to 218, so the rounded value fits a byte.
            out.data[size_t(y) * out.step + size_t(x)] =
                uchar(std::lround(128 + 50 * std::sin(0.21 * u + 0.08 * v) + 40 * std::cos(0.17 * v - 0.11 * u)));
        }
}

// Borrows the scene's ROI to copy the window out, then resets it to the full image; this is why
// the scene is taken by non-const reference. The copy's result is not checked.
LxImage cut(LxImage& scene, QPoint at, int w, int h) {
    LxImage out(w, h, scene.channels);
    scene.roi = LxImage::Roi{at.x(), at.y(), w, h};
    facade().copy(&scene, &out);
    scene.roi = LxImage::Roi{0, 0, scene.width, scene.height};
    return out;
}

std::string text(QPoint p) { return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")"; }

std::string stepStitch(DemoContext& ctx) {
    // Offsets between neighbouring shots are (440, 3) and (445, -5), leaving 120 and 115 columns
    // of overlap, about 20% of 560. The last shot ends at column 1445 and row 371, inside the
    // 1460x380 panorama.
    const int frameW = 560, frameH = 360;
    LxImage scene;
    panorama(scene, 1460, 380);
    const QPoint origins[] = {{0, 8}, {440, 11}, {885, 6}};
    std::vector<LxImage> shots;
    for (const QPoint& o : origins)
        shots.push_back(cut(scene, o, frameW, frameH));
    // Cutting the shots is done before the clock starts.
    ctx.startClock();
    QPoint found[2];
    for (int i = 0; i < 2; ++i)
        ctx.check(ctx.ip().findStitchPoint(&shots[size_t(i)], &shots[size_t(i) + 1], LxImageProcessor::Right, 20,
                                           found[i]),
                  "findStitchPoint");
    LxImage joint = joined(shots[0], shots[1], found[0]);
    // The first shot's origin moved down in the joint when the second lies above it.
    const QPoint firstInJoint(0, -std::min(0, found[0].y()));
    // Shot three lies at found[0] + found[1] from the first shot. With the true offsets that is
    // (885, -2), so the joint grows 2 rows upward.
    joint = joined(joint, shots[2], firstInJoint + found[0] + found[1]);
    ctx.write(joint, "stitch_panorama.png");
    // The message prints the found points beside the true offsets between the origins.
    return "3 shots of " + std::to_string(frameW) + "x" + std::to_string(frameH) + " cut at " + text(origins[0]) + ", "
         + text(origins[1]) + ", " + text(origins[2]) + " from a panorama: stitch points " + text(found[0]) + " and "
         + text(found[1]) + " (true " + text(origins[1] - origins[0]) + " and " + text(origins[2] - origins[1])
         + "), joined " + std::to_string(joint.width) + "x" + std::to_string(joint.height);
}

std::string stepSearch(DemoContext& ctx) {
    LxImage scene;
    panorama(scene, kDemoWidth, kDemoHeight);
    // A grey copy is searched while the colour scene is kept for the canvas.
    LxImage grey(scene);
    ctx.check(ctx.ip().RGBtoGrayscale(&grey, nullptr), "RGBtoGrayscale");
    // cut restores grey's full ROI, so the patch's true place is (300, 200) in image coordinates.
    LxImage patch = cut(grey, QPoint(300, 200), 48, 32);
    // Two frames of a smooth texture, the second moved by (0.5, -0.25) pixels.
    LxImage previous, next;
    ripples(previous, kDemoWidth, kDemoHeight, 0, 0);
    ripples(next, kDemoWidth, kDemoHeight, 0.5, -0.25);
    // Full-size planes, matching the unrestricted ripple frames.
    LxImage vx(kDemoWidth, kDemoHeight, 1), vy(kDemoWidth, kDemoHeight, 1);
    ctx.startClock();
    QPoint position;
    float value = 0;
    // grey's ROI is the whole image here, so position needs no offset, unlike in runMatch.
    ctx.check(ctx.ip().findPattern(&grey, &patch, LxImageProcessor::CrossCorrNormLevel, position, value), "findPattern");
    double meanX = 0, meanY = 0;
    // Both flow calls use a 5 x 5 window, like the flow command's default.
    ctx.check(ctx.ip().findMeanOpticalFlowLK(&previous, &next, meanX, meanY, QPoint(5, 5)), "findMeanOpticalFlowLK");
    ctx.check(ctx.ip().findOpticalFlowLK(&previous, &next, &vx, &vy, QPoint(5, 5)), "findOpticalFlowLK");
    ctx.write(flowPicture(vx, vy), "flow.png");
    LxImage canvas = colourOf(scene);
    frameRect(canvas, position.x(), position.y(), patch.width, patch.height);
    ctx.write(canvas, "match.png");
    // snprintf cuts the message at 199 characters if it runs longer.
    char line[200];
    std::snprintf(line, sizeof line,
                  "48x32 patch cut at (300, 200) found at (%d, %d), score %.4f; ripples moved by (0.5, -0.25): "
                  "mean flow (%.3f, %.3f)",
                  position.x(), position.y(), value, meanX, meanY);
    return line;
}

DemoStepRegistrar searchStep({800, "search", stepSearch});
DemoStepRegistrar stitchStep({900, "stitch", stepStitch});

} // namespace
} // namespace lximage
