/*
 * Runs one catalog search on a worker thread while the calling thread shows the progress and then
 * joins the worker. The caller's arguments are parked in members before the start; the worker
 * reads them, opens its stages, leaves the view and the code in members, and ends the progress. A
 * scope with cloud folders first goes through a sign-in check, and an error there skips the
 * search. The join comes before the members are read back or cleared, so they need no lock. The
 * file also finds the folder for user presets.
 */
#include "brsearchadvancedcmd.h"

#include <atomic>

#include <QDir>
#include <QElapsedTimer>

#include <mutex>

#include "vx/framework/VXQtThreads.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFURL.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

std::mutex sProbeLock;
std::function<bool()> sNetworkProbe;
std::atomic<int> sLoginWaitMs{9999};

// The cloud service did not sign in within the wait.
constexpr VXResult kErrNotSignedIn = 1095;

bool networkReachable() {
    // The probe runs with the lock held, so it must not call setNetworkProbe itself: the mutex is
    // not recursive.
    std::lock_guard<std::mutex> lock(sProbeLock);
    return sNetworkProbe ? sNetworkProbe() : true;
}

} // namespace

BRSearchAdvancedCmd::BRSearchAdvancedCmd(QObject* parent) : QThread(parent) {
    setObjectName(QStringLiteral("BRSearchAdvancedCmd"));
}

BRSearchAdvancedCmd::~BRSearchAdvancedCmd() {
    wait();
    // A view is still held here when the last run was given no place to put it.
    if (mView) mView->Release();
}

void BRSearchAdvancedCmd::setNetworkProbe(std::function<bool()> probe) {
    std::lock_guard<std::mutex> lock(sProbeLock);
    sNetworkProbe = std::move(probe);
}

void BRSearchAdvancedCmd::setLoginWaitMilliseconds(int ms) {
    sLoginWaitMs = ms;
}

VXResult BRSearchAdvancedCmd::runUnderProgress(VXExploreSearchNode* node, const VXExploreSortParams& sort,
                                               VXExploreResultView** view, VXExploreServiceSession* session) {
    if (view) *view = nullptr;
    if (mView) {
        mView->Release();
        mView = nullptr;
    }
    // The node is kept alive by this reference until the worker has been joined. A null node is
    // let through, and run answers it with kVXErrNullObject.
    if (node) node->AddRef();
    mNode = node;
    mSort = sort;
    mSession = session;
    mStages.clear();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(TessolMainWindow::activeWindow(), 0);
    progress->setCancelEnabled(false);
    progress->setCancelButtonVisible(false);
    progress->setTitle(tr("Searching"));
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
    progress->runProgressIndeterminate(QString());
    wait();
    if (mNode) mNode->Release();
    mNode = nullptr;
    // The reference moves to the caller and mView becomes null, so neither the next run nor the
    // destructor releases it again.
    if (view) *view = std::exchange(mView, nullptr);
    return mResult;
}

void BRSearchAdvancedCmd::stage(const QString& text) {
    // The text is appended first, so stages are numbered from 1 in each run.
    mStages.append(text);
    TessolProgressMgr::sharedInstance()->beginStage(int(mStages.size()), text, 0);
}

void BRSearchAdvancedCmd::run() {
    VXResult err = kVXNoErr;
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    VXExploreServiceSession* ownSession = nullptr;
    if (!catalog) {
        err = VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    } else if (!mNode) {
        err = VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    } else {
        // A session of our own for the run when the caller has none; the
        // search itself gets the caller's argument as it came.
        if (mSession)
            mSession->AddRef();
        else
            ownSession = catalog->makeSession();
        QElapsedTimer timer;
        timer.start();
        const QList<VXExploreKey> parents = mNode->parents();
        if (!parents.isEmpty()) {
            stage(tr("Loading from %1").arg(VXNimbrel::displayName()));
            err = loadCloudItems(parents);
            if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        }
        if (!err) {
            stage(tr("Searching..."));
            mNode->setThreadCount(VXProcessGetNumProcessors());
            err = catalog->searchAdvancedSync(mNode, mSort, &mView, nullptr, mSession);
            // The timer was started before the cloud stage, so the logged time includes any wait
            // for the sign-in.
            if (!err && mLogLevel > 0)
                VXLogWithParams(kVXLogInfo, "BRSearchAdvancedCmd", kVXNoErr,
                                "BRSearchAdvancedCmd[INFO]::search() took %.02f ms.\n",
                                double(timer.nsecsElapsed()) / 1e6);
            if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        }
        if (mSession) mSession->Release();
        if (ownSession) ownSession->Release();
    }
    if (catalog) catalog->Release();
    mResult = err;
    // Reached on failure as well as success, so the progress is closed whichever branch was taken
    // above.
    TessolProgressMgr::sharedInstance()->endProgress();
}

// The checks go from cheap to slow: no network, no cloud key among the parents or no service each
// answer kVXNoErr, and the search goes ahead. The wait for a sign-in is reached when all three are
// passed.
VXResult BRSearchAdvancedCmd::loadCloudItems(const QList<VXExploreKey>& parents) {
    if (!networkReachable()) return kVXNoErr;
    int cloud = 0;
    for (const VXExploreKey& k : parents)
        cloud += k.origin() == VXExploreKey::kOriginNimbrel ? 1 : 0;
    if (cloud == 0) return kVXNoErr;
    // Without the cloud-sync service there is nothing to load from; the
    // search runs over what the catalog holds.
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    if (!nimbrel) return kVXNoErr;
    if (!nimbrel->isSignedIn()) {
        stage(tr("Logging into %1...").arg(VXNimbrel::displayName()));
        QElapsedTimer waited;
        waited.start();
        // The state is polled every 100 ms, so the wait can overrun its limit by about one step: a
        // limit of 250 sleeps at roughly 0, 100 and 200 and gives up near 300. The limit is read
        // again on each pass, so a change takes effect during a wait.
        while (!nimbrel->isSignedIn() && waited.elapsed() <= sLoginWaitMs.load())
            QThread::msleep(100);
        if (!nimbrel->isSignedIn()) return kErrNotSignedIn;
    }
    // Bringing cloud items into the catalog needs the service's servers,
    // which this build does not reach: said once, and the search still runs
    // over what the catalog holds.
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
    return kVXNoErr;
}

std::string BRUserPresetsFolder() {
    VXProductRef product = VXProductGetProduct(kVXProductGrowix, nullptr);
    CFURLRef url = nullptr;
    if (!product || VXProductGetUserDataFolderCopy(product, &url) != kVXNoErr || !url) return std::string();
    // Both Core Foundation objects come from Copy calls and are owned here; the holders cover the
    // early returns below.
    CFRef<CFURLRef> owned(url);
    CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
    std::string folder = VXCFStringToStd(path.get());
    if (folder.empty()) return folder;
    folder += "/Presets";
    // mkpath also makes missing parent folders and succeeds when the folder is already there.
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        VXLogWithParams(kVXLogError, "BRSearchAdvancedCmd", kVXErrFileWrite,
                        "The presets folder %s cannot be made.", folder.c_str());
        return std::string();
    }
    return folder;
}

#include "moc_brsearchadvancedcmd.cpp"
