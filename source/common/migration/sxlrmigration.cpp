/*
 * Turns the Lightroom settings waiting in the migration cache into stored edit settings for a
 * photo or a version. Two hooks lead in, one from the photo builder and one from the preview
 * service, and both end in migratePhoto, which finds the cache entry, claims its key against other
 * threads and hands over to run. Where Lightroom sent a rendering, run first has matchTone fit
 * tone values to it, then builds a stack from metadata and match, archives it and stores the
 * archive under the photo's GUID. The cache entry is removed last, so a failure on the way leaves
 * it for a later attempt. The object carries the results of one migration, while the busy keys and
 * the failed previews are shared by the whole process under their own locks.
 */
#include "sxlrmigration.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "SXPhotoBuilder.h"
#include "SXStackDocBuilder.h"
#include "sxlrmigrationcachemgr.h"
#include "sxmigrationstackfactory.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/rawprocessing/ImageMatch.h"
#include "vx/rawprocessing/VXRawFileSupport.h"

namespace {

constexpr const char* kMigrationCategory = SXMigrationStackFactory::kLogCategory;

// Passes the error through unchanged, so it can wrap a return statement. The caller hands in its
// own __LINE__, which makes the log point at the place that failed. Success and cancellation are
// not logged.
VXResult migrationLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, line);
    return err;
}

// The keys being migrated now: a second migration of one key waits for the
// first to end.
QMutex sBusyLock;
// One condition serves every key, so a finished migration wakes all waiters and each checks again
// whether its own key is free.
QWaitCondition sBusyDone;
// Maps a key to the thread that is migrating it. The thread is kept so that a re-entrant call can
// be told from a rival one. Read and written only under sBusyLock.
QHash<QString, Qt::HANDLE> sBusy;

// Holds a key for the length of a scope. After construction the caller must ask nested() and
// waited(): a nested object owns nothing, and one that waited may find the work already done.
class BusyKey {
public:
    explicit BusyKey(const QString& key) : mKey(key) {
        QMutexLocker guard(&sBusyLock);
        // A load the migration itself set off on this thread (a listener of
        // the stored settings) must not wait for itself.
        if (sBusy.value(mKey) == QThread::currentThreadId()) {
            mNested = true;
            return;
        }
        // A loop, not a single test: the wake may have been for another key, or a third thread may
        // have claimed this one first.
        while (sBusy.contains(mKey)) {
            mWaited = true;
            sBusyDone.wait(&sBusyLock);
        }
        sBusy.insert(mKey, QThread::currentThreadId());
    }
    ~BusyKey() {
        // The key belongs to the outer object on this thread. Removing it here would let another
        // thread start on the same entry while the outer migration is still running.
        if (mNested) return;
        QMutexLocker guard(&sBusyLock);
        sBusy.remove(mKey);
        sBusyDone.wakeAll();
    }
    bool waited() const { return mWaited; }
    bool nested() const { return mNested; }

private:
    QString mKey;
    bool mWaited = false, mNested = false;
};

// Copies no pixels: the result points into the image, which must outlive it and stay unchanged. It
// carries no pixel format either, so callers have to bring both images to the same one beforehand.
ImageMatch::Pixels pixelsOf(const QImage& image) {
    ImageMatch::Pixels px;
    px.data = image.constBits();
    px.width = image.width();
    px.height = image.height();
    px.rowBytes = int32_t(image.bytesPerLine());
    return px;
}

// Our own rendering of the photo without settings, 8 bits (a document of the
// file's composite).
QImage photoImage(const VXQtPath& path, int32_t threads, VXProgress* progress, QSize* fullSize) {
    VXImageFormatOptionsRef options = nullptr;
    // Every failure in here gives a null image, and so does a cancel. The caller tells them apart
    // by asking the progress. The full size is written only once the document has yielded an
    // image.
    if (VXImageFormatOptionsCreate(&options)) return {};
    VXImageFormatOptionsSetCompositeOnly(options, true);
    VXImageFormatOptionsSetThreadCount(options, threads > 0 ? threads : 1);
    VXDocRef doc = nullptr;
    const VXResult err = SXPhotoBuilder::decodeFile(path, options, true, &doc);
    VXImageFormatOptionsRelease(options);
    if (err || !doc) return {};
    QImage out;
    // A cancel after decoding skips only the conversion. The document is still released below.
    if (!VXProgressIsCancelled(progress)) {
        VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc);
        if (image) {
            *fullSize = QSize(VXImageGetWidth(image), VXImageGetHeight(image));
            VXImageRef eight = nullptr;
            if (VXImageConvertToDepth(image, 8, &eight) == kVXNoErr && eight) {
                out = VXQtImageUtils::createQImageFromVXImage(eight).convertToFormat(QImage::Format_RGB32);
                VXImageRelease(eight);
            }
        }
    }
    VXDocRelease(doc);
    return out;
}

// The tone match's score and generations kept on the catalog photo (a
// version by its GUID, a photo by its path).
VXResult storeMatchData(const VXQtPath& path, const QString& photoGuid, double score, int32_t generations) {
    // An error from here ends the migration, because run returns it before any settings are
    // stored.
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || catalog->isShutDown()) return kVXErrCatalogUnavailable;
    VXExploreKey key;
    if (VXResult err =
            photoGuid.isEmpty() ? catalog->keyFromPath(path, &key) : catalog->keyForGuid(photoGuid, &key))
        return err;
    // A lookup can succeed and still give no usable key, so this is tested apart from the error.
    if (!key.isValid()) return kVXErrBadArgument;
    VXExploreBaseItemOwner item;
    if (VXResult err = catalog->readCopy(key, 0, item.out())) return err;
    auto* photo = dynamic_cast<VXExplorePhoto*>(item.get());
    if (!photo) return kVXErrBadArgument;
    {
        // The change is made on the copy read above, and the lock covers just that change. It is
        // gone again before the catalog is asked to write.
        VXExploreItemLocker lock(photo);
        photo->setLrMatchData(VXExplorePhoto::LrMatchData{score, generations});
    }
    return catalog->update(photo, kVXExploreWriteFileFacts, QString());
}

} // namespace

SXLrMigration::SXLrMigration() : SXLrMigration(nullptr) {}

// The cache may be null; migratePhoto then takes the shared one on its first call.
SXLrMigration::SXLrMigration(SXLrMigrationCacheMgr* cache) : mCache(cache) {
    if (VXConfig* config = VXConfig::sharedInstance()) SXMigrationStackFactory::readLogLevel(config);
}

// Limits the reference to 15% of the photo's width. For a photo 4000 wide the limit is 600: a
// reference of 2048 is scaled to 600, while one of 585 stays, since 585 + 15 does not exceed 600.
// An unknown width (zero or less), or one so small that the limit rounds down to zero, leaves the
// reference as it is.
QImage SXLrMigration::scaledReference(const QImage& reference, int32_t photoWidth) {
    if (reference.isNull() || photoWidth <= 0) return reference;
    const float limit = float(photoWidth) * 0.15f;
    if (float(reference.width() + 15) > limit && int32_t(limit) > 0)
        return reference.scaledToWidth(int32_t(limit), Qt::SmoothTransformation);
    return reference;
}

// Asks the shared cache only and starts nothing. Either the GUID or the path is enough, and
// without a cache nothing is pending.
bool SXLrMigration::isPending(const VXQtPath& path, const QString& guid) {
    SXLrMigrationCacheMgr* cache = SXLrMigrationCacheMgr::instance();
    if (!cache) return false;
    return (!guid.isEmpty() && cache->isCached(guid)) || (!path.isEmpty() && cache->isPathCached(path));
}

VXResult SXLrMigration::migratePhoto(const VXQtPath& path, int32_t threads, bool log, VXProgress* progress,
                                     const QString& photoGuid) {
    // Results of an earlier call are cleared first. The returns for "nothing to do" below answer
    // success, so callers recognise a real migration by preset data that is not empty.
    mPreset.clear();
    mMatchScore = 0;
    mGenerations = 0;
    mCancelled = false;
    if (!mCache) mCache = SXLrMigrationCacheMgr::instance();
    if (!mCache) return kVXNoErr;
    // A version's entry is keyed by its GUID, a photo's by its path.
    QString key;
    // The GUID is tried first, so a version with an entry of its own does not pick up the one of
    // the file it shares with others.
    if (!photoGuid.isEmpty() && mCache->isCached(photoGuid))
        key = photoGuid;
    else if (!path.isEmpty() && mCache->isPathCached(path))
        key = path.toString();
    if (key.isEmpty()) return kVXNoErr;
    // Layered documents keep their layers: nothing to migrate into.
    if (path.isPhotoshop()) return mCache->removeEntry(key, true);
    BusyKey busy(key);
    // The outer call on this thread is still at work and will store the settings itself.
    if (busy.nested()) return kVXNoErr;
    // The migration that ran meanwhile consumed the entry.
    if (busy.waited() && !mCache->isCached(key)) return kVXNoErr;
    // Called with the key held, so no other thread is running the same key. The object named busy
    // must live until run has returned.
    return run(key, path, threads, log, progress, photoGuid);
}

VXResult SXLrMigration::matchTone(const VXQtPath& path, const QImage& reference, const SXLrMetadata& metadata,
                                  int32_t threads, bool log, VXProgress* progress, VXRAWPARAMETERS* match,
                                  QSize* photoSize) {
    QImage photo = photoImage(path, threads, progress, photoSize);
    // Asked before the null test, because a cancelled decode also returns a null image and would
    // otherwise be logged as unreadable.
    if (VXProgressIsCancelled(progress)) return kVXErrCancelled;
    if (photo.isNull()) return migrationLogged(kVXErrUnreadable, __LINE__);
    // The reference shows the crop only: the photo is compared there too.
    const QVariantMap& crs = metadata.crs;
    // The crop edges are fractions of the photo's width and height. An edge that is absent falls
    // back to the photo's own border, and one outside 0 to 1 is clamped.
    if (SXMigrationStackFactory::text(crs, "isCropped") == QLatin1String("true")) {
        auto edge = [&crs](const char* key, double fallback) {
            const double v = SXMigrationStackFactory::readDouble(crs, key);
            return crs.contains(QString::fromLatin1(key)) ? std::clamp(v, 0.0, 1.0) : fallback;
        };
        // With CropLeft 0.25 and CropRight 0.75, a photo 1000 wide gives an area starting at 250
        // and 500 wide.
        const double l = edge("CropLeft", 0), t = edge("CropTop", 0), r = edge("CropRight", 1),
                     b = edge("CropBottom", 1);
        const QRect area(int(l * photo.width()), int(t * photo.height()), int((r - l) * photo.width()),
                         int((b - t) * photo.height()));
        // An area under 4 pixels either way, which includes the negative size from swapped edges,
        // is ignored and the whole photo is compared.
        if (area.width() >= 4 && area.height() >= 4) photo = photo.copy(area);
    }
    // Compared at the reference's size: quantiles need no more.
    if (photo.width() > reference.width() * 2)
        photo = photo.scaledToWidth(std::max(16, reference.width()), Qt::SmoothTransformation);
    // Brought to the format photoImage delivers. This image and the photo must both stay alive
    // until the matcher is finished, as it is given pointers into them.
    const QImage ref = reference.convertToFormat(QImage::Format_RGB32);
    // The matcher gets the develop curve as its operator, so the values it finds are ones the
    // develop settings can reproduce.
    ImageMatch matcher(&SXLrMigration::toneOperator);
    matcher.setThreadCount(threads);
    matcher.setCancelFlag(&mCancelled);
    if (!matcher.load(pixelsOf(photo), pixelsOf(ref), 0)) return migrationLogged(kVXErrUnreadable, __LINE__);
    // A temperature of zero counts as none, and the matcher is then given no white balance. It is
    // set ahead of setup.
    if (const int32_t kelvin = metadata.temperature())
        matcher.setKelvinTint(float(kelvin), float(metadata.tint()));
    // Started after decoding and loading, so the logged time covers setup, solving and comparing
    // only.
    QElapsedTimer timer;
    timer.start();
    if (!matcher.setup(true)) return migrationLogged(kVXErrUnreadable, __LINE__);
    if (VXProgressIsCancelled(progress)) return kVXErrCancelled;
    // The solver answers false both for a cancel and for a failure; mCancelled decides which one
    // is reported.
    if (!matcher.solve(match, log))
        return mCancelled ? kVXErrCancelled : migrationLogged(kVXErrUnreadable, __LINE__);
    // Kept in members because run stores them on the catalog photo after this method returns.
    mMatchScore = matcher.compare(log);
    mGenerations = matcher.generations();
    if (log) {
        const QByteArray name = path.filename().toUtf8();
        VXLogWithParams(kVXLogInfo, kMigrationCategory, 0,
                        "Lr match for %s score: %.02f generations: %d time: %ldms.", name.constData(),
                        mMatchScore, mGenerations, long(timer.elapsed()));
        const ImageMatch::ToneValues& v = matcher.solved();
        VXLogWithParams(kVXLogInfo, kMigrationCategory, 0,
                        "Lr match settings for %s\nEVComp: %f\nHighlights: %f\nMidtones: %f\nShadow: %f\n"
                        "Contrast: %f\nWhites: %f\nBlacks: %f",
                        name.constData(), double(v.exposure), double(v.highlights), double(v.midtones),
                        double(v.shadows), double(v.contrast), double(v.whites), double(v.blacks));
    }
    return kVXNoErr;
}

VXResult SXLrMigration::run(const QString& key, const VXQtPath& path, int32_t threads, bool log,
                            VXProgress* progress, const QString& photoGuid) {
    // The metadata is owned here from now on. No metadata means no work, which is a success with
    // empty preset data.
    std::unique_ptr<SXLrMetadata> metadata(mCache->metadataFor(key));
    if (!metadata) return kVXNoErr;
    const QByteArray pathText = path.toString().toUtf8();
    if (log)
        VXLogWithParams(kVXLogInfo, kMigrationCategory, 0, "photo guid %s", photoGuid.toUtf8().constData());

    // Lightroom's rendering, when it sent one.
    QImage reference;
    const VXQtPath rendered = mCache->renderedFilePath(key);
    // Without a rendering the tone match is skipped and the stack is built from the metadata
    // alone. A rendering that is named but cannot be loaded is an error instead, and the entry
    // stays in the cache.
    if (!rendered.isEmpty()) {
        if (!reference.load(rendered.toString()) || reference.isNull()) {
            VXLogWithParams(kVXLogError, kMigrationCategory, kVXErrUnreadable,
                            "Lr reference image not found for %s.\n", pathText.constData());
            return kVXErrUnreadable;
        }
        // Taken from the metadata, as the photo itself has not been decoded at this point. Only
        // the width steers the scaling; the height is for the log.
        const int32_t width = SXMigrationStackFactory::readInt(metadata->crs, "pixelWidth");
        const int32_t height = SXMigrationStackFactory::readInt(metadata->crs, "pixelHeight");
        if (log && height > 0)
            VXLogWithParams(kVXLogInfo, kMigrationCategory, 0,
                            "Lr reference image for %s is (%d  %.02f%%, %d).", pathText.constData(),
                            reference.width(), double(reference.width()) / height * 100.0,
                            reference.height());
        const QImage scaled = scaledReference(reference, width);
        if (log && scaled.size() != reference.size())
            VXLogWithParams(kVXLogInfo, kMigrationCategory, 0,
                            "Lr reference image for %s downsized to (%d, %d).", pathText.constData(),
                            scaled.width(), scaled.height());
        reference = scaled;
    }

    // A version's entry is matched against the file it derives from.
    VXQtPath photoPath = path;
    // Equality with the GUID shows that the entry was found as a version's. Only photoPath is
    // redirected to the source file; the catalog and log calls go on using path or the GUID.
    if (!photoGuid.isEmpty() && key == photoGuid) {
        VXExploreService* catalog = VXExploreService::sharedInstance();
        VXExploreKey versionKey;
        if (catalog && !catalog->isShutDown() && catalog->keyForGuid(photoGuid, &versionKey) == kVXNoErr &&
            versionKey.itemType() == kVXExploreItemVersion) {
            if (VXResult err = catalog->makePhotoPath(
                    versionKey, VXExploreService::kVXExplorePhotoPathOfSource, &photoPath))
                return migrationLogged(err, __LINE__);
        }
    }

    // A raw whose camera colour the raw layer knows keeps Lightroom's
    // Kelvin white balance. (Lightroom's upright rendering needs no turn
    // to meet our decode, which keeps the file's own orientation: tones
    // are matched on their spread, and the crop edges are the file's.)
    bool tier1 = false;
    // Stays empty for a photo that is not raw.
    QString cameraAltId;
    if (photoPath.isRawPhoto()) {
        tier1 = VXQtPathUtils::isRawTier1(photoPath);
        if (log)
            VXLogWithParams(kVXLogInfo, kMigrationCategory, 0,
                            tier1 ? "Lr file %s is tier 1." : "Lr file %s is not tier 1.",
                            path.filename().toUtf8().constData());
        // Declared before the builder, which is given its address: locals are destroyed in reverse
        // order, so the file outlives the builder.
        VXRawFileSupport file;
        VXRawProxyBuilder builder;
        if (file.parseFile(QFile::encodeName(photoPath.toString()).toStdString())) builder.setupSource(&file);
        cameraAltId = QString::fromStdString(builder.altId());
    }

    VXRAWPARAMETERS match;
    // createStack receives this structure even when no match was made, so it must hold defined
    // values.
    std::memset(&match, 0, sizeof match);
    QSize photoSize;
    bool matchedRaw = false;
    if (!reference.isNull()) {
        if (VXResult err =
                matchTone(photoPath, reference, *metadata, threads, log, progress, &match, &photoSize))
            return err;
        // True only when a match was made and the raw is tier 1. A tier 1 raw without a reference
        // image leaves it false.
        matchedRaw = tier1;
        // How well it matched stays with the photo.
        if (VXResult err = storeMatchData(path, photoGuid, mMatchScore, mGenerations))
            return migrationLogged(err, __LINE__);
    }
    // The last question about cancelling. From here on the stack is built and stored to the end,
    // so a cancel cannot fall between removing the old setting and writing the new one.
    if (VXProgressIsCancelled(progress)) return kVXErrCancelled;

    // The stack, built on its own controller and kept as its archive.
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    if (VXResult err = SXMigrationStackFactory::createStack(stack.get(), metadata.get(), &match, matchedRaw,
                                                            reference, photoSize, cameraAltId))
        return migrationLogged(err, __LINE__);
    CFDataRef data = nullptr;
    if (VXResult err = stack.get()->createArchive(nullptr, data)) {
        // The archive call may have left data behind even though it failed, so it is released on
        // this path too.
        if (data) CFRelease(data);
        return migrationLogged(err, __LINE__);
    }
    // This constructor copies the bytes, which is why the CFData can be released right after. The
    // preset is already set if storing fails below, so callers must look at the error before they
    // use it.
    mPreset = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    CFRelease(data);

    // Stored first; the entry goes only once the settings are safe.
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXNDService* settings = VXNDService::sharedInstance();
    if (!catalog || !settings || catalog->isShutDown())
        return migrationLogged(kVXErrCatalogUnavailable, __LINE__);
    QString guid = photoGuid;
    // A version always arrives with its GUID; for a photo known by path alone it is looked up in
    // the catalog, because settings are stored by GUID.
    if (guid.isEmpty()) {
        VXExploreKey photoKey;
        if (VXResult err = catalog->keyFromPath(path, &photoKey)) return migrationLogged(err, __LINE__);
        if (VXResult err = catalog->guidForKey(photoKey, &guid)) return migrationLogged(err, __LINE__);
    }
    if (guid.isEmpty()) return migrationLogged(kVXErrNotFound, __LINE__);
    const QString settingsKey = SXStackDocBuilder::editSettingsKey();
    const QString context = QString::fromLatin1(kSettingsContext);
    // Nothing stored is not a failure: the new settings replace whatever was.
    settings->removeSettingForPhoto(guid, settingsKey, context);
    if (VXResult err = settings->setSettingForPhoto(guid, mPreset, settingsKey, context))
        return migrationLogged(err, __LINE__);
    // A failure to remove the entry is reported as an error although the settings are stored by
    // then.
    return migrationLogged(mCache->removeEntry(key, true), __LINE__);
}

// ---- the photo builder's hook -------------------------------------------------------

namespace {

// The flag is optional and starts as false, so it stays false after an error and also when no
// entry was waiting.
VXResult migrateForBuilder(const VXQtPath& path, const QString& guid, int32_t threads, VXProgress* progress,
                           bool* outMigrated) {
    if (outMigrated) *outMigrated = false;
    SXLrMigration migration;
    bool log = false;
    if (VXConfig* config = VXConfig::sharedInstance())
        config->valueBool(QStringLiteral("browse"), QStringLiteral("log_lrMatch"), log);
    const VXResult err = migration.migratePhoto(path, threads, log, progress, guid);
    if (!err && outMigrated) *outMigrated = !migration.presetData().isEmpty();
    return err;
}

} // namespace

void SXLrMigration::install() {
    SXPhotoBuilder::setSettingsMigration(&migrateForBuilder);
    // prepareForPreview has two overloads, and the cast picks the one with the single parameter
    // that the hook takes.
    VXPreviewSvc::setJobPreparation(
        static_cast<void (*)(VXPreviewSvcParams*)>(&SXLrMigration::prepareForPreview));
}

namespace {

// Photos whose migration failed in a preview job of this run: their
// previews are not asked to convert again (each finished preview would
// otherwise start the next failing one). Opening the photo tries again.
QMutex sPreviewFailedLock;
// Entries are only added, never removed, so a failure counts until the process ends. Guarded by
// sPreviewFailedLock, since jobs add to it while new requests are checked against it.
QSet<QString> sPreviewFailed;

// The line break keeps GUID and path apart. A photo without a GUID gives a key that begins with
// the break.
QString previewFailureKey(const VXQtPath& path, const QString& guid) {
    return guid + QLatin1Char('\n') + path.toString();
}

} // namespace

// Runs as a step of the preview job, where the migration may take its time. The new preset is put
// into the parameters directly, so this preview already shows the migrated look.
VXResult SXLrMigration::applyToPreviewParams(VXPreviewSvcParams* params, bool log, VXProgress* progress) {
    if (!params) return migrationLogged(kVXErrBadArgument, __LINE__);
    SXLrMigration migration;
    const VXResult err =
        migration.migratePhoto(params->url(), params->threads(), log, progress, params->photoGUID());
    // A cancelled job is not remembered as failed, so the next preview of the photo may try again.
    if (err && err != kVXErrCancelled) {
        QMutexLocker guard(&sPreviewFailedLock);
        sPreviewFailed.insert(previewFailureKey(params->url(), params->photoGUID()));
    }
    if (err) return migrationLogged(err, __LINE__);
    // Empty preset data means nothing was migrated, for example because another thread got there
    // first; the parameters then keep the preset they had.
    if (!migration.presetData().isEmpty()) params->setPresetData(migration.presetData());
    params->setUseMatchRef(false);
    return kVXNoErr;
}

void SXLrMigration::prepareForPreview(VXPreviewSvcParams* params) {
    prepareForPreview(params, SXLrMigrationCacheMgr::instance());
}

// Only decides and marks; the migration itself waits for the added step. The cache is a parameter
// here, but the step later works with the shared one.
void SXLrMigration::prepareForPreview(VXPreviewSvcParams* params, SXLrMigrationCacheMgr* cache) {
    // The convert flag also guards against a second call on the same parameters, which would add
    // the step twice.
    if (!params || !cache || params->convertLrSettings()) return;
    const QString& guid = params->photoGUID();
    const VXQtPath& path = params->url();
    // The same test as isPending, made against the cache passed in.
    if (!(!guid.isEmpty() && cache->isCached(guid)) && !(!path.isEmpty() && cache->isPathCached(path)))
        return;
    {
        QMutexLocker guard(&sPreviewFailedLock);
        if (sPreviewFailed.contains(previewFailureKey(path, guid))) return;
    }
    params->setConvertLrSettings(true);
    // A preview kept from before the hand-over shows the look before it.
    params->setResetFSM(true);
    params->addComputeStep(kVXPreviewComputeBeforeSettings, false, &SXLrMigration::applyToPreviewParams);
}

// The tone curve the matcher fits, for one brightness value. Exposure is in stops and is applied
// to the input before the curve: with an exposure of 1 an input of 0.2 enters the curve as 0.4,
// with -1 as 0.1. Settings not assigned here keep their defaults.
double SXLrMigration::toneOperator(const ImageMatch::ToneValues& v, double y) {
    VXEffectsDevelopSettings s;
    s.contrast = v.contrast;
    s.highlights = v.highlights;
    s.midtones = v.midtones;
    s.shadows = v.shadows;
    s.whites = v.whites;
    s.blacks = v.blacks;
    return VXEffectsDevelopToneCurve(s, y * std::exp2(double(v.exposure)));
}
