#pragma once
// The preset processor the non-destructive settings service calls when it
// needs pixels of a photo rendered with its settings and a preset. The
// service hands the photo as a finished document, raw data or a plain image
// together with the settings and the preset; the processor answers one
// image (one reference for the caller).
//
// Rendering settings needs the edit module's stack, which this build does
// not have: a request that carries settings or a preset, or only raw data,
// answers 1025 (logged once) rather than pixels that ignore the settings.
// Photos without settings render as what they are: a document's flattened
// layers or the source image, at the requested depth.

#include "vx/core/VXResult.h"
#include "vx/framework/VXNDService.h"

class SXPresetProcessor : public IVXNDPresetProcessor {
public:
    SXPresetProcessor() = default;
    // 1005 without parameters, 1072 for empty bounds, 1002 when nothing can
    // be rendered and there is no source image, 1025 for settings this
    // build cannot render, 1006 when rendering threw.
    VXResult createRenderedImage(VXNDApplyParams* params, VXImageRef* outImage) override;

protected:
    ~SXPresetProcessor() override = default;
};
