// Dense Lucas-Kanade optical flow between two 8-bit one-channel frames of equal size, the
// motion engine of the facade's flow operations.
//
// Velocity (vx, vy) at a pixel: the motion from the previous to the current frame, so content
// that moves right gives vx > 0 and content that moves down gives vy > 0. It solves
//   [Sxx Sxy] [vx]     [Sxt]
//   [Sxy Syy] [vy] = - [Syt]
// with sums over the window around the pixel (clipped to the frame; anchor at window / 2) of
// products of the spatial derivatives Ix, Iy of the mean of both frames (central differences,
// one-sided at the frame's edges) and the temporal derivative It = current - previous. The
// sums are exact integers (derivatives kept at four times their size), the solution is in
// double precision and stored as float.
//
// Singular systems have a defined answer: with no gradient at all in the window the velocity is
// (0, 0); when the gradients have one direction only (det <= kRankLimit x trace^2, an edge or
// stripes) it is the least-squares solution of least length, the motion along the gradient
// (normal flow), with no component along the edge.
//
// The facade's 8-bit velocity planes hold kVelocityZero + kVelocityUnit x v, rounded to nearest
// and saturated to 0 ... 255: 128 is no motion, one step is 1/16 pixel, the range is -8 ... +7.9375
// pixels (more than a small window can measure). The integer displacement of the flow-guided
// pattern search is v rounded to nearest, halves away from zero.
#ifndef IMAGEPROCESSOR_OPTICAL_FLOW_H
#define IMAGEPROCESSOR_OPTICAL_FLOW_H

#include <cstdint>
#include <vector>

namespace lx_flow {

constexpr int kVelocityZero = 128;
constexpr int kVelocityUnit = 16;
constexpr double kRankLimit = 1e-3;

struct Frame {
    const uint8_t* data;
    int step;
};

// Derivative planes of width x height values, row-major: gx, gy four times Ix, Iy; gt = It.
struct Gradients {
    int width = 0, height = 0;
    std::vector<int16_t> gx, gy, gt;
};

// The window's sums, in the units of Gradients (gx gx, gx gy, gy gy, gx gt, gy gt).
struct System {
    int64_t xx = 0, xy = 0, yy = 0, xt = 0, yt = 0;
};

struct Velocity {
    float x = 0, y = 0;
};

// False when the planes cannot be allocated.
bool computeGradients(Frame previous, Frame current, int width, int height, Gradients& out);
// The solution of a window's system, singular ones included (see above).
Velocity solveSystem(const System& s);
// The flow of every pixel into vx and vy (width x height floats each, row-major). Windows of
// at least 1 x 1; false when work memory cannot be allocated.
bool lucasKanade(Frame previous, Frame current, int width, int height, int windowWidth, int windowHeight,
                 std::vector<float>& vx, std::vector<float>& vy);
// The flow of one pixel, equal to lucasKanade's at (x, y); reads only around it.
Velocity velocityAt(Frame previous, Frame current, int width, int height, int windowWidth, int windowHeight, int x,
                    int y);

// The 8-bit plane value of a velocity component and back.
uint8_t encodeVelocity(float v);
double decodeVelocity(double planeValue);
// The whole-pixel displacement of a velocity component.
int displacement(float v);

} // namespace lx_flow

#endif
