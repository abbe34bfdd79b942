#pragma once
// Private: the pictures the creative filters read from the extras (borders,
// textures, weather, sun flares), cached by path, size and time, and their
// one-line logs.

#include <QString>
#include <memory>

#include "vx/effects/VXEffectsCreative.h"
#include "vx/imaging/VXColorProfile.h"

using VXCoreFilterPictureRef = std::shared_ptr<const VXEffectsBorderImage>;
// Pictures larger than this many pixels are refused (8000 x 8000 is far
// more than any border or texture needs).
inline constexpr int64_t kVXCoreFilterMaxPicturePixels = int64_t(8000) * 8000;
// The picture at `path` as RGBA (0 ... 1); with `maxSide` above 0 a larger
// picture is decoded scaled to fit it. Null (logged once, naming it as
// `what`) when it cannot be read or is too large.
VXCoreFilterPictureRef vxCoreFilterLoadPicture(const QString& path, const char* what, int32_t maxSide);
// A picture from the extras (sRGB, as they all are) in the colours the
// stack renders in (`profile`, the filter's colour profile), converted once
// per picture and profile and kept while the picture is. The picture itself
// when there is no profile, the profile is sRGB or the conversion fails
// (logged once).
VXCoreFilterPictureRef vxCoreFilterPictureInColors(const VXCoreFilterPictureRef& picture,
                                                   VXColorProfileRef profile);
// One log line per text for the life of the process.
void vxCoreFilterLogOnce(const QString& what);
