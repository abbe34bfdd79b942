#include "SXPresetProcessor.h"

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/document/VXLayer.h"
#include "vx/imaging/VXImage.h"

namespace {

VXResult notBuilt() {
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        VXLogWithParams(
            1, "SXPresetProcessor", kVXErrNotSupported,
            "SXPresetProcessor::createRenderedImage() rendering photo settings and presets needs the edit "
            "stack, which is not built");
    return kVXErrNotSupported;
}

// The depth the caller asked for: 16-bit results come down to 8 when asked,
// 8-bit results stay 8.
VXResult atDepth(VXImageRef image, int32_t depth, VXImageRef* out) {
    if (VXImageGetDepth(image) == 16 && depth == 8) return VXImageConvertToDepth(image, 8, out);
    *out = VXImageRetain(image);
    return kVXNoErr;
}

VXResult render(VXNDApplyParams* params, VXImageRef* outImage) {
    if (!params->photoSettings.isEmpty() || !params->preset.isEmpty()) return notBuilt();

    VXImageOwner rendered;
    if (params->doc) {
        // A document without settings renders as its flattened layers.
        if (VXDocGetLayerCount(params->doc) > 0 && VXLayerGetImage(VXDocGetLayerAtIndex(params->doc, 0))) {
            if (VXResult err = VXDocCreateFlattenedImage(params->doc, rendered.out())) return err;
            const VXRect b = VXDocGetBounds(params->doc);
            params->filteredRectAt100 = VXRect{0, 0, b.width, b.height};
        }
    } else {
        if (params->rawData && !params->sourceImage) return notBuilt();
        VXRect bounds = params->documentBounds;
        if ((bounds.width <= 0 || bounds.height <= 0) && params->sourceImage) {
            const VXRect ib = VXImageGetBounds(params->sourceImage);
            bounds.width = ib.width;
            bounds.height = ib.height;
        }
        if (bounds.width <= 0 || bounds.height <= 0) return VX_LOG_EVENT(1072);
        params->filteredRectAt100 = VXRect{0, 0, bounds.width, bounds.height};
    }
    if (!rendered) {
        // Nothing rendered: the source image is the answer.
        if (!params->sourceImage) return VX_LOG_EVENT(kVXErrNoMemory);
        rendered.reset(VXImageRetain(params->sourceImage));
    }
    // A conversion that fails has logged why.
    return atDepth(rendered, params->depth, outImage);
}

} // namespace

VXResult SXPresetProcessor::createRenderedImage(VXNDApplyParams* params, VXImageRef* outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrBadArgument);
    *outImage = nullptr;
    if (!params) return VX_LOG_EVENT(kVXErrBadArgument);
    // The service calls from its own threads: nothing may escape to it.
    try {
        return render(params, outImage);
    } catch (...) {
        if (*outImage) {
            VXImageRelease(*outImage);
            *outImage = nullptr;
        }
        // Callers of the service know a render that threw by this code.
        return VX_LOG_EVENT(kVXErrNoTargetLayer);
    }
}
