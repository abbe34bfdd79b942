/*
 * Publishes the items of one request in turn on a worker thread and collects a message for each
 * one that fails. run() makes the service connection and a temporary folder, then hands the keys
 * to publishItem(). That checks a video or renders a photo to a JPEG through renderForUpload(),
 * uploads the file and records the upload in the catalog. Item failures go into mErrors under its
 * mutex while run() itself still answers kVXNoErr, and finished() adds a general error only when
 * run() gave up before the items. setParams() has to come before run().
 */
#include "brpublishjob.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <string>

#include "SXShareJob.h"
#include "VXCoreDocExporter.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXRemotePublish.h"
#include "vx/framework/VXRemoteServiceMgr.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {

constexpr const char* kJobLog = "BRPublish";

// Hands the code back so that a caller can log and return in one statement. A cancel is passed on
// without a log line because it is not an error.
VXResult logged(VXResult code, const char* what, const QString& name) {
    if (code != kVXErrCancelled)
        VXLogWithParams(kVXLogError, kJobLog, code, "%s: %s", what, qUtf8Printable(name));
    return code;
}

// The rectangle of a w by h image fitted proportionally into limit by limit.
VXRect fitInto(int32_t w, int32_t h, int32_t limit) {
    // The smaller of the two ratios keeps both sides within the limit. For 6000 by 4000 and a
    // limit of 2000 the ratios are 0.333 and 0.5, so the result is 2000 by 1333.
    const double scale = std::min(double(limit) / w, double(limit) / h);
    // A very narrow image could round to a side of zero: 10000 by 2 fitted into 2000 gives a
    // height of 0.4, which becomes 1 here.
    return VXRect{0, 0, std::max(1, int32_t(std::lround(w * scale))),
                  std::max(1, int32_t(std::lround(h * scale)))};
}

} // namespace

BRPublishJob::BRPublishJob() : VXBackgroundTask(QObject::tr("Publish to SmugMug")) {}

void BRPublishJob::setParams(BRPublishParams* params) {
    // The new reference is taken before the old one is dropped, so setting the same object again
    // does not destroy it.
    if (params) params->AddRef();
    mParams.reset(params);
}

int32_t BRPublishJob::cancel() {
    VXBackgroundTask::cancel();
    // The flag is only looked at between items, so an upload under way runs to its end. The
    // exchange answers 0 for the first call and 1 for later ones.
    return mCancel.exchange(1);
}

int32_t BRPublishJob::itemCount() const {
    return mParams ? int32_t(mParams->keys.size()) : 0;
}

QList<VXBackgroundTaskProgressError> BRPublishJob::progressErrors() const {
    // The list is copied while the lock is held, because run() may be appending to it on the
    // worker thread.
    QMutexLocker lock(&mErrorsMutex);
    return mErrors;
}

QString BRPublishJob::messageFor(VXResult code, const QString& name, const VXExploreKey& key) {
    if (code == kVXErrRemoteUnreachable) return QObject::tr("SmugMug is no longer reachable.");
    if (code == kVXErrRemoteTooLarge) return QObject::tr("Video %1 is too long.").arg(name);
    // This text depends on where the photo comes from as well as on the code; for other origins
    // the same code falls through to the general message below, as a failed rendering does.
    if (code == kVXErrRemoteUnavailable && key.origin() == VXExploreKey::kOriginNimbrel)
        return QObject::tr("Photo is not currently available from %1.").arg(VXNimbrel::displayName());
    return QObject::tr("Error uploading photo %1").arg(name);
}

VXResult BRPublishJob::run() {
    if (!mParams) return kVXErrBadArgument;
    VXRemoteService* service =
        VXRemoteServiceMgr::sharedInstance()->remoteServiceWithType(VXRemoteServiceMgr::kServiceSmugMug);
    // With no service or no publish object the job ends here, before a folder is made that would
    // need removing.
    VXRefOwner<VXRemotePublish> publish(service ? service->createPublish() : nullptr);
    if (!publish) return kVXErrRemoteNotConfigured;
    publish->setAuth(mParams->authorization());
    std::string folder;
    const std::string base = (mWorkFolder.isEmpty() ? QDir::tempPath() : mWorkFolder).toStdString();
    if (!VXFileMgr::createTempFolder(base, &folder)) {
        VXLogWithParams(kVXLogError, kJobLog, kVXErrFileWrite, "no folder for the renderings in %s",
                        base.c_str());
        return kVXErrFileWrite;
    }
    const QString work = QString::fromStdString(folder);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    const QList<VXExploreKey> keys = mParams->keys;
    for (int i = 0; i < keys.size(); ++i) {
        if (mCancel.load() || isCancelled()) break;
        // renderForUpload() writes into mWorkFolder, so it has to point at the temporary folder
        // before an item is published.
        mWorkFolder = work;
        const VXResult result = publishItem(keys[i], publish);
        if (result) {
            QString name;
            VXExploreBaseItem* raw = nullptr;
            // The item is read again only for its name. If it cannot be read the name stays empty
            // and the message goes out without it.
            if (catalog && !catalog->readCopy(keys[i], 0, &raw) && raw) name = raw->name();
            VXExploreBaseItemOwner item(raw);
            QMutexLocker lock(&mErrorsMutex);
            mErrors.append({messageFor(result, name, keys[i]), result, kErrorLevel});
        }
        // Failed items count as steps too, so the progress still reaches the full number: the
        // third of ten keys reports 3 of 10 whether it was uploaded or not.
        reportSteps(int32_t(i + 1), int32_t(keys.size()));
        // Out of reach: the items after this one would fail the same way.
        if (result == kVXErrRemoteUnreachable) break;
    }
    // Reached after a cancel and an unreachable service as well, since both leave the loop by
    // break. A return inside the loop would leave the folder behind.
    QDir(work).removeRecursively();
    VXFileMgr::releaseTemp(folder);
    // Single failures are already in mErrors, so the run as a whole counts as done.
    return kVXNoErr;
}

void BRPublishJob::finished(VXResult result) {
    if (result && result != kVXErrCancelled) {
        QMutexLocker lock(&mErrorsMutex);
        // Covers the early exits of run(), such as missing parameters or no temporary folder,
        // where no item has left an error for the user to see.
        if (mErrors.isEmpty())
            mErrors.append({QObject::tr("Error uploading photo %1").arg(QString()), result, 3});
    }
}

VXResult BRPublishJob::publishItem(const VXExploreKey& key, VXRemotePublish* publish) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXExploreBaseItem* raw = nullptr;
    if (const VXResult read = catalog->readCopy(key, 0, &raw))
        return logged(read, "the item to publish could not be read", key.show());
    VXExploreBaseItemOwner item(raw);
    if (!item) return kVXNoErr; // gone from the catalog since it was chosen
    const QString filePath = item->path().toString();
    QString uploadPath;
    QString uploadName;
    bool rendered = false;
    if (item->type() == kVXExploreItemVideo) {
        // An empty or unreadable video fails here, before anything is sent.
        QByteArray head;
        // Only the first 64 KiB are read, and the bytes are not used further; the upload below
        // opens the file by its path.
        if (const VXResult read = readFileBytes(item, &head, kVideoCheckBytes))
            return logged(read, "the video cannot be read", filePath);
        uploadPath = filePath;
        uploadName = QFileInfo(filePath).fileName();
    } else if (item->type() == kVXExploreItemPhoto || item->type() == kVXExploreItemVersion) {
        // Only the last suffix is replaced, so "trip.01.tif" is uploaded as "trip.01.jpg".
        uploadName = QFileInfo(filePath).completeBaseName() + QStringLiteral(".jpg");
        // Every photo uses the same file name on disk. That works because items are published one
        // after another and the file is removed before the next rendering.
        uploadPath = QDir(mWorkFolder).filePath(QStringLiteral("upload.jpg"));
        if (const VXResult made = renderForUpload(item, uploadPath)) {
            // A failed rendering may have left part of a file behind.
            QFile::remove(uploadPath);
            return logged(made, "the photo could not be rendered for the upload", filePath);
        }
        // Marks the upload file as the job's own. For a video uploadPath is the user's original,
        // which must not be removed after the upload.
        rendered = true;
    } else {
        return kVXNoErr; // folders and albums are not uploaded
    }
    VXRemoteUploadMetadata metadata;
    if (mParams->useMetadata) {
        // If the item has no metadata to copy, the upload still gets the structure, with its
        // fields left as they were constructed.
        VXExploreMetadataCopyOwner copy(item->metadataCopy());
        if (copy) {
            metadata.title = copy->properties().title;
            metadata.caption = copy->properties().description;
            metadata.keywords = copy->properties().keywords;
        }
    }
    VXRemoteUploadResult answer;
    const VXResult uploaded = publish->uploadFile(
        uploadPath, uploadName, mParams->useMetadata ? &metadata : nullptr, mParams->album(), &answer);
    // Removed before the result is looked at, so the rendering goes away after a failed upload
    // too.
    if (rendered) QFile::remove(uploadPath);
    if (uploaded) return logged(uploaded, "the upload failed", filePath);
    VXLogWithParams(kVXLogInfo, kJobLog, kVXNoErr, "published %s as %s",
                    qUtf8Printable(QFileInfo(filePath).fileName()), qUtf8Printable(answer.imageUri));
    // Only an upload the service took is recorded in the catalog.
    VXExplorePublishData record;
    record.remoteId = answer.imageUri;
    record.service = kPublishedService;
    record.webAddress = answer.webUrl;
    record.date = QDateTime::currentDateTimeUtc();
    VXResult written = kVXNoErr;
    {
        // The lock spans both the change to the item and its write to the catalog, and the inner
        // block lets it go before a failure is logged. The upload is not undone if the write
        // fails.
        VXExploreItemLocker locker(item.get());
        written = item->addPublishData(record);
        if (!written) written = catalog->update(item.get(), kVXExploreWritePublish, QString());
    }
    if (written) return logged(written, "the published item could not be recorded in the catalog", filePath);
    return kVXNoErr;
}

VXResult BRPublishJob::renderForUpload(VXExploreBaseItem* photo, const QString& path) {
    // The limit is negative when no size was chosen, 0 for full size, which skips the fitting
    // below, and otherwise the longest side in pixels.
    const int32_t limit = BRPublishParams::longSideLimit(mParams ? mParams->photoSize : 0);
    if (limit < 0) return logged(kVXErrBadArgument, "no photo size was chosen", photo->path().toString());
    VXRefOwner<VXPhotoLocation> location(VXPhotoLocation::createWithKey(photo->key(), photo->path()));
    VXCoreDocExportParams* params = new VXCoreDocExportParams();
    params->fileType = 2;
    params->threads = std::max(1, VXProcessGetNumProcessors());
    VXImageOwner image;
    VXColorProfileOwner profile;
    VXResult err = renderFlattened(location, params, nullptr, image.out(), profile.out());
    VXMetaDataRef metadata = params->metaData;
    // From here on each return goes through this helper, which releases the export parameters. The
    // metadata read from them is used until the JPEG is written, so they must not be released
    // sooner.
    auto done = [&](VXResult code) {
        params->Release();
        return code;
    };
    if (err) return done(err);
    if (!image) return done(kVXErrNoMemory);
    // Fitted first: every later step works on the smaller image.
    const VXRect bounds = VXImageGetBounds(image.get());
    // Starts as a second reference to the rendered image, so the pixels stay alive after
    // image.reset() when no fitting is needed.
    VXImageOwner fitted(VXImageRetain(image.get()));
    // Images are only ever made smaller: 1500 by 1000 with a limit of 2000 keeps its size.
    if (limit > 0 && (bounds.width > limit || bounds.height > limit)) {
        const VXRect target = fitInto(bounds.width, bounds.height, limit);
        VXImageOwner made;
        if ((err = VXImageCreateWithParams2(
                 target, VXImageGetDepth(image.get()), VXImageGetNumPlanes(image.get()),
                 VXImageGetColorSpaceType(image.get()), VXImageGetTransparency(image.get()),
                 kVXImageInterleaved, made.out())))
            return done(err);
        if ((err = VXImageBlit(image.get(), bounds, made.get(), target, kVXBlitSmooth))) return done(err);
        fitted = std::move(made);
    }
    // After a fitting this gives up the full-size rendering before the conversions below take more
    // memory.
    image.reset();
    VXImageOwner eight;
    // An image that already has 8 bits is moved along without a copy; a deeper one is converted
    // into a new image.
    if (VXImageGetDepth(fitted.get()) == 8) {
        eight = std::move(fitted);
    } else if ((err = VXImageConvertToDepthWithTransparency(fitted.get(), 8, eight.out()))) {
        return done(err);
    }
    VXColorProfileOwner srgb;
    if ((err = VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()))) return done(err);
    // A photo without a profile of its own is taken as sRGB already.
    if (profile && !VXColorProfileEqual(profile.get(), srgb.get())) {
        // Source and destination are the same image, so the colours are converted in place.
        if ((err = VXColorProfileConvertProfile2(profile.get(), srgb.get(), eight.get(), eight.get(),
                                                 VXImageGetBounds(eight.get()), params->threads, 0)))
            return done(err);
    }
    // The photo's metadata only when the user asked for it, noting the
    // colour space the pixels are in now.
    if (mParams->useMetadata && metadata) VXMetaDataSetColorSpace(metadata, kVXColorProfileSRGB);
    // The pixels are sRGB by now, so the file gets that profile and not the photo's own.
    err = SXShareImage::writeJpeg(eight.get(), srgb.get(), mParams->useMetadata ? metadata : nullptr, path,
                                  kJpegQuality);
    return done(err);
}

VXResult BRPublishJob::renderFlattened(VXPhotoLocation* location, VXCoreDocExportParams* params,
                                       VXProgress* progress, VXImageRef* image, VXColorProfileRef* profile) {
    // Logged by the item that asked for it.
    return SXShareImage::renderImage(location, params, progress, image, profile);
}

VXResult BRPublishJob::readFileBytes(VXExploreBaseItem* item, QByteArray* bytes, qint64 maxBytes) {
    if (!bytes) return kVXErrBadArgument;
    // Cleared before the other checks, so a caller does not find old bytes after a failure.
    bytes->clear();
    if (!item || maxBytes <= 0) return kVXErrBadArgument;
    QFile file(item->path().toString());
    if (!file.open(QIODevice::ReadOnly)) return kVXErrUnreadable;
    *bytes = file.read(maxBytes);
    // A folder opens on Linux and reads nothing, as an empty file does.
    if (bytes->isEmpty()) return kVXErrUnreadable;
    return kVXNoErr;
}
