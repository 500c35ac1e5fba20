// Signal operations of the facade: the hash of a text's Latin-1 bytes, magnitude spectra
// against a long-double DFT, Goertzel terms, and hostile arguments that must end in their
// codes without touching the caller's arrays beyond what the operation writes.
#include "hostile_kit.h"
#include "pixel_fixture.h"

#include <QString>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace pixtest;

namespace {

// Pi to long-double precision, so that the reference DFT below is more exact than the double
// results it checks.
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Doubles in a guarded caller buffer.
struct Doubles {
    // A caller-side buffer whose guards and contents the tests inspect after each call. Doubles
    // only views its bytes as doubles.
    hostile::Buffer buf;
    explicit Doubles(int count, int seed = 1) : buf(size_t(count) * sizeof(double), seed) {}
    double* data() { return reinterpret_cast<double*>(buf.data()); }
};

// Reference hash starting from 0: for each byte read unsigned, multiply by 31 and add the byte,
// wrapping at 32 bits. For "abc" that is (97 * 31 + 98) * 31 + 99 = 96354.
uint32_t hashOf(const QByteArray& b) {
    uint32_t h = 0;
    for (char c : b) h = h * 31u + uint8_t(c);
    return h;
}

} // namespace

TEST(SignalHash, LatinOneBytesOfTheText) {
    struct Case {
        QString text;
        QByteArray bytes; // what the hash covers
    } cases[] = {
        {QStringLiteral("abc"), QByteArray("abc")},
        {QString(), QByteArray()},
        {QStringLiteral(""), QByteArray()},
        {QString(QChar(0xE9)), QByteArray("\xE9")},           // é as the byte 233, unsigned
        {QString(QChar(0x3A9)) + "x", QByteArray("?x")},      // outside Latin-1: one byte still
        {QStringLiteral("The quick brown fox jumps over the lazy dog"), QByteArray("The quick brown fox jumps over the lazy dog")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The starting value is a sentinel, so a result equal to hashOf shows the facade overwrote
        // it rather than folding it in.
        unsigned int hash = 0xDEADBEEF;
        EXPECT_EQ(facade().hashSJ(c.text, hash), 0);
        EXPECT_EQ(hash, hashOf(c.bytes));
    }
    // Starting from 1 still gives 96354, the same as hashOf from 0, so the incoming value of hash
    // plays no part.
    unsigned int hash = 1;
    EXPECT_EQ(facade().hashSJ(QStringLiteral("abc"), hash), 0);
    EXPECT_EQ(hash, 96354u);
}

TEST(SignalDft, MagnitudesOfTheUnscaledSpectrum) {
    {
        // Eight ones put all their energy in bin 0, giving a magnitude of 8 with no scaling and 0
        // in every other bin.
        std::vector<double> ones(8, 1.0);
        Doubles mags(5);
        ASSERT_EQ(facade().dft(ones.data(), mags.data(), 8), 0);
        const double expect[5] = {8, 0, 0, 0, 0};
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(mags.data()[k], expect[k], 1e-14) << k;
        EXPECT_TRUE(mags.buf.guardsIntact()) << "five magnitudes for length 8";
    }
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> d(-2.0, 2.0);
    for (int n : {1, 2, 7, 8, 97, 100, 101, 1000}) {
        SCOPED_TRACE(n);
        std::vector<double> x(static_cast<size_t>(n));
        for (double& v : x) v = d(rng);
        const std::vector<double> before = x;
        // (n + 2) / 2 magnitudes, meaning bins 0 through n / 2: 5 for n = 8, 4 for n = 7, 1 for n
        // = 1.
        const int count = (n + 2) / 2;
        Doubles mags(count);
        ASSERT_EQ(facade().dft(x.data(), mags.data(), n), 0);
        EXPECT_TRUE(mags.buf.guardsIntact()) << "ceil((n + 1) / 2) magnitudes, no more";
        // The transform must leave its input exactly as it was.
        EXPECT_EQ(x, before);
        for (int k = 0; k < count; ++k) {
            long double re = 0, im = 0;
            for (int j = 0; j < n; ++j) {
                // Reducing j * k modulo n first keeps the angle below 2 pi, so the long-double
                // sines stay precise even at n = 1000. int64_t keeps the product from overflowing.
                const long double a = 2 * kPi * (long double)((int64_t(j) * k) % n) / n;
                re += x[size_t(j)] * std::cos(a);
                im -= x[size_t(j)] * std::sin(a);
            }
            EXPECT_NEAR(mags.data()[k], double(std::sqrt(re * re + im * im)), 1e-12) << "bin " << k;
        }
    }
}

TEST(SignalDft, GoertzelMagnitudeOfOneFrequency) {
    const int n = 40;
    struct Case {
        double amp;
        int bin;   // of the tone
        double f;  // asked for
        double magnitude;
    } cases[] = {
        {1.5, 3, 3.0 / 40, 40 * 1.5}, // on the tone: length times its amplitude
        {1.5, 3, 7.0 / 40, 0.0},      // another bin: nothing
        {2.0, 0, 0.0, 80.0},          // f = 0: the sum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        // The signal is n complex samples stored as interleaved real and imaginary doubles,
        // forming a pure tone at the given bin.
        std::vector<double> x(static_cast<size_t>(2 * n));
        for (int j = 0; j < n; ++j) {
            const long double a = 2 * kPi * c.bin * j / n;
            x[size_t(2 * j)] = double(c.amp * std::cos(a));
            x[size_t(2 * j + 1)] = double(c.amp * std::sin(a));
        }
        double magnitude = -1;
        // f is relative to the length, so bin 3 of 40 is asked for as 3 / 40. There the magnitude
        // is 40 * 1.5 = 60.
        EXPECT_EQ(facade().dftGoertz(x.data(), magnitude, c.f, n), 0);
        EXPECT_NEAR(magnitude, c.magnitude, 1e-11);
    }
}

// Arguments no caller should pass: each ends in code 4 under "dft" with the primitive's
// status, and the caller's output stays as it was.
TEST(SignalHostile, ArgumentsOutsideTheirRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Sixteen doubles hold 8 complex samples, so each Goertzel case with length 8 reads only
    // within them.
    std::vector<double> sig(16, 0.5);
    struct Case {
        const char* what;
        std::function<int(double* out)> run;
        int cause;
    } cases[] = {
        {"dft length 0", [&](double* m) { return facade().dft(sig.data(), m, 0); }, ippStsSizeErr},
        {"dft length -7", [&](double* m) { return facade().dft(sig.data(), m, -7); }, ippStsSizeErr},
        {"dft length INT_MIN", [&](double* m) { return facade().dft(sig.data(), m, INT_MIN); }, ippStsSizeErr},
        {"dft length INT_MAX", [&](double* m) { return facade().dft(sig.data(), m, INT_MAX); }, ippStsSizeErr},
        {"dft even length too long", [&](double* m) { return facade().dft(sig.data(), m, 67108866); }, ippStsSizeErr},
        {"dft odd prime needing a too long convolution", [&](double* m) { return facade().dft(sig.data(), m, 33554467); }, ippStsSizeErr},
        {"dft null signal", [&](double* m) { return facade().dft(nullptr, m, 16); }, ippStsNullPtrErr},
        {"dft null magnitudes", [&](double*) { return facade().dft(sig.data(), nullptr, 16); }, ippStsNullPtrErr},
        {"goertz f = 1", [&](double* m) { return facade().dftGoertz(sig.data(), *m, 1.0, 8); }, ippStsRelFreqErr},
        {"goertz f < 0", [&](double* m) { return facade().dftGoertz(sig.data(), *m, -0.25, 8); }, ippStsRelFreqErr},
        {"goertz f NaN", [&](double* m) { return facade().dftGoertz(sig.data(), *m, nan, 8); }, ippStsRelFreqErr},
        {"goertz f infinite", [&](double* m) { return facade().dftGoertz(sig.data(), *m, inf, 8); }, ippStsRelFreqErr},
        {"goertz length 0", [&](double* m) { return facade().dftGoertz(sig.data(), *m, 0.5, 0); }, ippStsSizeErr},
        {"goertz length INT_MIN", [&](double* m) { return facade().dftGoertz(sig.data(), *m, 0.5, INT_MIN); }, ippStsSizeErr},
        {"goertz null signal", [&](double* m) { return facade().dftGoertz(nullptr, *m, 0.5, 8); }, ippStsNullPtrErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Nine guarded doubles. The Goertzel cases write their magnitude into the first one, so
        // any write on failure shows up as a change.
        Doubles out(9);
        // Every failure maps to code 4. The record keeps the primitive's own status as the cause.
        EXPECT_EQ(c.run(out.data()), 4);
        const Record r = record();
        EXPECT_EQ(r.function, QStringLiteral("dft"));
        EXPECT_EQ(r.cause, c.cause);
        EXPECT_TRUE(out.buf.unchanged()) << "nothing written on failure";
    }
    // A failure does not stick: the next call starts from a clean record.
    double m = -1;
    // With f = 0 the magnitude is that of the sum: eight samples of (0.5, 0.5) add up to (4, 4),
    // hence hypot(4, 4).
    EXPECT_EQ(facade().dftGoertz(sig.data(), m, 0.0, 8), 0);
    EXPECT_NEAR(m, std::hypot(4.0, 4.0), 1e-12);
    EXPECT_EQ(record().code, 0);
}
