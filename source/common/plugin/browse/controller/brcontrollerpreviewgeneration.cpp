// The browse controller's part in the catalog's previews: it sets up the
// preview generator bridge with its favourite-preview strategy at start-up,
// feeds the strategy the grid's visible photos for the job priorities, asks
// for the previews the catalogued folders still lack once the catalog has
// started, and takes the bridge out of the catalog at shutdown.

#include <QMutex>
#include <QWidget>

#include <atomic>
#include <thread>

#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brpreviewgeneratorbridge.h"
#include "brselectablefavoritestrategy.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/core/VXThreads.h"

struct BRController::PreviewOptionsHolder {
    QMutex lock;
    BRPreviewGeneratorBridge* bridge = nullptr; // one reference while set
};

struct BRController::CatalogPreviewWalk {
    std::atomic<bool> stop{false};
    std::thread thread;
    ~CatalogPreviewWalk() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

void BRController::startCatalogPreviewWalk() {
    if (!mPreviewBridge || !mCatalog || mShuttingDown) return;
    mCatalogPreviewWalk.reset(); // a walk still running from an earlier start ends first
    auto walk = std::make_shared<CatalogPreviewWalk>();
    VXExploreService* catalog = mCatalog;
    catalog->AddRef();
    std::atomic<bool>* stop = &walk->stop;
    // Without a thread there is no walk now: the previews are made as
    // photos are shown, and the next start walks again.
    const bool started = VXThreads::tryStart(&walk->thread, "the catalog preview walk", [catalog, stop] {
        QList<VXExploreFolder*> roots;
        if (catalog->getRootCatalogedFolders(&roots) == kVXNoErr) {
            for (VXExploreFolder* root : roots) {
                if (!stop->load()) {
                    int32_t asked = 0;
                    const VXResult r = catalog->requestPreviewsUnder(root->key(), true, stop, &asked);
                    if (r != kVXNoErr && r != kVXErrCancelled) VXLogEvent(r, __FILE__, __LINE__);
                }
                root->Release();
            }
        }
        catalog->Release();
    });
    if (!started) {
        catalog->Release();
        return;
    }
    mCatalogPreviewWalk = std::move(walk);
}

void BRController::startupPreviewGeneration() {
    if (mPreviewBridge) return;
    if (!mCatalog || !mPreviewSvc) {
        VXLogWithParams(0, "browse", kVXErrCatalogUnavailable,
                        "BRController: no catalog previews without the catalog and the preview service.\n");
        return;
    }
    mPreviewBridge = new BRPreviewGeneratorBridge(mCatalog, mPreviewSvc);
    mPreviewBridge->setImageCacheParams(mPrimaryParams);
    QSize magic, fit;
    SXUtils::getMagicAndFitSizes(&magic, &fit);
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings || settings->indexingLevel() == 1) {
        mFavoriteStrategy = new BRSelectableFavoriteStrategy(mPreviewSvc, mCatalog, magic, fit);
        mPreviewPriorities = std::make_shared<BRPreviewPriorities>();
        // The function outlives nothing it names: it holds the priorities.
        std::shared_ptr<BRPreviewPriorities> priorities = mPreviewPriorities;
        mFavoriteStrategy->setPriorityFunction(
            [priorities](const VXExploreKey& key) { return priorities->priority(key); });
        QString monitorProfile;
        QWidget* window = mHost ? mHost->mainWindow() : nullptr;
        if (window && SXUtils::getMonitorColorProfile(window, &monitorProfile) == kVXNoErr &&
            !monitorProfile.isEmpty())
            mFavoriteStrategy->setDisplayTransforms({monitorProfile});
        mPreviewBridge->setFavoriteStrategy(mFavoriteStrategy);
    }
    mPreviewBridge->setMagicSize(magic);
    mPreviewBridge->setModelSize(mModel ? mModel->thumbnailSize() : QSize());
    mPreviewBridge->install();
    // The grid's cache entries also name the generator's client, so that
    // the catalog's own renders find and keep them.
    if (mModel) mModel->setClientIds(mModel->clientId(), mPreviewBridge->clientID());
    VXConfig* config = VXConfig::sharedInstance();
    const VXResult options = mPreviewBridge->readOptions(config);
    if (options != kVXNoErr && options != kVXErrCancelled) VXLogEvent(options, __FILE__, __LINE__);
    // The thread limit and the switches follow the diagnostics configuration.
    mPreviewOptions = std::make_shared<PreviewOptionsHolder>();
    mPreviewBridge->AddRef();
    mPreviewOptions->bridge = mPreviewBridge;
    if (config) {
        std::weak_ptr<PreviewOptionsHolder> weak = mPreviewOptions;
        auto reread = [weak](VXConfig* changed) {
            std::shared_ptr<PreviewOptionsHolder> holder = weak.lock();
            if (!holder) return;
            QMutexLocker lock(&holder->lock);
            if (holder->bridge) holder->bridge->readOptions(changed);
        };
        config->registerCallback(QStringLiteral("browse"), reread);
        config->registerCallback(QStringLiteral("explore_service"), reread);
    }
}

void BRController::shutdownPreviewGeneration() {
    mCatalogPreviewWalk.reset(); // stopped and waited for before the bridge goes
    if (mPreviewOptions) {
        QMutexLocker lock(&mPreviewOptions->lock);
        if (mPreviewOptions->bridge) mPreviewOptions->bridge->Release();
        mPreviewOptions->bridge = nullptr;
    }
    mPreviewOptions.reset();
    if (!mPreviewBridge) return;
    mPreviewBridge->uninstall();
    mPreviewBridge->stop();
    mPreviewBridge->setFavoriteStrategy(nullptr);
    mPreviewBridge->Release();
    mPreviewBridge = nullptr;
    if (mFavoriteStrategy) {
        mFavoriteStrategy->setPriorityFunction({});
        mFavoriteStrategy->Release();
        mFavoriteStrategy = nullptr;
    }
}

void BRController::pausePreviews(bool pause) {
    // The bridge's client is paused with the module.
    if (!mPreviewSvc || !mPreviewBridge) return;
    if (pause)
        mPreviewSvc->pauseByClient(mPreviewBridge->clientID());
    else
        mPreviewSvc->resumeByClient(mPreviewBridge->clientID());
}

int32_t BRController::checkFavoritePreviews(const QList<VXExploreKey>& keys) {
    if (!mFavoriteStrategy) return 0;
    if (mPreviewPriorities && mGridController)
        mPreviewPriorities->setVisibleKeys(mGridController->visibleKeysCopy());
    return mFavoriteStrategy->updatePriorities(keys);
}

int32_t BRController::reprioritizePreviewJobs(const QList<VXExploreKey>& keys) {
    return checkFavoritePreviews(keys);
}
