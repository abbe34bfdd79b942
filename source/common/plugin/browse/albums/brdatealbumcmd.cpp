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
    VXExploreResultView* view = nullptr;
    if (VXResult err = mExploreService->searchAdvancedSync(node.get(), VXExploreSortParams(), &view))
        return dateCmdLogged(err, __LINE__);
    std::set<int32_t> keys;
    bool cancelled = false;
    // The capture dates alone: reading the photos whole cost most of the
    // run. A failed read still leaves the days read before it.
    const QList<VXExploreKey> found = view ? view->keys() : QList<VXExploreKey>();
    const VXResult read =
        mExploreService->readCaptureDates(found, [&](const VXExploreKey&, const QDateTime& taken) {
            if (isInterruptionRequested()) {
                cancelled = true;
                return false;
            }
            const QDate day = BRAlbumsPaneModel::localCaptureDay(taken);
            if (day.isValid()) keys.insert(BRAlbumsPaneModel::dateKey(day));
            return true;
        });
    dateCmdLogged(read, __LINE__);
    const VXResult err = cancelled ? kVXErrCancelled : kVXNoErr;
    if (view) view->Release();
    if (err) return err;
    return dateCmdLogged(mModel->createDateAlbums(keys), __LINE__);
}

#include "moc_brdatealbumcmd.cpp"
