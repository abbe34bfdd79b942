#include "brdatealbumcmd.h"

#include "bralbumspanemodel.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"

namespace {

VXResult dateCmdLogged(VXResult err, int line) {
    if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, "brdatealbumcmd.qt", line);
    return err;
}

} // namespace

BRDateAlbumCmd::BRDateAlbumCmd(BRAlbumsPaneModel* model) : mModel(model) {
    mExploreService = VXExploreService::sharedInstanceAddRef();
    // Deleted by the creating thread's event loop once the run is over.
    connect(
        this, &QThread::finished, this, [this] { deleteLater(); }, Qt::DirectConnection);
}

BRDateAlbumCmd::~BRDateAlbumCmd() {
    if (mExploreService) mExploreService->Release();
}

VXResult BRDateAlbumCmd::launch(bool threaded) {
    if (threaded) {
        start(QThread::InheritPriority);
        return kVXNoErr;
    }
    mResult = dateCmdLogged(execute(), __LINE__);
    return mResult;
}

void BRDateAlbumCmd::run() {
    mResult = dateCmdLogged(execute(), __LINE__);
}

VXResult BRDateAlbumCmd::addItemDate(VXExploreBaseItem* item, std::set<int32_t>* keys) {
    int32_t key = 0;
    const VXResult err = mModel ? mModel->dateKeyOf(item, &key) : kVXErrNotFound;
    if (err == kVXNoErr && keys) keys->insert(key);
    return err;
}

VXResult BRDateAlbumCmd::execute() {
    if (!mModel || !mModel->dateSearch() || !mExploreService) return dateCmdLogged(kVXErrNotFound, __LINE__);
    VXExploreSearchNodeOwner node(mModel->dateSearch()->searchNode());
    if (!node) return dateCmdLogged(kVXErrNotFound, __LINE__);
    std::set<int32_t> keys;
    bool cancelled = false;
    // The distinct capture dates alone, in the search's one statement:
    // reading the photos whole, or their keys and then their dates, cost
    // most of the run. A failed read is logged and still ends the discovery
    // (the Date album without days), so the pane does not wait for it.
    const VXResult read = mExploreService->searchCaptureDates(node.get(), [&](const QDateTime& taken) {
        if (isInterruptionRequested()) {
            cancelled = true;
            return false;
        }
        const QDate day = BRAlbumsPaneModel::localCaptureDay(taken);
        if (day.isValid()) keys.insert(BRAlbumsPaneModel::dateKey(day));
        return true;
    });
    dateCmdLogged(read, __LINE__);
    if (cancelled) return kVXErrCancelled;
    return dateCmdLogged(mModel->createDateAlbums(keys), __LINE__);
}

#include "moc_brdatealbumcmd.cpp"
