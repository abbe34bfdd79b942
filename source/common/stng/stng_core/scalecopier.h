#pragma once
// Scaler types and the factory that turns a scaler type and a component width
// into a scale copier. A scale copier moves pixels from a source view into a
// destination view of another size; the ratio of the two sizes is the factor.
//
// This header owns the scaler-type codes for the whole engine.

#include <cstddef>
#include <cstdint>

#include "stng_core/imagecopier.h"
#include "stng_core/imageview.h"

namespace stng {

using ScalerType = int32_t;

enum : ScalerType {
    kBicubicScaler = 0,            // any factor; floating-point bicubic, support widened when shrinking
    kIntegerBicubicScaler = 1,     // any factor; fixed-point bicubic
    kFastBicubicScaler = 2,        // any factor; floating-point fast bicubic, fixed support
    kIntegerFastBicubicScaler = 3, // any factor; fixed-point fast bicubic
    kFractalScaler = 4,            // power-of-two enlargement by fractal zoom
    kFractalScalerWithPenalty = 5, // the same, penalty variant
    kReductionScaler = 6,          // power-of-two enlargement in sub-steps of fractal zoom and fast bicubic
    kFazooScaler = 7,              // power-of-two enlargement by the fast fractal zoom
};

// Room a name needs: the two longest names have 24 characters.
inline constexpr size_t kScalerTypeNameSize = 25;

// The scaler type's name ("BicubicScaler" ...), "UNKNOWN!!!" for any other value.
const char* ScalerTypeNameText(ScalerType type);
// Writes the NUL-terminated name into the caller's buffer of `size` bytes
// (cut to fit; nothing is written when size is 0).
void ScalerTypeName(ScalerType type, char* buffer, size_t size = kScalerTypeNameSize);

// Internal statuses of the scale copiers, besides kStatusNoMemory (1). They
// are not in the engine's translation table, so the job reports them as
// -18014; the values are the shared ones of the core result table.
enum : int32_t {
    // A non-empty destination with an empty source, or a view whose store
    // has no memory for the samples it exposes: nothing can be resampled.
    kScaleStatusNoSource = 1026,
};

// Base of the copiers that resample by any factor. Its Copy makes both views
// expose the same number of samples (the smaller count, each view's first
// samples) and then calls DoCopy. Unlike the plain copy nothing is clipped:
// source and destination keep their own sizes.
class AnyScaleImageCopier : public ImageCopier {
public:
    int32_t Copy(const ImageView& source, const ImageView& destination) override;
};

// A new scale copier for the scaler type and the component width in bytes
// (1: unsigned 8-bit samples, 2: unsigned 16-bit, 4: signed 32-bit).
//
// Returns null when the pair has no copier in this build: the caller reports
// -18004 (an engine object was not made). A copier that would copy nothing
// and report success is never handed out: the integer bicubic, integer fast
// bicubic and fazoo scalers have no 4-byte member, and an unknown type or a
// width other than 1, 2, 4 always returns null.
//
// Every copier returned answers IsDeletable() with true: the caller owns it,
// calls Release() after its last Copy and deletes it (ReleaseCopier).
ImageCopier* CreateScaleCopier(ScalerType type, uint16_t componentBytes);

} // namespace stng
