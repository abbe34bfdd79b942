#pragma once
// The preset processor the non-destructive settings service calls when it
// needs pixels of a photo rendered with its settings and a preset. The
// service hands the photo as a finished document, raw data or a plain image
// together with the settings and the preset; the processor answers one
// image (one reference for the caller).
//
// A photo with settings (handed over, or saved for the photo's GUID under
// the edit-settings identifier) or with a preset renders through its edit
// stack, the pixels above as the stack's base, and comes back in the
// source's profile (VXCoreDocExporter::createDocWithSettings, the render the
// export uses). Settings or a preset that are not edit-stack archives
// answer 1003 rather than pixels that ignore them, settings holding filters
// this build lacks 1025; raw data without an image 1025 (logged once). Photos without settings render as what
// they are: a document's flattened layers or the source image, at the requested depth.

#include "vx/core/VXResult.h"
#include "vx/framework/VXNDService.h"

class SXPresetProcessor : public IVXNDPresetProcessor {
public:
    SXPresetProcessor() = default;
    // 1005 without parameters, 1072 for empty bounds, 1002 when nothing can
    // be rendered and there is no source image, 1003 for settings that are
    // not an archive, 1025 for raw data alone or filters this build lacks,
    // 1006 when rendering threw.
    VXResult createRenderedImage(VXNDApplyParams* params, VXImageRef* outImage) override;

protected:
    ~SXPresetProcessor() override = default;
};
