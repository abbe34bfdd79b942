#include "SXPresetProcessor.h"

#include <atomic>

#include "SXStackDocBuilder.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imaging/VXImage.h"

namespace {

// The depth the caller asked for: 16-bit results come down to 8 when asked,
// 8-bit results stay 8.
VXResult atDepth(VXImageRef image, int32_t depth, VXImageRef* out) {
    if (VXImageGetDepth(image) == 16 && depth == 8) return VXImageConvertToDepth(image, 8, out);
    *out = VXImageRetain(image);
    return kVXNoErr;
}

CFRef<CFDataRef> dataOf(const QByteArray& bytes) {
    return CFRef<CFDataRef>(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size())));
}

// The photo's settings with the preset merged over them, in a controller
// over `image` (in `profile`); 1003 for settings or a preset that are not
// edit-stack archives (never rendered as if there were none).
VXResult buildStack(VXNDApplyParams* params, VXImageRef image, VXColorProfileRef profile,
                    PCStackDocCtrlr** outCtrlr) {
    *outCtrlr = nullptr;
    VXCoreStackLayer* made = nullptr;
    if (VXResult err = VXCoreStackDocBuilder::createLayer(image, profile, QString(), &made)) return err;
    VXCoreStackLayerOwner layer(made);
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    if (VXResult err = doc.get()->insertLayerAtIndex(layer.get(), -1)) return err;
    doc.get()->setTargetLayer(layer.get());
    const VXRect b = VXImageGetBounds(image);
    doc.get()->setCanvasRectAt100(VXRectF{0, 0, float(b.width), float(b.height)});
    if (!params->photoSettings.isEmpty()) {
        CFRef<CFDataRef> settings = dataOf(params->photoSettings.data);
        if (VXResult err = doc.get()->loadArchive(settings.get())) return err; // logged there
    }
    if (!params->preset.isEmpty()) {
        CFRef<CFDataRef> preset = dataOf(params->preset.data);
        if (VXResult err = doc.get()->mergeArchive(0, preset.get())) return err;
    }
    *outCtrlr = doc.release();
    return kVXNoErr;
}

// Renders the stack at 100 % and brings the pixels back into `profile`
// (the source's), so the caller shows them as it showed the source.
VXResult renderStack(PCStackDocCtrlr* doc, VXColorProfileRef profile, VXImageRef* outImage) {
    *outImage = nullptr;
    VXCoreImage* out = nullptr;
    const VXResult err =
        doc->createImage(VXCoreStackCreateImageParams(1.0f, QStringLiteral("SXPresetProcessor")), &out);
    VXCoreImageOwner held(out);
    if (err) return err;
    if (!out || !out->vxImage()) return VX_LOG_EVENT(kVXErrNullObject);
    VXImageOwner pixels(out->copyVXImage());
    VXColorProfileRef working = doc->targetStackCtrlr() ? doc->targetStackCtrlr()->colorProfile() : nullptr;
    if (profile && working && !VXColorProfileEqual(profile, working) &&
        VXColorProfileGetColorSpaceType(profile) == VXImageGetColorSpaceType(pixels.get())) {
        VXImageOwner copy;
        if (VXResult e = VXImageCreateCopy(pixels.get(), copy.out())) return VX_LOG_EVENT(e);
        if (VXResult e = VXColorProfileConvertProfile2(working, profile, copy.get(), copy.get(),
                                                       VXImageGetBounds(copy.get()), 0, 0))
            return VX_LOG_EVENT(e);
        pixels = std::move(copy);
    }
    *outImage = pixels.release();
    return kVXNoErr;
}

VXResult render(VXNDApplyParams* params, VXImageRef* outImage) {
    // A photo named by its GUID renders with the edit settings saved for it
    // (before those the service found under its default key).
    if (!params->photoGuid.isEmpty()) {
        CFDataRef found = nullptr;
        if (VXResult err = SXStackDocBuilder::editSettingsForGuid(params->photoGuid, &found)) return err;
        CFRef<CFDataRef> held(found);
        if (found) {
            params->photoSettings.data = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(found)),
                                                    int(CFDataGetLength(found)));
            params->photoSettings.usage = 1;
        }
    }
    const bool withSettings = !params->photoSettings.isEmpty() || !params->preset.isEmpty();

    VXImageOwner rendered;
    if (params->doc) {
        if (VXDocGetLayerCount(params->doc) > 0 && VXLayerGetImage(VXDocGetLayerAtIndex(params->doc, 0))) {
            if (VXResult err = VXDocCreateFlattenedImage(params->doc, rendered.out())) return err;
            const VXRect b = VXDocGetBounds(params->doc);
            params->filteredRectAt100 = VXRect{0, 0, b.width, b.height};
        }
    } else {
        if (params->rawData && !params->sourceImage) {
            static std::atomic<bool> said{false};
            if (!said.exchange(true))
                VXLogWithParams(
                    1, "SXPresetProcessor", kVXErrNotSupported,
                    "SXPresetProcessor::createRenderedImage() raw data without an image cannot be "
                    "developed in this build");
            return kVXErrNotSupported;
        }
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
    if (withSettings) {
        // The photo through its edit stack: the pixels above as its base.
        VXColorProfileOwner profile;
        if (VXResult err = VXCoreStackDocBuilder::createSourceProfile(
                params->colorProfile ? params->colorProfile
                                     : (params->doc ? VXDocGetColorProfile(params->doc) : nullptr),
                profile.out()))
            return err;
        PCStackDocCtrlr* made = nullptr;
        if (VXResult err = buildStack(params, rendered.get(), profile.get(), &made)) return err;
        PCStackDocCtrlrOwner doc(made);
        VXImageOwner pixels;
        if (VXResult err = renderStack(doc.get(), profile.get(), pixels.out())) return err;
        rendered = std::move(pixels);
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
