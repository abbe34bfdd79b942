/*
 * Compares the "exists" mark of an album's media items with the files on disk and writes back only
 * the marks that differ. check() does the work for two callers: runInline() on the calling thread
 * without a progress, and run(), which also closes the progress opened by runWithProgress(). The
 * album read stays in mAlbum until the next check or the destructor.
 */
#include "brverifyalbumcmd.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "bralbumcmdsupport.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr const char* kVerifyAlbumSource = "source/common/plugin/brverifyalbumcmd";

// A macro, so that __LINE__ is the line of the failing call.
#define FAIL(code) BRAlbumCmd::logFailure((code), kVerifyAlbumSource, __LINE__)

} // namespace

BRVerifyAlbumCmd::BRVerifyAlbumCmd(const VXExploreKey& albumKey) : mAlbumKey(albumKey) {
    setObjectName(QStringLiteral("BRVerifyAlbumCmd"));
}

BRVerifyAlbumCmd::~BRVerifyAlbumCmd() {
    // check() may still be using mAlbum on the thread.
    wait();
    if (mAlbum) mAlbum->Release();
}

VXResult BRVerifyAlbumCmd::runWithProgress() {
    const QString text = QCoreApplication::translate("BRVerifyAlbumCmd", "Loading Album");
    BRAlbumCmd::runUnderProgress(this, text, text, 0);
    return mResult;
}

VXResult BRVerifyAlbumCmd::runInline() {
    mResult = check();
    return mResult;
}

void BRVerifyAlbumCmd::run() {
    mResult = check();
    TessolProgressMgr::sharedInstance()->endProgress();
}

VXResult BRVerifyAlbumCmd::check() {
    mChanged = 0;
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return FAIL(kVXErrCatalogUnavailable);
    VXExploreServiceSession* session = service->makeSession();
    if (!session) return FAIL(BRAlbumCmd::kErrNoSession);
    // Lets the command be run again without leaking the album of the previous check.
    if (mAlbum) mAlbum->Release();
    mAlbum = nullptr;
    VXResult err = service->readAlbumCopy(mAlbumKey, &mAlbum);
    if (err || !mAlbum) {
        session->Release();
        return FAIL(err);
    }
    QElapsedTimer timer;
    timer.start();
    QList<VXExploreBaseItem*> items;
    if (mAlbum->itemCount() > 0) {
        QList<VXExploreKey> keys;
        {
            // Locked only while the child keys are copied; the slower read below runs without the
            // lock.
            VXExploreItemLocker lock(mAlbum);
            keys = mAlbum->getChildren();
        }
        // Every member in one read; only changed marks are written.
        err = FAIL(
            service->readCopy(keys, kVXExploreReadWithoutMetadata | kVXExploreReadWithoutChildren, &items));
    }
    for (VXExploreBaseItem* item : items) {
        // A failed bulk read stops here before any item is looked at, yet the items it returned
        // are still released below.
        if (err) break;
        if (item->type() == kVXExploreItemVersion || !BRAlbumCmd::isMedia(service, item)) continue;
        // An empty path counts as a missing file.
        const bool present = !item->path().isEmpty() && item->path().exists();
        // An item marked as existing whose file is gone gives false against true, so it is written
        // and counted; a matching one costs no write.
        if (present == item->exists()) continue;
        item->setExists(present);
        err = service->update(item, kVXExploreWriteFileFacts, QString());
        // A cancel becomes the result without being logged. Marks written before it stay written.
        if (err == kVXErrCancelled) break;
        if (err) {
            FAIL(err);
            break;
        }
        ++mChanged;
    }
    // Covers the items the loop skipped or never reached.
    for (VXExploreBaseItem* item : items)
        item->Release();
    SXSettings* settings = SXSettings::sharedInstance();
    if (settings && settings->browseDebug() != 0)
        VXLog("BRVerifyAlbumCmd[INFO]::checkFiles() took %.02f ms.\n", timer.nsecsElapsed() / 1000000.0);
    session->Release();
    return err;
}

// FAIL is this file's own: a unity build compiles the next file in the same unit.
#undef FAIL

#include "moc_brverifyalbumcmd.cpp"
