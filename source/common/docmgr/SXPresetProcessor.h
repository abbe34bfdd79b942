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

#include <QByteArray>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

// A settings archive and how it is used: 1 complete photo settings, 2
// merged into the settings, 3 applied to the target layer.
struct SXPresetWrapper {
    QByteArray data;
    int32_t usage = 0;
    bool isEmpty() const { return data.isEmpty(); }
};

// What the service asks to have rendered. Documents, images and profiles
// are borrowed for the call.
struct VXNDApplyParams {
    VXDocRef doc = nullptr;
    void* rawData = nullptr;
    VXImageRef sourceImage = nullptr;
    SXPresetWrapper photoSettings;
    SXPresetWrapper preset;
    VXRect documentBounds{0, 0, 0, 0};
    int32_t orientation = 1;
    VXColorProfileRef colorProfile = nullptr;
    int32_t depth = 16;
    int32_t threads = 0;
    VXProgress* progress = nullptr;
    bool useGPU = false;
    bool applyColorProfile = false;
    bool disableNoiseAndSharpen = false;
    // Reported back: the rendered rectangle at 100 %.
    VXRect filteredRectAt100{0, 0, 0, 0};
};

class SXPresetProcessor : public CBaseCore {
public:
    SXPresetProcessor() = default;
    // 1005 without parameters, 1072 for empty bounds, 1002 when nothing can
    // be rendered and there is no source image, 1025 for settings this
    // build cannot render.
    virtual VXResult createRenderedImage(VXNDApplyParams* params, VXImageRef* outImage);

protected:
    ~SXPresetProcessor() override = default;
};
