/*
 * Answers the preview service's questions about a photo from the catalog and folds metadata read
 * from an image back into the catalog item. Each call fetches the shared service object anew and
 * reads the item again, so nothing carries over between calls. On the way back, imageWins decides
 * whether image fields replace the catalog's or only fill its gaps, and the item is written once,
 * and only if something changed. A key without an item is no error: the outputs keep their cleared
 * values and the result is kVXNoErr.
 */
#include "sxpreviewsvcmetadatatools.h"

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreLensCorrection.h"

namespace {

// Fills the empty fields of the catalog's metadata from the image's.
void populateEmptyFields(SXPhotoMetadata& to, const SXPhotoMetadata& from) {
    // Size, lens names and colour profile are left out here and in mergeOver, because
    // updateMetadataFromImage treats them by rules of their own.
    if (!to.orientation) to.orientation = from.orientation;
    if (!to.cameraOrientation) to.cameraOrientation = from.cameraOrientation;
    if (to.make.isEmpty()) to.make = from.make;
    if (to.model.isEmpty()) to.model = from.model;
    if (to.keywords.isEmpty()) to.keywords = from.keywords;
    if (to.title.isEmpty()) to.title = from.title;
    if (to.caption.isEmpty()) to.caption = from.caption;
    if (!to.captureDate.isValid()) to.captureDate = from.captureDate;
    if (!to.changedDate.isValid()) to.changedDate = from.changedDate;
}

// The image's fields over the catalog's (where the image has them).
void mergeOver(SXPhotoMetadata& to, const SXPhotoMetadata& from) {
    // An empty image field never erases a catalog value; 0, an empty string and an invalid date
    // count as empty.
    if (from.orientation) to.orientation = from.orientation;
    if (from.cameraOrientation) to.cameraOrientation = from.cameraOrientation;
    if (!from.make.isEmpty()) to.make = from.make;
    if (!from.model.isEmpty()) to.model = from.model;
    if (!from.keywords.isEmpty()) to.keywords = from.keywords;
    if (!from.title.isEmpty()) to.title = from.title;
    if (!from.caption.isEmpty()) to.caption = from.caption;
    if (from.captureDate.isValid()) to.captureDate = from.captureDate;
    if (from.changedDate.isValid()) to.changedDate = from.changedDate;
}

} // namespace

// New catalog metadata has nothing to protect, so the image wins. Otherwise its change date must
// be strictly later than the catalog's, and equal dates keep the catalog. If the image's change
// date equals its capture date, it must also not lie in the future: catalog 10:00, image changed
// and captured 12:00, now 11:00 gives false, while a capture at 09:00 gives true.
bool SXPreviewSvcMetadataTools::imageWins(bool catalogMetadataNew, const QDateTime& catalogChanged,
                                          const QDateTime& imageChanged, const QDateTime& imageCaptured,
                                          const QDateTime& now) {
    if (catalogMetadataNew) return true;
    if (!(catalogChanged < imageChanged)) return false;
    if (imageChanged != imageCaptured) return true;
    return imageChanged <= now;
}

VXResult SXPreviewSvcMetadataTools::previewInfo(const QString& key, bool applyLensCorrection,
                                                SXPreviewInfo* info) {
    *info = SXPreviewInfo();
    // The local shared pointer keeps the service alive for the whole call, even if another thread
    // replaces it meanwhile.
    auto svc = SXPhotoServices::shared();
    if (!svc) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    SXCatalogItem item;
    bool found = false;
    if (VXResult err = svc->readItem(key, &item, &found)) return err;
    // The caller gets the cleared info with kVXNoErr, the same as for an item that has neither
    // metadata nor a blurhash.
    if (!found) return kVXNoErr;
    if (item.hasMetadata) {
        info->orientation = item.metadata.orientation;
        info->cameraOrientation = item.metadata.cameraOrientation;
        info->make = item.metadata.make;
        info->model = item.metadata.model;
        info->width = item.metadata.width;
        info->height = item.metadata.height;
        if (applyLensCorrection) {
            VXExploreMetadata lens;
            lens.make = item.metadata.make;
            lens.model = item.metadata.model;
            lens.lensMake = item.metadata.lensMake;
            lens.lensModel = item.metadata.lensModel;
            // The rest is already answered; the blurhash is not.
            if (VXResult err = VXExploreMetadataCreateLensCorrectionData(lens, &info->lensCorrection))
                return err;
        }
    }
    info->blurhash = item.blurhash;
    return kVXNoErr;
}

// The size stays 0 by 0 when there is no item, or when the item has no metadata yet.
VXResult SXPreviewSvcMetadataTools::pixelSize(const QString& key, int32_t* width, int32_t* height) {
    *width = *height = 0;
    auto svc = SXPhotoServices::shared();
    if (!svc) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    SXCatalogItem item;
    bool found = false;
    if (VXResult err = svc->readItem(key, &item, &found)) return err;
    if (found && item.hasMetadata) {
        *width = item.metadata.width;
        *height = item.metadata.height;
    }
    return kVXNoErr;
}

bool SXPreviewSvcMetadataTools::hasPhotoSettings(const QString& guid) {
    auto svc = SXPhotoServices::shared();
    if (!svc || !svc->hasSettingsService()) return false;
    bool has = false;
    uint32_t kinds = 0;
    // Only whether settings exist is asked here: settings whose kinds this
    // build cannot tell (1025) are settings all the same. A failure to read
    // them was logged where it arose and leaves the answer "none".
    svc->readSettingKinds(guid, &has, &kinds);
    return has;
}

// Reads the item, merges the image's values into that copy, reports an orientation that differs
// from the expected one, and writes the copy back if it differs from what was read. The
// orientation is reported before the write, so orientationChanged can be set even when update
// returns an error.
VXResult SXPreviewSvcMetadataTools::updateMetadataFromImage(const QString& key, int kind,
                                                            const SXPhotoMetadata& image,
                                                            const QString& iccProfileName, bool ownProfile,
                                                            const QString& blurhash, bool* orientationChanged,
                                                            int32_t* orientation, const QDateTime& now) {
    *orientationChanged = false;
    auto svc = SXPhotoServices::shared();
    if (!svc) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    SXCatalogItem item;
    bool found = false;
    if (VXResult err = svc->readItem(key, &item, &found)) return err;
    if (!found) return kVXNoErr;
    // This copy is the reference for the change test below and must be taken before the first edit
    // of item.
    const SXCatalogItem before = item;
    const bool metadataNew = !item.hasMetadata;
    if (metadataNew) {
        item.hasMetadata = true;
        item.metadata = SXPhotoMetadata();
    }
    // A reference into item, so the merges through cat are what update later writes.
    SXPhotoMetadata& cat = item.metadata;
    // Photos and their versions keep the name of a profile of their own.
    if (ownProfile && (item.type == kSXItemPhoto || item.type == kSXItemVersion) && !iccProfileName.isEmpty())
        item.colorProfileName = iccProfileName;
    if (!blurhash.isEmpty()) item.blurhash = blurhash;

    SXPhotoMetadata img = image;
    // Normalized before the merge, so that the catalog's keywords are later compared with the form
    // that would be stored.
    img.keywords = svc->normalizeKeywords(image.keywords);
    // Has to be asked before merging, as mergeOver may overwrite the catalog's change date that
    // the rule compares.
    const bool wins = imageWins(metadataNew, cat.changedDate, img.changedDate, img.captureDate, now);
    if (wins && kind != kKindPixels)
        mergeOver(cat, img);
    else
        populateEmptyFields(cat, img);
    // A known profile code replaces the catalog's even when the image lost the date rule.
    if (img.colorProfileEnum) cat.colorProfileEnum = img.colorProfileEnum;

    bool lensOrSizeChanged = false;
    // Lens names are taken from raw sources only and the pixel size from pixel sources only, both
    // regardless of the date rule.
    if (kind == kKindRaw) {
        if (!img.lensMake.isEmpty() && img.lensMake != cat.lensMake)
            cat.lensMake = img.lensMake, lensOrSizeChanged = true;
        if (!img.lensModel.isEmpty() && img.lensModel != cat.lensModel)
            cat.lensModel = img.lensModel, lensOrSizeChanged = true;
    } else if (kind == kKindPixels) {
        if (img.width != cat.width || img.height != cat.height) {
            cat.width = img.width;
            cat.height = img.height;
            lensOrSizeChanged = true;
        }
    }
    // With 0 passed in, the image's own orientation is expected. If the image says 6 and the
    // catalog keeps 1, the flag is set and the caller gets 1; if both say 6, both outputs stay as
    // they were.
    const int32_t expected = *orientation ? *orientation : img.orientation;
    if (expected != cat.orientation) {
        *orientationChanged = true;
        *orientation = cat.orientation;
    }
    // New metadata counts as a change even if the image supplied no values, so the item is then
    // written with its metadata present.
    const bool changed =
        metadataNew || item.blurhash != before.blurhash || item.colorProfileName != before.colorProfileName ||
        cat.orientation != before.metadata.orientation ||
        cat.cameraOrientation != before.metadata.cameraOrientation || cat.make != before.metadata.make ||
        cat.model != before.metadata.model || cat.keywords != before.metadata.keywords ||
        cat.title != before.metadata.title || cat.caption != before.metadata.caption ||
        cat.captureDate != before.metadata.captureDate || cat.changedDate != before.metadata.changedDate ||
        cat.colorProfileEnum != before.metadata.colorProfileEnum || lensOrSizeChanged;
    if (!changed) return kVXNoErr;
    // The cloud mask comes first, so a cloud item with a new size is written with 128. For other
    // items 16640 is 16384 + 256 and so includes the bit of kMaskMetadata: a size change and a new
    // title go out in one write.
    const uint32_t mask = item.cloudObject ? kMaskCloud : lensOrSizeChanged ? kMaskLensOrSize : kMaskMetadata;
    return svc->update(item, mask, QStringLiteral("SXPreviewSvcMetadataTools"));
}
