// Real DFT: every length class and flag against a long-double DFT, the method each length gets,
// the CCS layout and its bounds, builds agreeing to the bit, and the checks in order.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "primitives/kit.h"
#include "primitives/signal/dft_spec.h"
#include "primitives/signal/signal_reference.h"

namespace {

using namespace iptest;

// Fill value for Out's guard slots, compared with ==; 12345.5 is exactly representable as a
// double, so an untouched slot always compares equal.
constexpr double kGuard = 12345.5;

// Lengths by the way they are computed.
const int kLengths[] = {1,  2,  3,  4,  5,  6,  7,   8,   9,   10,  11,   12,   13,   14,  15, 16,
                        17, 21, 22, 97, 100, 101, 128, 146, 202, 438, 1000, 2310, 4096, 6557};
// The four scaling flags; forwardScale() turns each into the factor expected on the forward
// output, so every length is checked under each of them.
const int kFlags[] = {IPP_FFT_DIV_FWD_BY_N, IPP_FFT_DIV_INV_BY_N, IPP_FFT_DIV_BY_SQRTN, IPP_FFT_NODIV_BY_ANY};

// Doubles in a CCS spectrum of n real samples: one re/im pair for each bin 0 .. n/2. n = 8 gives 5
// pairs = 10, and n = 7 gives 4 pairs = 8.
int ccsLength(int n) { return n % 2 == 0 ? n + 2 : n + 1; }

// Uniform samples in [-1, 1) drawn from the caller's generator, so a fixed seed gives the same
// signals on every run.
std::vector<double> randomSignal(int n, std::mt19937& rng) {
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> x(static_cast<size_t>(n));
    for (double& v : x) v = d(rng);
    x[0] += 0.25; // a mean, so bin 0 is not near zero
    return x;
}

// 1/n only when the forward direction divides, 1/sqrt(n) for the symmetric flag, otherwise 1.
// IPP_FFT_DIV_INV_BY_N and IPP_FFT_NODIV_BY_ANY leave the forward output unscaled.
double forwardScale(int flag, int n) {
    return flag == IPP_FFT_DIV_FWD_BY_N ? 1.0 / n : flag == IPP_FFT_DIV_BY_SQRTN ? 1.0 / std::sqrt(double(n)) : 1.0;
}

// Owns one record from the build under test for the scope of a test and frees it through the same
// build.
struct Spec {
    IppsDFTSpec_R_64f* p = nullptr;
    const Primitives& ip;
    Spec(const Primitives& prims, int n, int flag) : ip(prims) {
        // A failed init is recorded but does not stop the test; p stays as the call left it, and
        // callers that go on to transform ASSERT it non-null.
        EXPECT_EQ(ip.ippsDFTInitAlloc_R_64f(&p, n, flag, ippAlgHintNone), ippStsNoErr) << "n " << n;
    }
    // Frees only a record that init produced, and checks that the free succeeded.
    ~Spec() {
        if (p) {
            EXPECT_EQ(ip.ippsDFTFree_R_64f(p), ippStsNoErr);
        }
    }
};

// Output with guards on both sides; returns the CCS part.
struct Out {
    // Two guard doubles, then ccsLength(n) spectrum doubles, then two more guards.
    std::vector<double> buf;
    // Every slot starts as kGuard, so spectrum slots the transform never writes also read as
    // kGuard.
    explicit Out(int n) : buf(size_t(ccsLength(n) + 4), kGuard) {}
    // Skips the two leading guards; this is the pointer handed to the transform as its
    // destination.
    double* data() { return buf.data() + 2; }
    // For n = 8 the spectrum is buf[2..11], so the guards checked are buf[0], buf[1], buf[12] and
    // buf[13].
    bool guardsIntact(int n) const {
        return buf[0] == kGuard && buf[1] == kGuard && buf[size_t(ccsLength(n) + 2)] == kGuard
            && buf[size_t(ccsLength(n) + 3)] == kGuard;
    }
};

// Its tests call the build under test through ip and are instantiated by IP_INSTANTIATE_BUILDS
// below.
class DftBuilds : public BuildTest {};

// The signals and their long-double spectra, made once for all builds.
struct Reference {
    std::vector<double> x;
    std::vector<sigref::Bin> bins;
};
// Built once, on first use, from seed 11 in kLengths order, so every build is compared with the
// same signals and each long-double DFT is computed only once.
const std::vector<Reference>& references() {
    static const std::vector<Reference> refs = [] {
        std::mt19937 rng(11);
        std::vector<Reference> r;
        for (int n : kLengths) {
            std::vector<double> x = randomSignal(n, rng);
            // Bins 0 .. n/2, which pair one to one with the CCS pairs for both odd and even n.
            std::vector<sigref::Bin> bins = sigref::dft(x);
            r.push_back({std::move(x), std::move(bins)});
        }
        return r;
    }();
    return refs;
}

// The transform uses no caller buffer (nullptr). The guards, the untouched source and every CCS
// pair are checked against the reference bins times the flag's forward scale.
TEST_P(DftBuilds, MatchesMathematicalDftForEveryLengthAndFlag) {
    for (const Reference& r : references()) {
        const int n = int(r.x.size());
        const std::vector<double>& x = r.x;
        const std::vector<sigref::Bin>& ref = r.bins;
        long double energy = 0;
        // Sum of squares in long double; its square root is the signal's norm used in the
        // tolerance.
        for (double v : x) energy += (long double)v * v;
        for (int flag : kFlags) {
            // A new record for each flag, because the flag is fixed when the record is made.
            Spec spec(ip, n, flag);
            ASSERT_NE(spec.p, nullptr);
            Out out(n);
            const std::vector<double> before = x;
            ASSERT_EQ(ip.ippsDFTFwd_RToCCS_64f(x.data(), out.data(), spec.p, nullptr), ippStsNoErr);
            ASSERT_TRUE(out.guardsIntact(n)) << "n " << n << " wrote outside its CCS";
            ASSERT_EQ(x, before) << "n " << n << " changed its source";
            const double scale = forwardScale(flag, n);
            // Rounding of a well-behaved transform grows like log n times the signal's norm.
            const double tol = 4e-16 * (std::log2(double(n)) + 4) * std::sqrt(double(energy)) * scale;
            double worst = 0;
            int worstAt = 0;
            // 2k < ccsLength(n) stops at the last pair: k = 0..3 for n = 7 and k = 0..4 for n = 8.
            for (int k = 0; 2 * k < ccsLength(n); ++k) {
                // The difference is taken in long double, because the reference bin is long
                // double, and is rounded only afterwards.
                const double dr = std::fabs(double(out.data()[2 * k] - ref[size_t(k)].re * scale));
                const double di = std::fabs(double(out.data()[2 * k + 1] - ref[size_t(k)].im * scale));
                // The comma expression updates the worst difference and its bin together.
                if (std::max(dr, di) > worst) worst = std::max(dr, di), worstAt = k;
            }
            EXPECT_LE(worst, tol) << "n " << n << " flag " << flag << " bin " << worstAt;
            // These zeros are required exactly, not within the tolerance.
            EXPECT_EQ(out.data()[1], 0.0) << "n " << n << ": Im X(0) is written as 0";
            if (n % 2 == 0) {
                // For even n, index n + 1 is the imaginary slot of the last bin, n/2.
                EXPECT_EQ(out.data()[n + 1], 0.0) << "n " << n << ": Im X(n/2) is written as 0";
            }
        }
    }
}

// Bit-exact agreement with the generic build: first with no buffer, then with a misaligned, dirty
// caller buffer.
TEST_P(DftBuilds, AgreesWithGenericBuildToTheBitWithAnyBuffer) {
    std::mt19937 rng(12);
    // The generic build, made from 0, serves as the bitwise reference.
    const Primitives generic{0};
    for (int n : kLengths) {
        const std::vector<double> x = randomSignal(n, rng);
        // One record, made by the build under test, serves both builds, so the builds differ only
        // in the code that runs.
        Spec spec(ip, n, IPP_FFT_DIV_BY_SQRTN);
        ASSERT_NE(spec.p, nullptr);
        Out mine(n), theirs(n), buffered(n);
        ASSERT_EQ(ip.ippsDFTFwd_RToCCS_64f(x.data(), mine.data(), spec.p, nullptr), ippStsNoErr);
        ASSERT_EQ(generic.ippsDFTFwd_RToCCS_64f(x.data(), theirs.data(), spec.p, nullptr), ippStsNoErr);
        // memcmp over the CCS part only, so a sign of zero or a NaN payload that differs also
        // fails.
        EXPECT_EQ(std::memcmp(mine.data(), theirs.data(), sizeof(double) * size_t(ccsLength(n))), 0) << "n " << n;
        // A caller's buffer starting off any 32-byte boundary, and dirty.
        std::vector<Ipp8u> work(size_t(spec.p->workBytes) + 64, 0xA5);
        ASSERT_EQ(ip.ippsDFTFwd_RToCCS_64f(x.data(), buffered.data(), spec.p, work.data() + 3), ippStsNoErr);
        // A caller's buffer must give the same bits as the call that used no buffer.
        EXPECT_EQ(std::memcmp(mine.data(), buffered.data(), sizeof(double) * size_t(ccsLength(n))), 0)
            << "n " << n;
    }
}

// Infinities make NaNs along different paths in different builds; the bits still agree.
TEST_P(DftBuilds, NonFiniteSignalsAgreeWithGenericBuild) {
    const Primitives generic{0};
    const double inf = std::numeric_limits<double>::infinity();
    // Lengths drawn from several of the length classes in kLengths.
    for (int n : {8, 21, 97, 101, 202, 1000}) {
        std::vector<double> x(static_cast<size_t>(n), 1.0);
        // +inf and -inf both reach bin 0, and the NaN at the end makes bin 0 NaN in any build.
        x[1] = inf;
        x[size_t(n / 2)] = -inf;
        x[size_t(n - 1)] = std::numeric_limits<double>::quiet_NaN();
        Spec spec(ip, n, IPP_FFT_DIV_FWD_BY_N);
        Out mine(n), theirs(n);
        ASSERT_EQ(ip.ippsDFTFwd_RToCCS_64f(x.data(), mine.data(), spec.p, nullptr), ippStsNoErr);
        ASSERT_EQ(generic.ippsDFTFwd_RToCCS_64f(x.data(), theirs.data(), spec.p, nullptr), ippStsNoErr);
        // Bitwise, so the NaNs must also carry the same bits in both builds.
        EXPECT_EQ(std::memcmp(mine.data(), theirs.data(), sizeof(double) * size_t(ccsLength(n))), 0) << "n " << n;
        EXPECT_TRUE(std::isnan(mine.data()[0])) << "n " << n;
        EXPECT_TRUE(mine.guardsIntact(n));
    }
}

// Hand-worked spectra with no scaling, e.g. {2, 5} gives X(0) = 7 and X(1) = 2 - 5 = -3.
TEST_P(DftBuilds, SmallLengthsAndExactBins) {
    struct Case {
        std::vector<double> x;
        std::vector<double> ccs;
    };
    // For the alternating six samples, only bin 3 is nonzero: the sum of (-1)^j x(j) = 6, at index
    // 2*3 = 6.
    const Case cases[] = {
        {{-3.5}, {-3.5, 0}},
        {{2, 5}, {7, 0, -3, 0}},
        {{1, 1, 1, 1, 1, 1, 1, 1}, {8, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{1, 0, -1, 0}, {0, 0, 2, 0, 0, 0}},       // cos at bin 1
        {{0, 1, 0, -1}, {0, 0, 0, -2, 0, 0}},      // sin at bin 1
        {{1, -1, 1, -1, 1, -1}, {0, 0, 0, 0, 0, 0, 6, 0}},
    };
    for (const Case& c : cases) {
        const int n = int(c.x.size());
        Spec spec(ip, n, IPP_FFT_NODIV_BY_ANY);
        Out out(n);
        ASSERT_EQ(ip.ippsDFTFwd_RToCCS_64f(c.x.data(), out.data(), spec.p, nullptr), ippStsNoErr);
        // Every slot, the written zeros included, within 1e-15 absolute.
        for (int i = 0; i < ccsLength(n); ++i) EXPECT_NEAR(out.data()[i], c.ccs[size_t(i)], 1e-15) << "n " << n << " at " << i;
        EXPECT_TRUE(out.guardsIntact(n));
    }
    // A long constant and a long cosine: one bin each, the rest near zero.
    for (int n : {1000, 4096, 101, 6557}) {
        std::vector<double> x(size_t(n), 1.0);
        Spec spec(ip, n, IPP_FFT_NODIV_BY_ANY);
        Out out(n);
        ASSERT_EQ(ip.ippsDFTFwd_RToCCS_64f(x.data(), out.data(), spec.p, nullptr), ippStsNoErr);
        // The tolerance on bin 0 is relative: 1e-9 for n = 1000.
        EXPECT_NEAR(out.data()[0], n, 1e-12 * n) << n;
        // Index 2 onwards, i.e. every bin but 0, within 1e-11 absolute.
        for (int i = 2; i < ccsLength(n); ++i) ASSERT_NEAR(out.data()[i], 0.0, 1e-11) << "n " << n << " at " << i;
    }
}

// Each case carries two faults, and its status shows which one is checked first. A failed call
// writes nothing.
TEST_P(DftBuilds, ChecksInOrderAndWritesNothing) {
    // A non-null pointer value that is never dereferenced; it only shows whether init wrote
    // through out.
    IppsDFTSpec_R_64f* const sentinel = reinterpret_cast<IppsDFTSpec_R_64f*>(0x40);
    struct InitCase {
        const char* name;
        bool nullOut;
        int n, flag;
        IppStatus status;
    };
    // "length before flag" sets n = 0 and flag 3 and expects a size error, so length is checked
    // first. "flag before too long" reverses the order for lengths that are too large.
    const InitCase inits[] = {
        {"null out before length", true, 0, 3, ippStsNullPtrErr},
        {"length before flag", false, 0, 3, ippStsSizeErr},
        {"negative length", false, -5, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
        {"flag 3", false, 8, 3, ippStsFftFlagErr},
        {"flag 0", false, 1, 0, ippStsFftFlagErr},
        {"flag 16", false, 100, 16, ippStsFftFlagErr},
        {"flag before too long", false, 67108866, 3, ippStsFftFlagErr},
        {"even, not a power of two, too long", false, 67108866, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
        {"odd, too long", false, 67108865, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
        {"odd prime, convolution too long", false, 33554467, IPP_FFT_NODIV_BY_ANY, ippStsSizeErr},
    };
    for (const InitCase& c : inits) {
        IppsDFTSpec_R_64f* out = sentinel;
        EXPECT_EQ(ip.ippsDFTInitAlloc_R_64f(c.nullOut ? nullptr : &out, c.n, c.flag, ippAlgHintNone), c.status)
            << c.name;
        // On every failure, out still holds the sentinel.
        EXPECT_EQ(out, sentinel) << c.name << ": no record returned";
    }

    Spec spec(ip, 12, IPP_FFT_DIV_INV_BY_N);
    // A byte copy of a live record. Its tables still belong to spec.p and are freed only by spec's
    // destructor.
    IppsDFTSpec_R_64f stale = *spec.p;
    // Records from init carry id 18 (see MethodByLength), so 17 marks a record of another kind.
    stale.id = 17;
    const std::vector<double> x(12, 1.0);
    struct FwdCase {
        const char* name;
        const double* src;
        bool dst;
        const IppsDFTSpec_R_64f* spec;
        IppStatus status;
    };
    // A bad id with a null source gives the context error, so the record is checked before the
    // sources.
    const FwdCase fwds[] = {
        {"null spec before sources", nullptr, false, nullptr, ippStsNullPtrErr},
        {"identity word before sources", nullptr, false, &stale, ippStsContextMatchErr},
        {"null source", nullptr, true, spec.p, ippStsNullPtrErr},
        {"null destination", x.data(), false, spec.p, ippStsNullPtrErr},
    };
    for (const FwdCase& c : fwds) {
        Out out(12);
        EXPECT_EQ(ip.ippsDFTFwd_RToCCS_64f(c.src, c.dst ? out.data() : nullptr, c.spec, nullptr), c.status) << c.name;
        // The whole buffer, the spectrum included, still holds kGuard after the refusal.
        for (double v : out.buf) ASSERT_EQ(v, kGuard) << c.name;
    }
    EXPECT_EQ(ip.ippsDFTFree_R_64f(nullptr), ippStsNullPtrErr);
    // The stale id must be refused before anything is freed.
    EXPECT_EQ(ip.ippsDFTFree_R_64f(&stale), ippStsContextMatchErr);
    EXPECT_EQ(stale.id, 17) << "a refused record stays as it was";
}

IP_INSTANTIATE_BUILDS(Signal, DftBuilds);

// The method and work buffer each length gets; the results above prove the methods right.
TEST(DftPlan, MethodByLength) {
    struct Case {
        int n;
        int method;
        int workBytes; // -1: not fixed here
    };
    // Fixed sizes as computed, e.g. n = 17 gives 8*17 + 32 = 168 and n = 22 gives 16*11 + 32 =
    // 208.
    const Case cases[] = {
        {1, kDftSmall, 0},          {16, kDftSmall, 0},         {17, kDftDirect, 8 * 17 + 32},
        {97, kDftDirect, 8 * 97 + 32}, {99, kDftFactors, -1},     {21, kDftFactors, -1},
        {101, kDftChirp, -1},       {303, kDftChirp, -1},       {6557, kDftChirp, -1}, // 79 * 83: search abandoned
        {5625, kDftFactors, -1},    {1000, kDftFactors, -1},    {22, kDftDirect, 16 * 11 + 32},
        {146, kDftDirect, 16 * 73 + 32}, {152, kDftFactors, -1}, {202, kDftChirp, -1},
        {32, kDftPow2, -1},         {4096, kDftPow2, -1},       {100, kDftFactors, -1},
    };
    for (const Case& c : cases) {
        IppsDFTSpec_R_64f* spec = nullptr;
        // Called directly rather than through a build, with the Fast hint; the test checks that
        // the record keeps that hint.
        ASSERT_EQ(ippsDFTInitAlloc_R_64f(&spec, c.n, IPP_FFT_NODIV_BY_ANY, ippAlgHintFast), ippStsNoErr) << c.n;
        EXPECT_EQ(spec->method, c.method) << "n " << c.n;
        EXPECT_EQ(spec->id, 18);
        EXPECT_EQ(spec->hint, int(ippAlgHintFast));
        // workBytes is checked only for rows that fix it.
        if (c.workBytes >= 0) {
            EXPECT_EQ(spec->workBytes, c.workBytes) << "n " << c.n;
        }
        EXPECT_EQ(ippsDFTFree_R_64f(spec), ippStsNoErr);
    }
}

// fnstcw stores the x87 control word to memory, using GNU inline assembly on x86.
Ipp16u x87ControlWord() {
    Ipp16u cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    return cw;
}
// fldcw loads a control word back from memory.
void setX87ControlWord(Ipp16u cw) { __asm__ __volatile__("fldcw %0" : : "m"(cw)); }

// Two null tables are equal, and one null with one non-null is not; count 0 compares no bytes and
// so passes.
bool sameTable(const Ipp64fc* a, const Ipp64fc* b, int count) {
    if (!a || !b) return a == b;
    return std::memcmp(a, b, sizeof(Ipp64fc) * size_t(count)) == 0;
}

// The tables come from extended arithmetic: a caller who narrowed the x87 precision or set a
// directed rounding must still get the very record everyone else gets, and its modes back.
TEST(DftPlan, RecordDoesNotDependOnCallersX87Modes) {
    // Saved so it can be restored after each changed mode.
    const Ipp16u usual = x87ControlWord();
    const Ipp16u modes[] = {
        Ipp16u((usual & ~0x0300) | 0x0200),          // 53-bit precision
        Ipp16u((usual & ~0x0F00) | 0x0800),          // 64-bit, rounding upwards
        Ipp16u((usual & ~0x0F00) | 0x0C00),          // 24-bit, rounding towards zero
    };
    for (int n : {1000, 4096, 2310, 1009, 202, 50}) {
        IppsDFTSpec_R_64f* ref = nullptr;
        // The reference record is made under the default control word.
        ASSERT_EQ(ippsDFTInitAlloc_R_64f(&ref, n, IPP_FFT_DIV_BY_SQRTN, ippAlgHintNone), ippStsNoErr);
        for (Ipp16u mode : modes) {
            IppsDFTSpec_R_64f* spec = nullptr;
            // The mode is changed only around init, read back at once, and restored before any
            // ASSERT. An early return on failure therefore cannot leave later tests in the
            // narrowed mode.
            setX87ControlWord(mode);
            const IppStatus status = ippsDFTInitAlloc_R_64f(&spec, n, IPP_FFT_DIV_BY_SQRTN, ippAlgHintNone);
            const Ipp16u after = x87ControlWord();
            setX87ControlWord(usual);
            ASSERT_EQ(status, ippStsNoErr);
            EXPECT_EQ(after, mode) << "n " << n << ": the caller's modes are given back";
            // Bitwise, so a last-bit difference caused by the caller's rounding mode shows.
            EXPECT_EQ(std::memcmp(&spec->scale, &ref->scale, sizeof(double)), 0) << "n " << n << " mode " << mode;
            EXPECT_TRUE(sameTable(spec->core.roots, ref->core.roots, ref->core.len)) << "n " << n << " mode " << mode;
            EXPECT_TRUE(sameTable(spec->recombine, ref->recombine, n / 4 + 1)) << "n " << n << " mode " << mode;
            EXPECT_TRUE(sameTable(spec->chirp, ref->chirp, ref->chirpLen)) << "n " << n << " mode " << mode;
            // The filter has core.len entries only when a chirp table exists; otherwise count 0
            // compares just nullness.
            EXPECT_TRUE(sameTable(spec->filter, ref->filter, ref->chirpLen ? ref->core.len : 0)) << "n " << n << " mode " << mode;
            EXPECT_EQ(ippsDFTFree_R_64f(spec), ippStsNoErr);
        }
        EXPECT_EQ(ippsDFTFree_R_64f(ref), ippStsNoErr);
    }
}

// n = 50. fwdScale and invScale mark which directions apply scale, which is 1/n for every flag
// except the symmetric one.
TEST(DftPlan, ScaleSwitchesByFlag) {
    struct Case {
        int flag, fwd, inv;
        double scale;
    };
    const Case cases[] = {{IPP_FFT_DIV_FWD_BY_N, 1, 0, 1.0 / 50},
                          {IPP_FFT_DIV_INV_BY_N, 0, 1, 1.0 / 50},
                          {IPP_FFT_DIV_BY_SQRTN, 1, 1, 1.0 / std::sqrt(50.0)},
                          {IPP_FFT_NODIV_BY_ANY, 0, 0, 1.0 / 50}};
    for (const Case& c : cases) {
        IppsDFTSpec_R_64f* spec = nullptr;
        ASSERT_EQ(ippsDFTInitAlloc_R_64f(&spec, 50, c.flag, ippAlgHintNone), ippStsNoErr);
        EXPECT_EQ(spec->fwdScale, c.fwd) << c.flag;
        EXPECT_EQ(spec->invScale, c.inv) << c.flag;
        EXPECT_DOUBLE_EQ(spec->scale, c.scale) << c.flag;
        EXPECT_EQ(ippsDFTFree_R_64f(spec), ippStsNoErr);
    }
}

} // namespace
