/*
 * Turns a photo key into the facts and pixels a merge works on, and turns the merged document into
 * a catalogued file. readPhoto fills a BRStackMergePhoto from the catalog or, for a client key,
 * from the file itself, and loadImage takes that record and decodes it by one of three roads that
 * meet in a common tail: turn upright, make RGB, shrink. On the way out, uniqueResultPath names
 * the file, saveLayeredPhoto writes and catalogues it, and openInModule hands its key to another
 * module. BRStackMergeProgress carries stages and cancelling between the core library and the
 * modal progress. Results come back as VXResult codes, and a cancel is passed on without being
 * logged as an error.
 */
#include "brstackmergeio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>
#include <thread>

#include "SXDoc.h"
#include "SXPhotoBuilder.h"
#include "SXStackDocBuilder.h"
#include "VXCoreDocExporter.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/imageformats/VXMetaDataPhotoFields.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// EXIF orientations 5 to 8 include a quarter turn, so width and height trade places: a file stored
// as 6000 x 4000 with orientation 6 is 4000 x 6000 upright. Orientations 1 to 4 keep the sides.
bool sidesSwapped(int32_t orientation) {
    return orientation >= 5 && orientation <= 8;
}

} // namespace

namespace BRStackMergeIO {

// Falls back to a client key when there is no catalog, when it is shut down, or when the lookup
// fails or gives an invalid key. The origin matters later: readPhoto reads a client key from the
// file and any other key from the catalog.
VXExploreKey keyForPath(const QString& path) {
    VXExploreKey key;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (catalog && !catalog->isShutDown() && catalog->keyFromPath(VXQtPath(absolute), &key) == kVXNoErr &&
        key.isValid())
        return key;
    return VXExploreKey(absolute, VXExploreKey::kOriginClient);
}

// With a space in the text the second word is the number, so "ISO 200" gives 200; without one the
// whole text must be a number. Anything else, zero and negative values included, gives 0, which
// exposureKnown() takes as unknown.
float parseIso(const QString& text) {
    // "ISO 200" (the catalog's text), or the bare number.
    const QString t = text.trimmed();
    bool ok = false;
    const float v = (t.contains(QLatin1Char(' ')) ? t.section(QLatin1Char(' '), 1, 1) : t).toFloat(&ok);
    return ok && v > 0.0f ? v : 0.0f;
}

// Only the part before the first space is read: "1/250 s" gives 1 / 250 = 0.004 and "2.5 s" gives
// 2.5.
float parseShutter(const QString& text) {
    // "1/250 s" or "2 s" / "2.5 s".
    const QString first = text.trimmed().section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    if (first.contains(QLatin1Char('/'))) {
        const float num = first.section(QLatin1Char('/'), 0, 0).toFloat(&ok);
        // The next toFloat overwrites ok, so a bad numerator has to be caught here.
        if (!ok) return 0.0f;
        const float den = first.section(QLatin1Char('/'), 1, 1).toFloat(&ok);
        return ok && den > 0.0f && num > 0.0f ? num / den : 0.0f;
    }
    const float v = first.toFloat(&ok);
    return ok && v > 0.0f ? v : 0.0f;
}

float parseAperture(const QString& text) {
    // "f/5.6", or the bare number.
    QString t = text.trimmed();
    // The second trim lets "f/ 8" read as 8 too; the prefix may be in either case.
    if (t.startsWith(QLatin1String("f/"), Qt::CaseInsensitive)) t = t.mid(2).trimmed();
    bool ok = false;
    const float v = t.toFloat(&ok);
    return ok && v > 0.0f ? v : 0.0f;
}

// The record is reset first and filled step by step, so after an error it may be only partly
// filled. Use its facts as complete only on kVXNoErr.
VXResult readPhoto(const VXExploreKey& key, BRStackMergePhoto* photo) {
    *photo = BRStackMergePhoto();
    photo->key = key;
    if (key.origin() == VXExploreKey::kOriginClient) {
        photo->path = key.value();
        photo->name = QFileInfo(photo->path).fileName();
        // Path and name are set before this check, so they are available even when the file is
        // missing.
        if (!QFileInfo::exists(photo->path)) return kVXErrFileNotFound;
        if (VXQtPath(photo->path).isVideo()) return kVXErrNotFound;
        VXImageFormatImageInfo info;
        if (VXResult err = VXImageFormatGetImageInfo(photo->path.toUtf8().constData(), &info)) return err;
        // DNG counts as raw like a camera's own format. sameKindAs() compares this flag, so it
        // decides which photos count as the same kind.
        photo->raw = info.type == kVXImageFormatCameraRaw || info.type == kVXImageFormatDNG;
        // What the catalog would have read: the turn, the focus distance and
        // the exposure from the file's metadata (none when it has none or
        // its blocks do not read: the photo then merges without them).
        VXMetaDataOwner meta;
        if (VXMetaDataReadFromFile(QFile::encodeName(photo->path).toStdString(), meta.out()) == kVXNoErr &&
            meta) {
            const int32_t o = VXMetaDataGetOrientation(meta);
            // A value outside 1 to 8 becomes 1 (no turn), so the side swap below and the turn in
            // loadImage work with a valid orientation.
            photo->orientation = o >= 1 && o <= 8 ? o : 1;
            VXMetaDataPhotoFields f;
            // When the fields do not read, the record keeps its defaults: focus distance -1 and
            // exposure values 0, both meaning unknown.
            if (VXMetaDataGetPhotoFieldsCopy(meta, &f) == kVXNoErr) {
                photo->focusDistance = f.focusDistance;
                photo->iso = parseIso(QString::fromStdString(f.iso));
                photo->shutter = parseShutter(QString::fromStdString(f.shutterSpeed));
                photo->aperture = parseAperture(QString::fromStdString(f.aperture));
            }
        }
        // The header gives the stored sides, so this must come after the orientation is known.
        photo->width = sidesSwapped(photo->orientation) ? info.height : info.width;
        photo->height = sidesSwapped(photo->orientation) ? info.width : info.height;
        return kVXNoErr;
    }
    VXExploreService* catalog = VXExploreService::sharedInstance();
    // A catalog key has no file path to fall back on, so without a running catalog the read ends
    // here.
    if (!catalog || catalog->isShutDown()) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXExplorePhoto* item = nullptr;
    if (VXResult err = catalog->readPhotoCopy(key, &item)) return err;
    if (!item) return kVXErrNotFound;
    // m refers into item, so everything needed must be copied out before item->Release(). That is
    // why the video test is kept in a bool and acted on afterwards, with one Release serving both
    // outcomes.
    const VXExploreMetadata& m = item->metadata();
    photo->path = item->path().toString();
    photo->name = QFileInfo(photo->path).fileName();
    photo->guid = item->guid();
    photo->orientation = m.orientation >= 1 && m.orientation <= 8 ? m.orientation : 1;
    photo->width = sidesSwapped(photo->orientation) ? m.height : m.width;
    photo->height = sidesSwapped(photo->orientation) ? m.width : m.height;
    photo->raw = item->path().isRawPhoto();
    const bool video = item->type() == kVXExploreItemVideo;
    photo->focusDistance = m.focusDistanceMetres;
    photo->iso = parseIso(m.iso);
    photo->shutter = parseShutter(m.shutterSpeed);
    photo->aperture = parseAperture(m.apertureString);
    item->Release();
    if (video) return kVXErrNotFound;
    if (photo->width <= 0 || photo->height <= 0) {
        // Not read yet by the catalog: the file's header tells the size.
        VXImageFormatImageInfo info;
        // A header that does not read is no error here: the size stays as the catalog gave it,
        // possibly 0, and callers must expect that.
        if (VXImageFormatGetImageInfo(photo->path.toUtf8().constData(), &info) == kVXNoErr) {
            photo->width = sidesSwapped(photo->orientation) ? info.height : info.width;
            photo->height = sidesSwapped(photo->orientation) ? info.width : info.height;
        }
    }
    if (!QFileInfo::exists(photo->path)) return kVXErrFileNotFound;
    return kVXNoErr;
}

namespace {

// The photo as the preview service renders it (the file's pixels in its
// own orientation and colour profile; a raw photo developed by the raw
// stages), at full size or fitted into a square of `longSide`, then
// through the photo's saved edit settings when it has any
// (*outWithSettings).
VXResult renderThroughPreviewService(VXPreviewSvc* service, const BRStackMergePhoto& photo, int32_t longSide,
                                     const QByteArray& givenSettings, VXProgress* progress,
                                     VXImageRef* outImage, VXColorProfileRef* outProfile,
                                     bool* outWithSettings) {
    *outImage = nullptr;
    *outProfile = nullptr;
    *outWithSettings = false;
    // hardware_concurrency() may return 0 when the count is unknown; at least one thread is asked
    // for.
    const int32_t threads = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    SXPhotoBuilder builder;
    builder.setThreadCount(threads);
    VXPreviewSvcParams* made = nullptr;
    // The pattern for errors from here on: a cancel is returned quietly, as the user's choice,
    // while other failures are logged as well.
    if (VXResult err = builder.makeParams(photo.key, &made))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // The deleter calls Release, so the parameters are dropped on every return below.
    std::unique_ptr<VXPreviewSvcParams, void (*)(VXPreviewSvcParams*)> params(
        made, [](VXPreviewSvcParams* p) { p->Release(); });
    // The settings are the ones browse renders the photo's thumbnail with:
    // those the settings service keeps under the photo's identity.
    QString guid = photo.guid;
    // A photo outside the catalog has no identity to look up. Its guid stays empty, and it is then
    // rendered without saved settings unless some are given.
    if (guid.isEmpty() && photo.key.origin() != VXExploreKey::kOriginClient) {
        VXExploreService* catalog = VXExploreService::sharedInstance();
        if (catalog && !catalog->isShutDown()) catalog->guidForKey(photo.key, &guid);
    }
    CFRef<CFDataRef> settings;
    // Settings given by the caller win over the saved ones, which are then not even read. With
    // neither, settings stays null and the edit step below is skipped.
    if (!givenSettings.isEmpty()) {
        settings.reset(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(givenSettings.constData()),
                                    CFIndex(givenSettings.size())));
    } else if (!guid.isEmpty()) {
        CFDataRef found = nullptr;
        // Settings that cannot be read must not merge the photo without the
        // user's edits.
        if (VXResult err = SXStackDocBuilder::editSettingsForGuid(guid, &found))
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        settings.reset(found);
    }
    const bool withSettings = settings.get() != nullptr;
    VXLog("BRStackMergeIO::loadImage> %s (%s): %s\n", photo.name.toUtf8().constData(),
          guid.toUtf8().constData(), withSettings ? "with its edit settings" : "without edit settings");
    // Edit settings are laid out on the photo's own pixels (their crop and
    // lengths are at 100 %): such a photo is rendered whole, then reduced.
    const QSize box = withSettings || longSide <= 0 ? QSize() : QSize(longSide, longSide);
    params->setJobFlags(kVXPreviewJobRenderPhoto | kVXPreviewJobHighQuality);
    // The box is a default QSize when the photo has settings or longSide is 0 or less. So a
    // request for 2000 pixels on an edited photo still renders it whole here, and loadImage
    // shrinks it at the end.
    params->setHighQualityThumbnailSize(box);
    params->setUserRequestID(QStringLiteral("BRStackMerge"));
    params->setPriority(110);
    params->setThreads(threads);
    params->setUseMatchRef(false);
    VXImageOwner image;
    QByteArray icc;
    if (VXResult err = service->renderAndWait(params.get(), progress, 0, image.out(), &icc))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // Stays null when the service gives no ICC data, so the caller must cope with an image without
    // a profile.
    VXColorProfileOwner profile;
    if (!icc.isEmpty())
        VXColorProfileCreateWithICCData(reinterpret_cast<const uint8_t*>(icc.constData()), size_t(icc.size()),
                                        profile.out());
    if (withSettings) {
        // Inside this block `service` is the edit service and hides the preview service of the
        // same name. It comes with a reference of its own, which is released right after
        // applySync, before the result is looked at, so that no error path leaks it.
        VXNDService* service = VXNDService::sharedInstanceAddRef();
        if (!service) return VX_LOG_EVENT(kVXErrNullObject);
        VXNDApplyParams apply;
        apply.sourceImage = image.get();
        // Saved settings are named by the photo's guid; given ones travel as data in the
        // parameters, so nothing has to be stored for them.
        if (givenSettings.isEmpty()) {
            apply.photoGuid = guid;
        } else {
            apply.photoSettings.data = givenSettings;
            apply.photoSettings.usage = kVXNDUsagePhotoSettings;
        }
        apply.documentBounds = VXImageGetBounds(image.get());
        apply.colorProfile = profile.get();
        // 16-bit pixels stay at 16 bits through the edits; any other depth is rendered at 8.
        apply.depth = VXImageGetDepth(image.get()) == 16 ? 16 : 8;
        apply.threads = threads;
        apply.progress = progress;
        VXImageOwner rendered;
        const VXResult err = service->applySync(&apply, rendered.out());
        service->Release();
        if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        if (!rendered) return VX_LOG_EVENT(kVXErrNullObject);
        // Replaces the unedited pixels only after the edits succeeded; apply.sourceImage pointed
        // at them until then.
        image = std::move(rendered);
    }
    *outImage = image.release();
    *outProfile = profile.release();
    *outWithSettings = withSettings;
    return kVXNoErr;
}

} // namespace

// Both outputs are null until the last lines, so a failed call leaves the caller nothing to
// release. On success the caller owns one reference to the image and, if asked for, one to the
// profile.
VXResult loadImage(const BRStackMergePhoto& photo, int32_t longSide, VXImageRef* outImage,
                   VXColorProfileRef* outProfile, VXProgress* progress, const QByteArray& settings) {
    *outImage = nullptr;
    if (outProfile) *outProfile = nullptr;
    const int32_t threads = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    VXImageOwner decoded;
    VXColorProfileOwner profile;
    int32_t orientation = photo.orientation;
    VXPreviewSvc* service = VXPreviewSvc::sharedInstance();
    if (service && !service->isShutDown()) {
        bool withSettings = false;
        if (VXResult err = renderThroughPreviewService(service, photo, longSide, settings, progress,
                                                       decoded.out(), profile.out(), &withSettings))
            return err;
        // Settings that turned the photo already (its sides are the upright
        // ones) are not turned again.
        const bool swapped = orientation >= 5 && orientation <= 8;
        // For example, a photo stored as 6000 x 4000 with orientation 6 has the upright size 4000
        // x 6000. If the edited render is already 4000 x 6000, orientation becomes 1 and the turn
        // below does nothing. Comparing sizes works because photos with settings are rendered at
        // full size, whatever longSide asks.
        if (withSettings && swapped && VXImageGetWidth(decoded) == photo.width &&
            VXImageGetHeight(decoded) == photo.height && photo.width != photo.height)
            orientation = 1;
    } else if (photo.raw) {
        // No preview service in this process (tools, tests): a raw photo
        // developed whole by the raw reader (a reduced decode would halve
        // it), then reduced below; its turn is the metadata's.
        VXImageFormatOptionsOwner options;
        if (VXResult err = VXImageFormatOptionsCreate(options.out())) return VX_LOG_EVENT(err);
        VXImageFormatOptionsSetCompositeOnly(options, true);
        VXImageFormatOptionsSetThreadCount(options, threads);
        VXDocOwner doc;
        if (VXResult err = VXImageFormatCreateDocFromFile(QFile::encodeName(photo.path).constData(), options,
                                                          nullptr, doc.out()))
            return err;
        // The document keeps its own reference to the profile, so one more is taken here for the
        // profile to outlive doc.
        if (VXColorProfileRef own = VXDocGetColorProfile(doc)) {
            VXColorProfileRetain(own);
            profile.reset(own);
        }
        if (!settings.isEmpty()) {
            // Through the edit stack with the settings given; the pixels stay
            // in the file's profile.
            CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(settings.constData()),
                                               CFIndex(settings.size())));
            VXHandle<VXCoreDocExportParams*, VXCoreRelease<VXCoreDocExportParams>> exportParams(
                new VXCoreDocExportParams());
            exportParams.get()->threads = threads;
            // The pixels must stay in the file's own orientation, because the common tail below
            // turns them; turning them here as well would turn them twice.
            exportParams.get()->lensCorrection = false;
            exportParams.get()->orientAsShown = false;
            VXDocOwner rendered;
            if (VXResult err = VXCoreDocExporter::createDocWithSettings(
                    doc, data.get(), VXExploreKey(), exportParams.get(), false, progress, rendered.out()))
                return err;
            // The composite belongs to `rendered`, which is gone at the end of this block, so
            // decoded retains it.
            VXImageRef composite = rendered ? VXDocGetCompositeOrFirstLayerImage(rendered.get()) : nullptr;
            if (!composite) return VX_LOG_EVENT(kVXErrNullObject);
            decoded.reset(VXImageRetain(composite));
        } else if (VXResult err = VXDocCreateFlattenedImage(doc, decoded.out())) {
            return VX_LOG_EVENT(err);
        }
    } else {
        // No preview service in this process (tools, tests): the file as it
        // is.
        VXImageFormatThumbInfo info;
        // Given settings play no part on this road; they apply to raw photos here. A negative
        // longSide is treated as 0, full size.
        if (VXResult err = VXImageFormatDecodeForThumbnail(photo.path.toUtf8().constData(),
                                                           std::max(0, longSide), kVXThumbDecodeAccurate,
                                                           threads, decoded.out(), profile.out(), &info))
            return err;
        // The orientation found while decoding takes the place of the record's; when the decoder
        // reports none, the record's stays.
        if (info.orientation >= 1) orientation = info.orientation;
    }
    // A road can report success and still leave no image; that is taken as a corrupt file rather
    // than passed on as null.
    if (!decoded) return VX_LOG_EVENT(kVXErrFormatCorrupt);
    VXImageOwner upright;
    if (VXResult err = VXImageFormatOrientImage(decoded, orientation, upright.out())) return err;
    VXImageOwner rgb;
    {
        // The merges work on RGB without transparency.
        const int32_t planes = VXImageGetNumPlanes(upright) - VXImageGetTransparency(upright);
        // An image that is already plain RGB is moved, not copied. RGB with alpha has 4 - 1 = 3
        // colour planes but fails the transparency test, and grey has 1 plane, so both go through
        // the copy below.
        if (planes == 3 && VXImageGetTransparency(upright) == 0 &&
            VXImageGetColorSpaceType(upright) == kVXColorSpaceRGB) {
            rgb = std::move(upright);
        } else {
            // The bounds need not start at 0, 0; the copy always does. It keeps the bit depth, and
            // the blit fills the three RGB planes.
            const VXRect b = VXImageGetBounds(upright);
            if (VXResult err =
                    VXImageCreateWithParams2(VXRect{0, 0, b.width, b.height}, VXImageGetDepth(upright), 3,
                                             kVXColorSpaceRGB, 0, kVXImageInterleaved, rgb.out()))
                return err;
            if (VXResult err = VXImageBlit(upright, b, rgb, VXRect{0, 0, b.width, b.height}, kVXBlitCopy))
                return err;
        }
    }
    const int32_t w = VXImageGetWidth(rgb), h = VXImageGetHeight(rgb);
    // Shrinks only, never enlarges. For 6000 x 4000 and longSide 2048, s is 0.3413 and the result
    // 2048 x 1365. The lower limit of 1 matters for extreme strips: 10000 x 2 at 1000 would give a
    // height of int(0.7) = 0.
    if (longSide > 0 && std::max(w, h) > longSide) {
        const double s = double(longSide) / double(std::max(w, h));
        VXImageOwner scaled;
        if (VXResult err = VXImageCreateScaledImage2(rgb, std::max(1, int32_t(w * s + 0.5)),
                                                     std::max(1, int32_t(h * s + 0.5)), scaled.out()))
            return err;
        rgb = std::move(scaled);
    }
    *outImage = rgb.release();
    if (outProfile) *outProfile = profile.release();
    return kVXNoErr;
}

// Joins base and suffix before looking for a free name, so a number goes after the suffix:
// "A-Stack.vxphoto", then "A-Stack 2.vxphoto".
QString uniqueResultPath(const QString& folder, const QString& base, const QString& suffix) {
    const QString name =
        VXQtPathUtils::uniqueBaseName(folder, base + suffix, {QStringLiteral("vxphoto")}, {}, 2);
    return QDir(folder).filePath(name + QStringLiteral(".vxphoto"));
}

bool folderWritable(const QString& folder) {
    QFileInfo info(folder);
    if (!info.isDir()) return false;
    // The permission bits can say yes on a read-only mount: try it.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".scalora-tmp-XXXXXX")));
    return probe.open();
}

// Needs a document and a path; outKey may be null and is left untouched on failure.
VXResult saveLayeredPhoto(const QString& path, VXDocRef doc, VXExploreKey* outKey) {
    if (!doc || path.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    VXImageFormatOptionsRef options = nullptr;
    if (VXResult err = VXImageFormatOptionsCreate(&options)) return err;
    const VXResult saved =
        VXImageFormatSaveDoc(path.toUtf8().constData(), kVXImageFormatVXPhoto, options, doc, nullptr);
    // Released before the result is checked, so a failed save does not leak the options.
    VXImageFormatOptionsRelease(options);
    if (saved) return saved;
    if (VXResult err = SXDoc::updateCatalog(VXQtPath(path), doc)) {
        // The file is written; only the catalog does not know it yet (its
        // folder watcher will find it).
        VX_LOG_EVENT(err);
    }
    // Must follow updateCatalog, so that the lookup can find the new file. If cataloguing failed,
    // keyForPath can still answer with a client key, and the call counts as a success because the
    // photo is on disk.
    if (outKey) *outKey = keyForPath(path);
    return kVXNoErr;
}

// An empty id is a normal request to open nothing and succeeds without touching the key.
VXResult openInModule(const QString& pluginId, const VXExploreKey& key) {
    if (pluginId.isEmpty()) return kVXNoErr;
    SXPluginMgr* modules = SXPluginMgr::instance();
    if (!modules) return VX_LOG_EVENT(kVXErrNullObject);
    VXPhotoLocation* location = nullptr;
    if (VXResult err = VXPhotoLocationFactory::initialize(key, &location)) return VX_LOG_EVENT(err);
    SXPluginSwitchInfo request(pluginId);
    request.addPhotoLocation(location, false, false);
    // The merged photo is the run's photo: Done or Cancel brings browse back
    // on its folder with it selected, wherever browse was left.
    const VXQtPath path = location->path();
    location->Release();
    // The transaction has to be open before the switch. If the switch fails it is ended again
    // below, so browse is not left inside a transaction no module will finish.
    modules->beginTransactionFromBrowse(path);
    if (modules->switchToPlugin(request)) return kVXNoErr;
    modules->endTransaction();
    return VX_LOG_EVENT(kVXErrModule);
}

} // namespace BRStackMergeIO

// mgr may be null: the progress then shows nothing and never cancels. The callbacks keep the bare
// mgr and context pointers, so both must outlive their last use through this progress.
BRStackMergeProgress::BRStackMergeProgress(TessolProgressMgr* mgr, const char* context) {
    VXProgressCreate(&mProgress);
    // Cancelling is polled: the core library calls this, and a cancelled modal progress answers
    // with kVXErrCancelled, which then travels back as the merge's result.
    VXProgressSetCB(mProgress,
                    [mgr](VXProgress*) -> VXResult { return mgr && mgr->cancelled() ? kVXErrCancelled : 0; });
    VXProgressStageCallbacks cb;
    // The stage text arrives untranslated and is looked up in `context`, so the texts must be
    // registered for translation under that same context to show translated.
    cb.begin = [mgr, context](const char* text, int64_t steps) {
        if (mgr) mgr->beginStage(0, QCoreApplication::translate(context, text), int(steps));
    };
    cb.update = [mgr](int64_t step) {
        if (mgr) mgr->updateStage(int(step));
    };
    VXProgressSetStageCB(mProgress, cb);
}

// Drops the reference made in the constructor. progress() hands out the bare pointer, so this
// object must live until the merge using it has returned.
BRStackMergeProgress::~BRStackMergeProgress() {
    VXProgressRelease(mProgress);
}
