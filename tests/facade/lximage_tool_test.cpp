// The lximage tool, run as a person would: the demo, file round trips and its errors.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

#ifndef LXIMAGE_PATH
#error "LXIMAGE_PATH must name the lximage executable"
#endif

namespace {

// Result of one run of the tool. An exitCode of -1 is left only when the process timed out or
// crashed, and err then holds the explanation instead of the tool's own output.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the executable named at build time with args and waits up to 120 seconds. A hang or a crash
// becomes an exit code of -1 rather than blocking the suite. Otherwise both streams are read only
// after the process has ended.
ToolRun lximage(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(LXIMAGE_PATH), args);
    ToolRun r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        // Killing and then waiting again means the QProcess is not destroyed while its child is
        // still running.
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not finish normally");
        return r;
    }
    r.exitCode = p.exitCode();
    // Both streams are decoded with the local 8-bit codec, so the assertions below compare text
    // rather than bytes.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Formats the whole run for a failure message, so a failed expectation shows the exit code and
// both streams.
std::string show(const ToolRun& r) {
    return ("exit " + QString::number(r.exitCode) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err).toStdString();
}

// Each test gets its own fresh temporary directory, which QTemporaryDir removes when the fixture
// is destroyed, so files never leak between tests.
class LximageTool : public testing::Test {
protected:
    // If the directory could not be created, the test stops here, before any path built by file()
    // is used.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(LximageTool, DemoWritesEveryFileItReports) {
    const QString out = file(QStringLiteral("demo"));
    const ToolRun r = lximage({QStringLiteral("demo"), QStringLiteral("--out"), out});
    ASSERT_EQ(r.exitCode, 0) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Processor supports:"))) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("build: "))) << show(r);

    QStringList reported;
    // Each output line ending in " -> names" yields its comma-separated list. For example, "x ->
    // a.png, b.png" adds a.png and b.png to reported. MultilineOption lets $ match at every line
    // end.
    const QRegularExpression listed(QStringLiteral(" -> (.*)$"), QRegularExpression::MultilineOption);
    for (auto it = listed.globalMatch(r.out); it.hasNext();)
        for (const QString& name : it.next().captured(1).split(QStringLiteral(", ")))
            reported << name.trimmed();
    ASSERT_TRUE(reported.contains(QStringLiteral("testcard.png"))) << show(r);
    // Every name the demo reports must exist and decode, because QImage is null both for a missing
    // file and for an undecodable one.
    for (const QString& name : reported) {
        const QImage image(QDir(out).filePath(name));
        EXPECT_FALSE(image.isNull()) << name.toStdString() << " is missing or does not decode";
    }
    // This is the converse check: every PNG in the output directory must also have been reported.
    // Only *.png files are compared.
    const QStringList written = QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const QString& name : written)
        EXPECT_TRUE(reported.contains(name)) << name.toStdString() << " written but not reported";
}

TEST_F(LximageTool, EightBitRoundTripKeepsRedInSampleZero) {
    // The red at (0, 0) and the blue at (2, 1) sit on opposite corners of a 3 x 2 image, so a swap
    // of red with blue or a flipped row order changes at least one compared pixel.
    QImage rgb(3, 2, QImage::Format_RGB888);
    rgb.fill(QColor(10, 20, 30));
    rgb.setPixelColor(0, 0, QColor(255, 0, 0));
    rgb.setPixelColor(2, 1, QColor(0, 0, 255));
    ASSERT_TRUE(rgb.save(file(QStringLiteral("in.png"))));

    const ToolRun conv = lximage({QStringLiteral("convert"), file(QStringLiteral("in.png")), file(QStringLiteral("out.png"))});
    ASSERT_EQ(conv.exitCode, 0) << show(conv);
    const QImage back(file(QStringLiteral("out.png")));
    ASSERT_EQ(back.size(), rgb.size());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(back.pixelColor(x, y), rgb.pixelColor(x, y)) << x << "," << y;

    // A uniform red image makes min, mean and max all equal, so the info line shows whether sample
    // 0 is red or blue.
    QImage red(4, 4, QImage::Format_RGB888);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(file(QStringLiteral("red.png"))));
    const ToolRun info = lximage({QStringLiteral("info"), file(QStringLiteral("red.png"))});
    ASSERT_EQ(info.exitCode, 0) << show(info);
    EXPECT_TRUE(info.out.contains(QStringLiteral("sample 0 (red): min 255, mean 255.00, max 255"))) << show(info);
    EXPECT_TRUE(info.out.contains(QStringLiteral("sample 2 (blue): min 0, mean 0.00, max 0"))) << show(info);
}

TEST_F(LximageTool, GreyAndAlphaImagesKeepTheirChannels) {
    QImage grey(5, 3, QImage::Format_Grayscale8);
    grey.fill(77);
    ASSERT_TRUE(grey.save(file(QStringLiteral("grey.png"))));
    ToolRun r = lximage({QStringLiteral("info"), file(QStringLiteral("grey.png"))});
    ASSERT_EQ(r.exitCode, 0) << show(r);
    // Five one-byte grey pixels make 5 bytes of data per row, yet the tool is expected to report a
    // row step of 8 bytes.
    EXPECT_TRUE(r.out.contains(QStringLiteral("5 x 3, 1 channel(s), step 8 bytes"))) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("sample 0 (grey): min 77, mean 77.00, max 77"))) << show(r);

    QImage rgba(2, 2, QImage::Format_RGBA8888);
    // The alpha of 128 must survive convert unchanged, along with the three colour channels.
    rgba.fill(QColor(200, 100, 50, 128));
    ASSERT_TRUE(rgba.save(file(QStringLiteral("rgba.png"))));
    r = lximage({QStringLiteral("convert"), file(QStringLiteral("rgba.png")), file(QStringLiteral("rgba_out.png"))});
    ASSERT_EQ(r.exitCode, 0) << show(r);
    const QImage back(file(QStringLiteral("rgba_out.png")));
    EXPECT_TRUE(back.hasAlphaChannel());
    EXPECT_EQ(back.pixelColor(1, 1), QColor(200, 100, 50, 128));
}

TEST_F(LximageTool, SixteenBitFilesScaleToEightBits) {
    QImage deep(2, 1, QImage::Format_RGBX64);
    // Exact 16-bit samples: full scale and zero.
    auto* line = reinterpret_cast<QRgba64*>(deep.scanLine(0));
    line[0] = QRgba64::fromRgba64(65535, 0, 0, 65535);
    line[1] = QRgba64::fromRgba64(0, 65535, 0, 65535);
    ASSERT_TRUE(deep.save(file(QStringLiteral("deep.png"))));

    const ToolRun r = lximage({QStringLiteral("info"), file(QStringLiteral("deep.png"))});
    ASSERT_EQ(r.exitCode, 0) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("16-bit"))) << show(r);
    // The red samples 65535 and 0 scale to 255 and 0, so the mean is (255 + 0) / 2 = 127.50. Blue
    // is 0 in both pixels.
    EXPECT_TRUE(r.out.contains(QStringLiteral("sample 0 (red): min 0, mean 127.50, max 255"))) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("sample 2 (blue): min 0, mean 0.00, max 0"))) << show(r);
}

TEST_F(LximageTool, FloatFilesMapTheirRangeOntoEightBits) {
    // A portable float map: 2 x 1 RGB, little-endian, rows bottom-up.
    QFile pfm(file(QStringLiteral("light.pfm")));
    ASSERT_TRUE(pfm.open(QIODevice::WriteOnly));
    // PF marks a colour float map with a width of 2 and a height of 1. The negative scale, -1.0,
    // marks little-endian samples.
    pfm.write("PF\n2 1\n-1.0\n");
    // Pixel 0 is (0, 1, 0) and pixel 1 is (1, 1, 0). Red spans 0 to 1, which maps to 0 and 255
    // with a mean of 127.50, while green is 1 in both pixels and so reads 255 throughout.
    const float samples[6] = {0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    pfm.write(reinterpret_cast<const char*>(samples), sizeof samples);
    pfm.close();

    const ToolRun r = lximage({QStringLiteral("info"), file(QStringLiteral("light.pfm"))});
    ASSERT_EQ(r.exitCode, 0) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("float RGB"))) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("sample 0 (red): min 0, mean 127.50, max 255"))) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("sample 1 (green): min 255, mean 255.00, max 255"))) << show(r);
}

TEST_F(LximageTool, ErrorsGiveOneLineAndAnExitCode) {
    QFile text(file(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image\n");
    text.close();
    QImage small(2, 2, QImage::Format_RGB888);
    small.fill(Qt::white);
    ASSERT_TRUE(small.save(file(QStringLiteral("small.png"))));

    // Each case gives the arguments, the expected exit code (1 for file or format failures, 2 for
    // command-line misuse) and a fragment that stderr must contain.
    struct Case {
        QStringList args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{QStringLiteral("info"), file(QStringLiteral("missing.png"))}, 1, "no such file"},
        {{QStringLiteral("info"), file(QStringLiteral("notes.png"))}, 1, "unsupported format"},
        {{QStringLiteral("convert"), file(QStringLiteral("small.png")), file(QStringLiteral("out.xyz"))}, 1,
         "unknown output format"},
        {{QStringLiteral("demo"), QStringLiteral("--bogus"), QStringLiteral("1")}, 2, "unknown option --bogus"},
        {{QStringLiteral("demo"), QStringLiteral("--out")}, 2, "needs a value"},
        {{QStringLiteral("info")}, 2, "expected 1 argument"},
        {{QStringLiteral("info"), QStringLiteral("a"), QStringLiteral("b")}, 2, "expected 1 argument"},
        {{QStringLiteral("frobnicate")}, 2, "unknown command"},
        {{}, 2, "usage"},
    };
    for (const Case& c : cases) {
        const ToolRun r = lximage(c.args);
        // The trace labels every failure with the argument list of its case, since all cases share
        // one loop.
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(r.exitCode, c.exitCode) << show(r);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << show(r);
        // A run with no arguments is checked only for the word usage. Every other error must be
        // exactly one line that begins with "lximage: ".
        if (!c.args.isEmpty()) {
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("lximage: "))) << show(r);
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << show(r);
        }
    }
}

TEST_F(LximageTool, OperationErrorsCarryTheRecordsTexts) {
    QImage rgb(4, 4, QImage::Format_RGB888);
    rgb.fill(Qt::red);
    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(9);
    ASSERT_TRUE(rgb.save(file(QStringLiteral("rgb.png"))));
    ASSERT_TRUE(grey.save(file(QStringLiteral("grey.png"))));
    // Adding an RGB image to a grey one is refused by the processor, and the tool is expected to
    // pass on the processor's own error text.
    const ToolRun r = lximage({QStringLiteral("add"), file(QStringLiteral("rgb.png")), file(QStringLiteral("grey.png")),
                               file(QStringLiteral("sum.png"))});
    EXPECT_EQ(r.exitCode, 1) << show(r);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("lximage: add failed: "))) << show(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Wrong channel (code 8, Image Processor)"))) << show(r);
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << show(r);
    // No output file may be left behind when the operation fails.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("sum.png"))));
}

TEST_F(LximageTool, CpuNamesTheTypeFeaturesAndBuild) {
    const ToolRun r = lximage({QStringLiteral("cpu")});
    ASSERT_EQ(r.exitCode, 0) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Processor supports:\n"))) << show(r);
    // The type line needs one or more spaces after the colon, then a number and a space.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("type: +\\d+ ")).match(r.out).hasMatch()) << show(r);
    // The build line must name exactly one of the five listed build variants, followed by a space.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("build: +(px|w7|t7|v8|p8) ")).match(r.out).hasMatch()) << show(r);
}

} // namespace
