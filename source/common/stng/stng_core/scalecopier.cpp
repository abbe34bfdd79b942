// Scaler-type names and the scale-copier factory.

#include "stng_core/scalecopier.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "stng_core/bicubic.h"
#include "stng_core/intbicubic.h"
#include "stng_core/reductioncopier.h"
#include "stng_core/zoomtemplate.h"

namespace stng {

// Maps a scaler type code to its name or to a new copier, and prepares the views for the copiers
// that resample by any factor. The name switch and the factory switch are separate, so a new
// scaler type needs a case in both: without one its name reads "UNKNOWN!!!" and the factory
// returns null. Names are string literals, which the caller must not free.
// AnyScaleImageCopier::Copy evens out the sample counts before DoCopy runs.
const char* ScalerTypeNameText(ScalerType type) {
    switch (type) {
    case kBicubicScaler:
        return "BicubicScaler";
    case kIntegerBicubicScaler:
        return "IntegerBicubicScaler";
    case kFastBicubicScaler:
        return "FastBicubicScaler";
    case kIntegerFastBicubicScaler:
        return "IntegerFastBicubicScaler";
    case kFractalScaler:
        return "FractalScaler";
    case kFractalScalerWithPenalty:
        return "FractalScalerWithPenalty";
    case kReductionScaler:
        return "ReductionScaler";
    case kFazooScaler:
        return "FazooScaler";
    default:
        return "UNKNOWN!!!";
    }
}

void ScalerTypeName(ScalerType type, char* buffer, size_t size) {
    // A size of 0 has to leave here, because size - 1 below would wrap to the largest size_t and
    // lift the limit on the copy.
    if (!buffer || size == 0) return;
    const char* name = ScalerTypeNameText(type);
    // One byte stays reserved for the NUL. With size 8, "BicubicScaler" gives n = min(13, 7) = 7,
    // so the buffer holds "Bicubic" and the NUL goes to buffer[7].
    const size_t n = std::min(std::strlen(name), size - 1);
    std::memcpy(buffer, name, n);
    buffer[n] = '\0';
}

int32_t AnyScaleImageCopier::Copy(const ImageView& source, const ImageView& destination) {
    // Both views expose the smaller sample count (their first samples);
    // their sizes stay their own: the ratio is the scale factor.
    const uint16_t n = std::min(source.SamplesPerPixel(), destination.SamplesPerPixel());
    // The rectangle spans the whole view, so only the sample count changes. With 4 source samples
    // and 3 destination samples, n is 3: the source is narrowed and the destination passes through
    // as it is.
    const ImageView src = source.SamplesPerPixel() == n
                              ? source
                              : source.OffsetView(Rect{0, 0, source.Height(), source.Width()}, n);
    const ImageView dst =
        destination.SamplesPerPixel() == n
            ? destination
            : destination.OffsetView(Rect{0, 0, destination.Height(), destination.Width()}, n);
    return DoCopy(src, dst);
}

namespace {

// The floating-point pair for a width: 8-bit samples sum in float, wider
// ones in double (a float cannot hold every 16- or 32-bit sample exactly).
template <template <typename, typename> class Copier> ImageCopier* MakeFloatScaler(uint16_t componentBytes) {
    // The width picks the sample type and the type of the sums together. A failed allocation also
    // yields null, so a caller can't tell it from an unsupported width.
    switch (componentBytes) {
    case 1:
        return new (std::nothrow) Copier<uint8_t, float>();
    case 2:
        return new (std::nothrow) Copier<uint16_t, double>();
    case 4:
        return new (std::nothrow) Copier<int32_t, double>();
    default:
        return nullptr;
    }
}

} // namespace

ImageCopier* CreateScaleCopier(ScalerType type, uint16_t componentBytes) {
    // The fractal and reduction cases below rely on this check: their last return takes the width
    // to be 4 without testing it, so a width of 3 would otherwise get an int32_t copier.
    if (componentBytes != 1 && componentBytes != 2 && componentBytes != 4) return nullptr;
    switch (type) {
    case kBicubicScaler:
        return MakeFloatScaler<BicubicScaleCopierTemplate>(componentBytes);
    case kFastBicubicScaler:
        return MakeFloatScaler<FastBicubicScaleCopierTemplate>(componentBytes);
    // The fixed-point pair has no 4-byte member: no copier rather than one
    // that writes nothing.
    case kIntegerBicubicScaler:
        if (componentBytes == 1)
            return new (std::nothrow) IntegerBicubicScaleCopierTemplate<uint8_t, int16_t>();
        if (componentBytes == 2)
            return new (std::nothrow) IntegerBicubicScaleCopierTemplate<uint16_t, int32_t>();
        return nullptr;
    case kIntegerFastBicubicScaler:
        if (componentBytes == 1)
            return new (std::nothrow) IntegerFastBicubicScaleCopierTemplate<uint8_t, int16_t>();
        if (componentBytes == 2)
            return new (std::nothrow) IntegerFastBicubicScaleCopierTemplate<uint16_t, int32_t>();
        return nullptr;
    case kFractalScaler:
    case kFractalScalerWithPenalty: {
        // Both fractal types build the same class; the 1 or 0 given to the constructor is all that
        // separates them here.
        const int32_t penalty = type == kFractalScalerWithPenalty ? 1 : 0;
        if (componentBytes == 1) return new (std::nothrow) FractalZoomTemplate<uint8_t>(penalty);
        if (componentBytes == 2) return new (std::nothrow) FractalZoomTemplate<uint16_t>(penalty);
        return new (std::nothrow) FractalZoomTemplate<int32_t>(penalty);
    }
    // The fast fractal zoom has no 4-byte member.
    case kFazooScaler:
        if (componentBytes == 1) return new (std::nothrow) FazooTemplate<uint8_t>();
        if (componentBytes == 2) return new (std::nothrow) FazooTemplate<uint16_t>();
        return nullptr;
    case kReductionScaler:
        if (componentBytes == 1) return new (std::nothrow) ReductionCopierTemplate<uint8_t>();
        if (componentBytes == 2) return new (std::nothrow) ReductionCopierTemplate<uint16_t>();
        return new (std::nothrow) ReductionCopierTemplate<int32_t>();
    // ScalerType is a plain int32_t, so values outside the enum can arrive here.
    default:
        return nullptr;
    }
}

} // namespace stng
