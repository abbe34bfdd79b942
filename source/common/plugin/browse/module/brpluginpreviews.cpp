// The browse module's side of a photo rendered anew in another module (an
// edit, a save): the rendering goes straight into the grid, the preview
// service's entry of the photo and both disk caches, once for every display
// profile the grids use, so nothing has to decode and render the photo
// again before the user sees the new pixels.
//
// GUI thread, synchronous. The small levels are written at once (the grid
// draws from them right away); the large level is only scheduled.

#include <QSet>
#include <QThread>

#include <algorithm>

#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brdetailviewcontroller.h"
#include "sxphotosettingslookup.h"
#include "sxutils.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/core/VXThreads.h"

namespace {

// The cache entries of a refreshed photo: preview size (the entry's type)
// and level. The thumbnail and the screen preview are written at once; the
// fit-size preview (or, for a photo smaller than that, the whole rendering)
// is scheduled.
constexpr int32_t kSizeThumbnail = 1;
constexpr int32_t kSizePreview = 2;
constexpr int32_t kSizeFull = 4;
constexpr int32_t kLevelThumbnail = 1;
constexpr int32_t kLevelPreview = 2;
constexpr int32_t kLevelLarge = 4;
constexpr int32_t kThumbnailWidth = 160;
constexpr int32_t kThumbnailHeight = 120;

int32_t planesOf(int32_t colorSpace) {
    switch (colorSpace) {
    case kVXColorSpaceGray:
        return 1;
    case kVXColorSpaceCMYK:
        return 4;
    default:
        return 3;
    }
}

// The image converted into the display profile. The destination has the
// image's size, depth and transparency; its colour model is the profile's
// (a grey photo shown on an RGB display needs RGB pixels).
VXResult convertForDisplay(VXImageRef image, VXColorProfileRef from, VXColorProfileRef to, VXImageRef* out) {
    *out = nullptr;
    const int32_t space = VXColorProfileGetColorSpaceType(to);
    const int32_t transparency = VXImageGetTransparency(image);
    const int32_t planes = space == VXImageGetColorSpaceType(image) ? VXImageGetNumPlanes(image)
                                                                    : planesOf(space) + transparency;
    VXImageOwner converted;
    if (VXResult err =
            VXImageCreateWithParams2(VXImageGetBounds(image), VXImageGetDepth(image), planes, space,
                                     transparency, VXImageGetDataSourceType(image), converted.out()))
        return err;
    const int32_t threads = std::max(1, QThread::idealThreadCount());
    if (VXResult err = VXColorProfileConvertProfile2(from, to, image, converted, VXImageGetBounds(image),
                                                     threads, kVXColorProfileIntentRelativeColorimetric))
        return err;
    *out = converted.release();
    return kVXNoErr;
}

// The profile the rendering is in: its own, else the standard one of its
// colour model.
VXResult sourceProfile(VXImageRef image, VXColorProfileRef given, VXColorProfileRef* out) {
    if (given) {
        *out = VXColorProfileRetain(given);
        return kVXNoErr;
    }
    const uint32_t code =
        VXImageGetColorSpaceType(image) == kVXColorSpaceGray ? kVXColorProfileGray22 : kVXColorProfileSRGB;
    return VXColorProfileCreateStandard(code, out);
}

// Writes (or schedules) one entry into every cache of the collection. A
// collection without caches is 1016.
VXResult writeLevel(VXImageCacheCollection* caches, const QString& pk, int32_t size, int32_t level,
                    VXImageRef image, const QString& userRef, const QString& profileName, bool scheduled) {
    if (caches->cacheCount() == 0) return kVXErrNotFound;
    for (int32_t i = 0; i < caches->cacheCount(); ++i) {
        VXImageCache* cache = caches->cacheAt(i);
        if (!cache) return kVXErrNotFound;
        const VXResult err =
            scheduled ? cache->scheduleWrite(pk, size, level, profileName, image, userRef, profileName)
                      : cache->write(pk, size, level, profileName, image, userRef, profileName);
        if (err) return err;
    }
    return kVXNoErr;
}

struct Refresh {
    VXImageRef image = nullptr;
    VXColorProfileRef source = nullptr;
    VXImageCacheCollection* caches = nullptr;
    VXPreviewSvcEntry* entry = nullptr;
    QString pk;
    QString settingsId;
    int32_t serial = 0;
    QSize magic;
    QSize fit;
};

// One display profile: convert once, then the three levels.
VXResult refreshForProfile(const Refresh& r, const QString& name) {
    VXColorProfileOwner display;
    if (VXResult err = VXColorProfileCreateDeviceNamed(name.toUtf8().constData(), display.out())) return err;
    VXImageOwner converted;
    if (VXResult err = convertForDisplay(r.image, r.source, display, converted.out())) return err;

    VXImageOwner thumbnail;
    if (VXResult err = VXImageFormatCreateThumbnailFromImage(converted, kThumbnailWidth, kThumbnailHeight,
                                                             thumbnail.out()))
        return err;
    if (VXResult err =
            writeLevel(r.caches, r.pk, kSizeThumbnail, kLevelThumbnail, thumbnail, r.settingsId, name, false))
        return err;

    VXImageOwner preview;
    if (VXResult err = VXImageFormatCreateThumbnailFromImage(converted, r.magic.width(), r.magic.height(),
                                                             preview.out()))
        return err;
    if (VXResult err =
            writeLevel(r.caches, r.pk, kSizePreview, kLevelPreview, preview, r.settingsId, name, false))
        return err;
    if (r.entry) {
        r.entry->setLowQualityThumbnail(thumbnail, r.settingsId, r.serial, name);
        r.entry->setHighQualityThumbnail(preview, r.settingsId, r.serial, name);
    }

    const VXRect bounds = VXImageGetBounds(r.image);
    if (bounds.width >= r.fit.width() || bounds.height >= r.fit.height()) {
        VXImageOwner large;
        if (VXResult err =
                VXImageFormatCreateThumbnailFromImage(converted, r.fit.width(), r.fit.height(), large.out()))
            return err;
        return writeLevel(r.caches, r.pk, kSizePreview, kLevelLarge, large, r.settingsId, name, true);
    }
    // Smaller than the fit size: kept as it is, never enlarged.
    return writeLevel(r.caches, r.pk, kSizeFull, kLevelLarge, converted, r.settingsId, name, true);
}

} // namespace

VXResult BRPlugin::updatePreviewsForEdit(const QString& photoId, VXImage* image, VXColorProfile* profile,
                                         const QString& text) {
    // The compare view, which would show the text with the rendering, is not
    // part of this module yet.
    (void)text;
    VXRefOwner<VXNDService> settingsService(VXNDService::sharedInstanceAddRef());
    VXRefOwner<VXExploreService> catalog(VXExploreService::sharedInstanceAddRef());
    VXRefOwner<VXPreviewSvc> previews(VXPreviewSvc::sharedInstanceAddRef());
    if (!catalog || !mController) return kVXNoErr;
    if (!image || photoId.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);

    VXRefOwner<VXNDSettingsWrapper> settings;
    if (settingsService)
        if (VXResult err = settingsService->getEditSettingsForPhotoCopy(photoId, settings.out(), false))
            return VX_LOG_EVENT(err);
    // A photo the catalog cannot read leaves every cache as it was.
    VXRefOwner<VXExplorePhoto> photo;
    if (VXResult err = catalog->readPhotoCopy(photoId, photo.out(), true)) return VX_LOG_EVENT(err);
    if (!photo) return kVXNoErr;
    const VXExploreKey key = photo->key();

    VXRefOwner<VXPreviewSvcEntry> entry;
    if (previews) {
        entry.reset(previews->checkCacheCopy(key));
        if (!entry) entry.reset(previews->makeCacheCopy(photo->path(), key));
    }
    if (entry) entry->clearThumbnails();

    VXRefOwner<VXImageCacheCollection> caches(mController->createCacheCollection(key, photo.get()));
    BRModelAdaptor* model = mController->browserModel();
    const int32_t serial = model ? model->makeSerial(photo->guid()) : 0;

    // Previews are filed under the photo's own rendering: the grid draws a
    // photo's thumbnail without a preset, whatever settings it carries.
    const QString settingsId;
    if (settings) {
        auto* preset = new VXNDPresetWrapper(settings->archive(), kVXNDUsagePhotoSettings);
        SXPhotoSettingsLookup::instance()->setFromPreset(key, preset);
        preset->Release();
    }

    BRGridController* grid = mController->gridController();
    if (grid)
        if (VXResult err = grid->updateThumbnail(key, serial)) return VX_LOG_EVENT(err);

    if (caches) {
        Refresh r;
        r.image = image;
        VXColorProfileOwner source;
        if (VXResult err = sourceProfile(image, profile, source.out())) return VX_LOG_EVENT(err);
        r.source = source;
        r.caches = caches.get();
        r.entry = entry.get();
        r.pk = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(key);
        r.settingsId = settingsId;
        r.serial = serial;
        SXUtils::getMagicAndFitSizes(&r.magic, &r.fit);
        QStringList names = grid ? QStringList(grid->displayProfiles().values()) : QStringList();
        names.sort();
        for (const QString& name : names) {
            // Caches already written for the profiles before stay written.
            if (VXResult err = refreshForProfile(r, name)) return VX_LOG_EVENT(err);
        }
    }
    // Every profile is written: the grid takes the entry's new preview, and
    // the photo no longer waits to be rendered again.
    if (entry) {
        mController->removePendingPath(photo->guid());
        mController->updatePreviewEntry(entry.get(), settingsId, 1);
    }
    // The detail view keeps the rendering for the photo it shows or holds,
    // and shows it again when it is the photo on screen.
    if (BRDetailViewController* detail = mController->detailViewController()) {
        const VXSize bounds{VXImageGetWidth(image), VXImageGetHeight(image)};
        if (VXResult err = detail->cacheExternalPreview(key, image, profile, true, serial, bounds))
            return VX_LOG_EVENT(err);
        if (detail->currentKey() == key) detail->requestReload();
    }
    return kVXNoErr;
}

VXResult BRPlugin::renderPreviewForPath(const QString& path, VXImage** output, int32_t longSide,
                                        const QString& text) {
    (void)text;
    if (!output || path.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    *output = nullptr;
    if (longSide <= 0) {
        QSize magic, fit;
        SXUtils::getMagicAndFitSizes(&magic, &fit);
        longSide = std::max(fit.width(), fit.height());
        if (longSide <= 0) longSide = 1024;
    }
    // The decoders never run on the GUI thread: the render runs on a
    // worker of its own while this call waits for it (on the caller when no
    // thread can be made).
    const VXQtPath file(path);
    VXColorProfile* profile = nullptr;
    VXPreviewSvcDecodeInfo info;
    VXResult err = kVXNoErr;
    VXThreads::runBeside("a preview render",
                         [&] {
                             err = VXPreviewSvc::decodeForKey(VXExploreKey(), file, longSide,
                                                              kVXThumbDecodeEmbedded, 0, output, &profile,
                                                              &info);
                         },
                         {});
    if (profile) VXColorProfileRelease(profile);
    if (err != kVXNoErr && *output) {
        VXImageRelease(*output);
        *output = nullptr;
    }
    return err;
}
