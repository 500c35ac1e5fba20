/*
 * Provides one shared image-processing facade that starts IPP, logs the processor type and
 * features it reports, and records errors. Each error goes both into the inherited LxAppError
 * state and into a record kept per thread under the facade's recordKey, and the getters read only
 * the calling thread's record. The remaining members check image pointers, check that three RGB
 * images agree in shape, rank them by brightness, and exchange their buffers.
 */
#include "ImageProcessor/LxImageProcessor.h"

#include "ImageProcessor/primitives.h"

#include <atomic>
#include <initializer_list>
#include <unordered_map>
#include <utility>

// The registered sign in Latin-1; kept as its own literal so that no following
// hex digit ("4", "2") joins the escape.
#define LX_REG "\xAE"

// Created on the first getInstance call and kept from then on.
LxImageProcessor* LxImageProcessor::theInstance = nullptr;
const QString LxImageProcessor::MODULE_NAME = QStringLiteral("Image Processor");
const QString LxImageProcessor::MODULE_IPP_NAME = QStringLiteral("IPP");

namespace {

// Pairs a code returned by ippGetCpuType with its display text; processorText searches these
// entries in order.
struct CpuTypeText {
    int code;
    const char* text;
};

const CpuTypeText kCpuTypeTexts[] = {
    {1, "Intel" LX_REG " Pentium" LX_REG " processor"},
    {2, "Intel" LX_REG " Pentium" LX_REG " processor with MMXTM technology"},
    {3, "Intel" LX_REG " Pentium" LX_REG " Pro processor"},
    {4, " Intel" LX_REG " Pentium" LX_REG " II processor"},
    {5, " Intel" LX_REG " Pentium" LX_REG " III processor"},
    {6, "Intel" LX_REG " Pentium" LX_REG "4 processor"},
    {7, "Intel" LX_REG " Pentium" LX_REG "4 processor with Hyper-Threading Technology"},
    {8, "Intel" LX_REG " Pentium" LX_REG "4 processor with Intel" LX_REG " Streaming SIMD Extensions 3"},
    {9, "Intel" LX_REG " CentrinoTM mobile technology"},
    {10, "Intel" LX_REG " CoreTM Solo processor"},
    {11, "Intel" LX_REG " CoreTM Duo processor"},
    {16, "Intel" LX_REG " Itanium" LX_REG " processor"},
    {17, "Intel" LX_REG " Itanium" LX_REG "2 processor"},
    {32, "Intel" LX_REG " 64 instruction set architecture"},
    {33, "Intel" LX_REG " CoreTM2 Duo processor"},
    {34, "Intel" LX_REG " CoreTM2 Quad processor"},
    {35, "Intel" LX_REG " CoreTM2 processor with Intel" LX_REG " Streaming SIMD Extensions 4.1"},
    {36, "Intel" LX_REG " AtomTM processor"},
    {37, "Intel" LX_REG " CoreTM i7 processor"},
    {64, "Processor with Intel" LX_REG " Streaming SIMD Extensions instruction set"},
    {65, "Processor with Intel" LX_REG " Streaming SIMD Extensions 2 instruction set"},
    {66, "Processor with Intel" LX_REG " Streaming SIMD Extensions 3 instruction set"},
    {67, "Processor with Supplemental Intel" LX_REG " Streaming SIMD Extensions 3 instruction set"},
    {68, "Processor with Intel" LX_REG " Streaming SIMD Extensions 4.1 instruction set"},
    {69, "Processor with Intel" LX_REG " Streaming SIMD Extensions 4.2 instruction set"},
    {70, "Processor supports Intel" LX_REG " Advanced Vector Extensions instruction set"},
    {96, "Processor supports 64 bit extension"},
};

// Indexed by feature bit, lowest first.
const char* const kFeatureLines[] = {
    "MMXTM technology\n",
    "Intel" LX_REG " Streaming SIMD Extensions\n",
    "Intel" LX_REG " Streaming SIMD Extensions 2\n",
    "Intel" LX_REG " Streaming SIMD Extensions 3\n",
    "Supplemental Intel" LX_REG " Streaming SIMD Extensions\n",
    "MOVBE instruction\n",
    "Intel" LX_REG " Streaming SIMD Extensions 4.1\n",
    "Intel" LX_REG " Streaming SIMD Extensions 4.2\n",
    "Intel" LX_REG " Advanced Vector Extensions (Intel" LX_REG " AVX) instruction set\n",
    "Intel" LX_REG " Advanced Vector Extensions (Intel" LX_REG " AVX) by operating system\n",
    "AES instruction\n",
    "PCLMULQDQ instruction\n",
};

// Indexed by error code; errorText gives an empty string for any code outside the table.
const char* const kErrorTexts[] = {
    "IMPROC OK",
    "IMPROC error",
    "IMPROC warning",
    "IPP warning",
    "IPP error",
    "Wrong image size",
    "Null image",
    "Null image pointer",
    "Wrong channel",
    "CV errror",
};

// Sum over the rows of (s0 + s1 + s2) / 3 per pixel; 64 bits so that large bright
// frames (beyond 2^32 / 255 pixels) cannot wrap.
quint64 brightnessSum(const LxImage* image, int width, int height) {
    // Each pixel adds the truncated mean of its three bytes, e.g. 10, 20, 31 adds 61 / 3 = 20.
    quint64 sum = 0;
    for (int y = 0; y < height; ++y) {
        // The step, not width times three, separates rows, so row padding is skipped.
        const uchar* p = image->data + static_cast<qptrdiff>(y) * image->step;
        for (int x = 0; x < width; ++x, p += 3)
            sum += (static_cast<unsigned>(p[0]) + p[1] + p[2]) / 3;
    }
    return sum;
}

} // namespace

// logCB matters only on the call that creates the instance; later callers' callbacks are ignored.
LxImageProcessor* LxImageProcessor::getInstance(void (*logCB)(const QString&)) {
    if (!theInstance)
        theInstance = new LxImageProcessor(logCB);
    return theInstance;
}

namespace {

// Each facade, copies included, gets a key no other facade has, so records of different facades
// never mix in one thread.
quint64 nextRecordKey() {
    static std::atomic<quint64> next{1};
    return next++;
}

// This thread's records, one per facade it used; released when the thread ends.
thread_local std::unordered_map<quint64, LxAppError> theThreadRecords;

} // namespace

LxImageProcessor::LxImageProcessor(void (*logCB)(const QString&)) : LxAppError(), recordKey(nextRecordKey()) {
    ippStaticInit();
    const int type = ippGetCpuType();
    Ipp64u features = 0;
    Ipp32u registers[4] = {0, 0, 0, 0};
    ippGetCpuFeatures(&features, registers);

    // The report goes out before logCB is installed: only a callback set earlier sees it.
    LxAppError::logError(processorReport(type, features));
    // A callback already installed is kept; logCB fills the slot only when it is empty.
    if (!LxAppError::theLogCB)
        LxAppError::theLogCB = logCB;
}

// A copy starts with no error and its own key; the source's records are not copied.
LxImageProcessor::LxImageProcessor(const LxImageProcessor&) : LxAppError(), recordKey(nextRecordKey()) {}

// Assignment keeps this object's key and state unchanged.
LxImageProcessor& LxImageProcessor::operator=(const LxImageProcessor&) { return *this; }

// Only the destroying thread's record is erased; other threads keep theirs until they end.
LxImageProcessor::~LxImageProcessor() { theThreadRecords.erase(recordKey); }

// operator[] creates an empty record the first time a thread asks for one.
LxAppError& LxImageProcessor::threadRecord() const { return theThreadRecords[recordKey]; }

// Both the thread record and the inherited state are cleared.
void LxImageProcessor::reset() {
    threadRecord().reset();
    LxAppError::reset();
}

// These getters read the thread record, so an error set in another thread is not seen here.
LxAppError::ErrorCategory LxImageProcessor::getCategory() const { return threadRecord().getCategory(); }
int LxImageProcessor::getModuleId() const { return threadRecord().getModuleId(); }
int LxImageProcessor::getCode() const { return threadRecord().getCode(); }
QString LxImageProcessor::getFunction() const { return threadRecord().getFunction(); }
QString LxImageProcessor::getModuleName() const { return threadRecord().getModuleName(); }
QString LxImageProcessor::getMessage() const { return threadRecord().getMessage(); }
const LxAppError* LxImageProcessor::getCause() const { return threadRecord().getCause(); }

QString LxImageProcessor::processorText(int cpuType) {
    for (const CpuTypeText& entry : kCpuTypeTexts)
        if (entry.code == cpuType)
            return QString::fromLatin1(entry.text);
    return QString::fromLatin1("Unknown processor");
}

QString LxImageProcessor::featureText(quint64 features) {
    QString text = QString::fromLatin1("Processor supports:\n");
    const quint32 low = static_cast<quint32>(features);
    // Only the low 32 bits are read, and only as many bits as there are lines in kFeatureLines;
    // features 0b101 adds the first and third lines.
    const int lines = static_cast<int>(sizeof(kFeatureLines) / sizeof(kFeatureLines[0]));
    for (int bit = 0; bit < lines; ++bit)
        if (low & (1u << bit))
            text += QString::fromLatin1(kFeatureLines[bit]);
    return text;
}

QString LxImageProcessor::processorReport(int cpuType, quint64 features) {
    // The report is the processor name, a newline, then the feature list.
    return processorText(cpuType) + QLatin1Char('\n') + featureText(features);
}

QString LxImageProcessor::errorText(int code) {
    const int count = static_cast<int>(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]));
    if (code < 0 || code >= count)
        return QString();
    return QString::fromLatin1(kErrorTexts[code]);
}

void LxImageProcessor::createError(IppStatus status, QString function, int code) {
    // A nonzero IPP status takes precedence and code is ignored; negative statuses become errors
    // and positive ones warnings.
    if (status != 0) {
        const ErrorCategory category = status < 0 ? CategoryError : CategoryWarning;
        // The cause carries IPP's own status text under the IPP module name, beneath the facade's
        // error.
        const LxAppError cause(category, MODULE_IPP_ID, status, nullptr, QString(), MODULE_IPP_NAME,
                               QString::fromLatin1(ippGetStatusString(status)));
        const int ippCode = status < 0 ? IPP_ERROR : IPP_WARNING;
        threadRecord().setError(category, MODULE_ID, ippCode, &cause, function, MODULE_NAME, errorText(ippCode));
        setError(category, MODULE_ID, ippCode, &cause, function, MODULE_NAME, errorText(ippCode));
        return;
    }
    // Status 0 and code 0 record nothing, so an earlier error stays in place.
    if (code == 0)
        return;
    threadRecord().setError(CategoryError, MODULE_ID, code, nullptr, function, MODULE_NAME, errorText(code));
    setError(CategoryError, MODULE_ID, code, nullptr, function, MODULE_NAME, errorText(code));
}

bool LxImageProcessor::isError(int code) { return code > 3; }

LxAppError LxImageProcessor::getErrorObj() { return LxAppError(threadRecord()); }

bool LxImageProcessor::validateImage(LxImage* image, QString name, bool required) {
    // A null image passes when it is optional, but an image without a buffer is always refused.
    if (!image) {
        if (!required)
            return true;
        createError(0, name, NULL_IMAGE_POINTER);
        return false;
    }
    if (!image->data) {
        createError(0, name, NULL_IMAGE);
        return false;
    }
    return true;
}

bool LxImageProcessor::checkConcordance(LxImage* a, LxImage* b, LxImage* c) {
    // A missing image cannot agree with the others.
    if (!a || !b || !c)
        return false;
    // Agreement means three-channel images with a's width, height and step.
    if (a->channels != 3)
        return false;
    for (const LxImage* other : {b, c})
        if (other->channels != 3 || other->width != a->width || other->height != a->height
            || other->step != a->step)
            return false;
    return true;
}

bool LxImageProcessor::findOrder(LxImage* a, LxImage* b, LxImage* c, uchar*& darkest, uchar*& middle,
                                 uchar*& brightest) {
    // Outputs are null on every refusal, so callers can test them as well as the result.
    darkest = middle = brightest = nullptr;
    if (!a || !b || !c)
        return false;
    // Summing over a's size reads b and c as a's twins: refuse anything else rather
    // than read past a smaller buffer.
    if (!a->data || !b->data || !c->data || !checkConcordance(a, b, c))
        return false;
    // Each row of width pixels at three bytes must fit in the step that brightnessSum moves by.
    if (a->width < 0 || a->height < 0 || qint64(a->step) < 3 * qint64(a->width))
        return false;

    LxImage* images[3] = {a, b, c};
    quint64 sums[3];
    for (int i = 0; i < 3; ++i)
        sums[i] = brightnessSum(images[i], a->width, a->height);

    // The brightest must be strictly brighter than both others; sums 5, 9, 9 give no brightest and
    // false.
    int top = -1;
    for (int i = 0; i < 3; ++i)
        if (sums[i] > sums[(i + 1) % 3] && sums[i] > sums[(i + 2) % 3])
            top = i;
    if (top < 0)
        return false;

    // The two others in argument order; the earlier one is darkest on a tie.
    int low = (top == 0) ? 1 : 0;
    // For top 0 the others are 1 and 2; for top 1 they are 0 and 2; for top 2 they are 0 and 1.
    // Sums 7, 3, 9 give top 2, then the swap makes b darkest and a middle.
    int mid = (top == 2) ? 1 : 2;
    if (sums[mid] < sums[low]) {
        const int t = low;
        low = mid;
        mid = t;
    }
    darkest = images[low]->data;
    middle = images[mid]->data;
    brightest = images[top]->data;
    return true;
}

void LxImageProcessor::swapBuffers(LxImage* a, LxImage* b) {
    // A buffer goes back to the pool under the shape of the image holding it: between
    // images of other widths or heights it would be filed under the wrong shape.
    if (!a || !b || a->width != b->width || a->height != b->height)
        return;
    // Width and height are already equal, so step and channels travel with the buffer, leaving
    // each image's description matching its pixels.
    std::swap(a->data, b->data);
    std::swap(a->step, b->step);
    std::swap(a->channels, b->channels);
}
