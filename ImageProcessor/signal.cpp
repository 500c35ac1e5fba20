// Signal operations of the facade: string hash, magnitude spectrum and one Goertzel term.
// None takes an image; each records a primitive failure under its own name.
#include "ImageProcessor/LxImageProcessor.h"
#include "ImageProcessor/operation.h"
#include "ImageProcessor/primitives.h"

#include <QByteArray>

#include <climits>
#include <cmath>

using namespace lx_op;

static_assert(sizeof(unsigned int) == sizeof(Ipp32u), "the hash is written as the primitive's 32-bit result");

int LxImageProcessor::hashSJ(const QString& text, unsigned int& hash) {
    Operation op(this, QStringLiteral("hashSJ"), QStringLiteral("hashSJ"));
    const QByteArray bytes = text.toLatin1(); // one byte per character
    // A text beyond the primitive's int length is refused by it rather than cut short.
    const int length = text.size() > INT_MAX ? -1 : int(text.size());
    return op.finish(ippsHashSJ2_8u32u(reinterpret_cast<const Ipp8u*>(bytes.constData()), length,
                                       reinterpret_cast<Ipp32u*>(&hash)));
}

int LxImageProcessor::dft(double* signal, double* magnitudes, int length) {
    Operation op(this, QStringLiteral("dft"), QStringLiteral("dft"));
    IppsDFTSpec_R_64f* spec = nullptr;
    IppStatus status = ippsDFTInitAlloc_R_64f(&spec, length, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone);
    if (status != ippStsNoErr)
        return op.finish(status);
    // The packed spectrum: length + 2 doubles (length is below 2^30 once the set-up passed).
    Ipp64f* packed = ippsMalloc_64f(length + 2);
    if (!packed) {
        ippsDFTFree_R_64f(spec);
        return op.finish(ippStsMemAllocErr);
    }
    status = ippsDFTFwd_RToCCS_64f(signal, packed, spec, nullptr);
    // Magnitudes only of a spectrum that was computed; ceil((length + 1) / 2) of them.
    if (status == ippStsNoErr)
        status = ippsMagnitude_64fc(reinterpret_cast<const Ipp64fc*>(packed), magnitudes, length / 2 + 1);
    ippsDFTFree_R_64f(spec);
    ippFree(packed);
    return op.finish(status);
}

int LxImageProcessor::dftGoertz(double* signal, double& magnitude, double frequency, int length) {
    Operation op(this, QStringLiteral("dft"), QStringLiteral("dft"));
    Ipp64fc value{0.0, 0.0};
    const IppStatus status = ippsGoertz_64fc(reinterpret_cast<const Ipp64fc*>(signal), length, &value, frequency);
    if (status == ippStsNoErr)
        magnitude = std::sqrt(value.re * value.re + value.im * value.im);
    return op.finish(status);
}
