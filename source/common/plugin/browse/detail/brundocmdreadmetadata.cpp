#include "brundocmdreadmetadata.h"

#include <QCoreApplication>

#include "vx/framework/VXQtThreads.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

QString trRead(const char* text) {
    return QCoreApplication::translate("BRUndoCmdReadMetadata", text);
}

// `into` followed by the entries of `more` it lacks.
QStringList united(QStringList into, const QStringList& more) {
    for (const QString& s : more)
        if (!into.contains(s)) into << s;
    return into;
}

struct PhotoRead {
    VXExploreKey key;
    VXQtPath path;
    VXExploreMetadataProperties fromFile;
    bool extracted = false;
    bool updated = false;
};

} // namespace

BRUndoCmdReadMetadata::BRUndoCmdReadMetadata(const QList<VXExploreKey>& keys) : mKeys(keys) {
    setObjectName(QStringLiteral("BRUndoCmdReadMetadata"));
}

BRUndoCmdReadMetadata::~BRUndoCmdReadMetadata() {
    wait();
    if (mService) mService->Release();
    if (mNDService) mNDService->Release();
}

VXResult BRUndoCmdReadMetadata::prepare() {
    if (!mService) mService = VXExploreService::sharedInstanceAddRef();
    if (!mNDService) mNDService = VXNDService::sharedInstanceAddRef();
    if (!mService || !mNDService || mService->isShutDown()) return kVXErrCatalogUnavailable;
    mProgress = TessolProgressMgr::sharedInstance();
    return kVXNoErr;
}

VXResult BRUndoCmdReadMetadata::execute() {
    runOnThread();
    return mResult;
}

void BRUndoCmdReadMetadata::redo() {
    mUndone = false;
    runOnThread();
}

void BRUndoCmdReadMetadata::undo() {
    // The files' metadata stays read: nothing is put back.
    mUndone = true;
    mResult = kVXErrNotSupported;
}

void BRUndoCmdReadMetadata::runOnThread() {
    if (mProgress) {
        mProgress->beginProgress(TessolMainWindow::activeWindow(), 0);
        mProgress->setTitle(trRead("Reading Metadata"));
        mProgress->setCancelEnabled(false);
        mProgress->setCancelButtonVisible(false);
    }
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this) && mProgress) mProgress->endProgress();
    if (mProgress) mProgress->runProgressIndeterminate(trRead("Reading Metadata"));
    wait();
}

void BRUndoCmdReadMetadata::run() {
    mUpdatedCount = 0;
    mSkippedCount = 0;
    VXResult err = kVXNoErr;
    VXResult firstSkip = kVXNoErr;
    if (mUndone) {
        err = kVXNoErr;
    } else if (!mService || !mNDService || mService->isShutDown()) {
        err = kVXErrCatalogUnavailable;
    } else {
        TessolProgressMgr* progress = mProgress;
        auto stage = [progress](const char* text, int steps) {
            if (progress) progress->beginStage(0, trRead(text), steps);
        };
        auto step = [progress](int i) {
            if (progress) progress->updateStage(i);
        };
        // Loading Photos: the photos among the keys (items gone meanwhile,
        // folders and albums are left out).
        QList<PhotoRead> photos;
        stage("Loading Photos", static_cast<int>(mKeys.size()));
        for (const VXExploreKey& key : mKeys) {
            VXExplorePhoto* read = nullptr;
            if ((err = VX_LOG_EVENT(mService->readPhotoCopy(key, &read)))) break;
            VXExploreBaseItemOwner item(read);
            if (!read || read->type() != kVXExploreItemPhoto) continue;
            PhotoRead p;
            p.key = key;
            VXExploreItemLocker lock(read);
            p.path = read->path();
            photos << p;
        }
        // Extracting Metadata: the file (and the XMP sidecar over it),
        // read without writing anything yet, so a run that stops leaves the
        // catalog's own values in place. A file that cannot be read (gone,
        // corrupt) leaves its photo as it was and is counted as skipped.
        if (!err) {
            stage("Extracting Metadata", static_cast<int>(photos.size()));
            for (int i = 0; i < photos.size(); ++i) {
                PhotoRead& p = photos[i];
                const VXResult read = mService->extractFileMetadata(p.key, &p.fromFile);
                if (read == kVXNoErr) {
                    p.extracted = true;
                } else {
                    // Logged where it was found.
                    ++mSkippedCount;
                    if (!firstSkip) firstSkip = read;
                }
                step(i + 1);
            }
        }
        // Updating Photos: the file's values over the catalog's, but the
        // catalog's own rating, like flag and label stay, and the keywords
        // of the catalog and of the file are united (both lists).
        if (!err) {
            stage("Updating Photos", static_cast<int>(photos.size()));
            for (int i = 0; i < photos.size() && !err; ++i) {
                PhotoRead& p = photos[i];
                if (p.extracted) {
                    VXExplorePhoto* read = nullptr;
                    err = VX_LOG_EVENT(mService->readPhotoCopy(p.key, &read));
                    VXExploreBaseItemOwner item(read);
                    if (!err && read) {
                        {
                            VXExploreItemLocker lock(read);
                            const VXExploreMetadataProperties now = read->metadata();
                            VXExploreMetadataProperties m = p.fromFile;
                            m.setKeywords(united(now.keywords, p.fromFile.keywords), false);
                            m.setHierarchicalKeywords(
                                united(now.hierarchicalKeywords, p.fromFile.hierarchicalKeywords), false);
                            m.setRating(now.rating);
                            m.setUserFlag(now.userFlag);
                            m.label = now.label;
                            // What the files never carry stays the catalog's.
                            m.setMetadataTemplateGUID(now.metadataTemplateGUID);
                            read->setMetadata(m);
                        }
                        err = VX_LOG_EVENT(mService->update(read, kVXExploreWriteProperties,
                                                            QStringLiteral("BRUndoCmdReadMetadata")));
                        if (!err) {
                            p.updated = true;
                            ++mUpdatedCount;
                        }
                    }
                }
                step(i + 1);
            }
        }
        // Updating Versions: each version of a photo takes the file's
        // metadata as it was read.
        if (!err) {
            stage("Updating Versions", static_cast<int>(photos.size()));
            for (int i = 0; i < photos.size() && !err; ++i) {
                const PhotoRead& p = photos[i];
                if (p.extracted) {
                    QList<VXExploreKey> versions;
                    err = VX_LOG_EVENT(mService->versionsOfPhoto(p.key, &versions));
                    for (int v = 0; !err && v < versions.size(); ++v) {
                        VXExplorePhoto* read = nullptr;
                        err = VX_LOG_EVENT(mService->readPhotoCopy(versions[v], &read));
                        VXExploreBaseItemOwner item(read);
                        if (err || !read || read->type() != kVXExploreItemVersion) continue;
                        {
                            VXExploreItemLocker lock(read);
                            // A version takes the file's values as they are.
                            read->setMetadata(p.fromFile);
                        }
                        err = VX_LOG_EVENT(mService->update(read, kVXExploreWriteProperties,
                                                            QStringLiteral("BRUndoCmdReadMetadata")));
                    }
                }
                step(i + 1);
            }
        }
        // Updating Sidecars: the photos' settings read again from their
        // sidecars, when the product keeps settings sidecars at all.
        SXSettings* settings = SXSettings::sharedInstance();
        if (!err && settings && settings->writeNonDestructiveSidecars()) {
            stage("Updating Sidecars", mUpdatedCount);
            int done = 0;
            for (const PhotoRead& p : photos) {
                if (!p.updated) continue;
                bool updated = true;
                if ((err = VX_LOG_EVENT(mNDService->updateFromSidecarByPhotoPath(p.path, &updated)))) break;
                step(++done);
            }
        }
    }
    // A failing stage has logged its failure where it happened; the caller
    // still learns that the run did not get through (a cancel passes
    // through as 1007). When no photo's file could be read at all the run
    // read nothing, which is a failure too.
    if (!err && !mUndone && mUpdatedCount == 0 && mSkippedCount > 0) err = firstSkip;
    mResult = err;
    if (mProgress) mProgress->endProgress();
}
