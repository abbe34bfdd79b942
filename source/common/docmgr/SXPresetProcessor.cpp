#include "SXPresetProcessor.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "SXStackDocBuilder.h"
#include "VXCoreDocExporter.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXExploreLensCorrection.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/imageformats/VXMetaDataIO.h"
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

// The metadata naming the camera and lens whose correction the develop
// settings apply: the document's own, else its file's. None when the lens is
// not to be corrected; unreadable metadata name no lens (the render goes on).
VXMetaDataOwner lensMetaData(const VXNDApplyParams* params) {
    VXMetaDataOwner md;
    if (!params->lensCorrection) return md;
    if (VXMetaDataRef own = params->doc ? VXDocGetMetaData(params->doc) : nullptr) {
        md.reset(VXMetaDataRetain(own));
        return md;
    }
    if (!params->sourcePath.empty() && VXMetaDataReadFromFile(params->sourcePath, md.out()) != kVXNoErr)
        md.reset();
    // The file's own metadata first, as the edit module reads it; the
    // catalog's record names the lens of a file that does not.
    VXExploreLensCorrectionData lens;
    if ((md && !VXMetaDataGetLensCopy(md.get()).empty()) || params->lensData.isEmpty() ||
        VXExploreLensCorrectionDataRead(params->lensData, &lens) != kVXNoErr || lens.lensModel.isEmpty())
        return md;
    if (!md && VXMetaDataCreate(md.out()) != kVXNoErr) return VXMetaDataOwner();
    VXMetaDataSetCameraTexts(md.get(), lens.cameraMake.toStdString(), lens.cameraModel.toStdString(),
                             lens.lensModel.toStdString());
    VXMetaDataSetLensMake(md.get(), lens.lensMake.toStdString());
    if (lens.fNumber > 0) VXMetaDataSetAperture(md.get(), float(lens.fNumber));
    // Tenths of a millimetre, as the catalog's text gives them.
    if (lens.focalLength > 0)
        VXMetaDataSetFocalLength(md.get(), uint32_t(std::lround(lens.focalLength * 10)), 10);
    return md;
}

// The pixels through the photo's edit stack with its settings and the
// preset merged over them, back in `profile` (the source's): the one render
// of saved settings the export shares.
VXResult renderWithSettings(VXNDApplyParams* params, VXImageRef image, VXColorProfileRef profile,
                            VXImageRef* outImage) {
    *outImage = nullptr;
    VXDocOwner source;
    const VXMetaDataOwner lens = lensMetaData(params);
    if (VXResult err = VXCoreDocExporter::createDocFromImage(image, profile, lens.get(), source.out()))
        return err;
    CFRef<CFDataRef> settings, preset;
    if (!params->photoSettings.isEmpty()) settings = dataOf(params->photoSettings.data);
    if (!params->preset.isEmpty()) preset = dataOf(params->preset.data);
    VXHandle<VXCoreDocExportParams*, VXCoreRelease<VXCoreDocExportParams>> exportParams(
        new VXCoreDocExportParams());
    if (params->threads > 0) exportParams.get()->threads = params->threads;
    exportParams.get()->useGPU = params->useGPU;
    exportParams.get()->lensCorrection = params->lensCorrection;
    // The service is handed pixels as its caller means them to be shown.
    exportParams.get()->orientAsShown = false;
    // The pixels come without their file: the camera's picture the caller
    // read from it is what a matched tone follows.
    exportParams.get()->setMatchReference(params->matchReference, params->matchReferenceProfile);
    VXDocOwner rendered;
    if (VXResult err = VXCoreDocExporter::createDocWithSettings(
            source.get(), settings.get(), VXExploreKey(), exportParams.get(), false, params->progress,
            rendered.out(), preset.get(), params->preset.usage))
        return err; // logged where it arose
    VXImageRef composite = rendered ? VXDocGetCompositeOrFirstLayerImage(rendered.get()) : nullptr;
    if (!composite) return VX_LOG_EVENT(kVXErrNullObject);
    *outImage = VXImageRetain(composite);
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
        VXImageOwner pixels;
        if (VXResult err = renderWithSettings(params, rendered.get(), profile.get(), pixels.out()))
            return err;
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
