/*
 * Sits between a filmstrip and the browse grid: questions from the strip go to the model or the
 * grid controller, and news from the grid goes out through the listener pointer. The owner, model,
 * grid and strip are plain pointers that this code neither retains nor deletes, while the result
 * view is reference counted. releaseLink() clears the first three, so later item questions get
 * empty, false or zero answers. openKey() and activateKey() share openInCurrentModule(), which
 * lets one open per leader run at a time.
 */
#include "brfilmstripleader.h"

#include "brmodeladapterpreviewthread.h"

#include <QMutexLocker>

#include <mutex>

#include "brmodeladaptor.h"
#include "brviewlocation.h"
#include "ibrcontroller.h"
#include "sxbrowsemetadatadelegate.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/browser/TessolBrowserCache.h"

namespace {

// One opener serves all leaders; it is read and replaced only under this lock.
std::mutex sOpenerLock;
BRFilmstripLeader::Opener sOpener;

// The default opener. Without a valid key there is no photo to switch to, so it asks for the
// browse module; that call's answer is tested as true or false, and false becomes kVXErrModule so
// that the caller can log it.
VXResult openWithModules(const VXExploreKey& key) {
    SXPluginMgr* modules = SXPluginMgr::instance();
    if (!modules) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (key.isValid()) return modules->switchPhoto(key);
    SXPluginSwitchInfo request(VXQtStringFromCF(kVXKMFPluginIDBrowse));
    return modules->switchToPlugin(request) ? kVXNoErr : VXResult(kVXErrModule);
}

} // namespace

BRFilmstripLeader::BRFilmstripLeader(IBRController* owner, BRModelAdaptor* model, BRGridController* grid)
    : mOwner(owner), mModel(model), mGridController(grid) {}

BRFilmstripLeader::~BRFilmstripLeader() {
    if (mResultView) mResultView->Release();
}

void BRFilmstripLeader::install() {
    BRGridController::setFilmstripLeaderFactory(
        [](IBRController* owner, BRModelAdaptor* model, BRGridController* grid) -> IBRGridFilmstripLink* {
            return new BRFilmstripLeader(owner, model, grid);
        });
}

void BRFilmstripLeader::setOpener(Opener opener) {
    std::lock_guard<std::mutex> lock(sOpenerLock);
    sOpener = std::move(opener);
}

// Setting the same strip again returns at once, so its selection and waiting requests stay.
// Otherwise the old strip is detached before the pointer is replaced; a listener that is not a
// TessolBrowserController is simply stored.
void BRFilmstripLeader::setFilmstrip(IFilmstripLeaderListener* filmstrip) {
    if (filmstrip == mFilmstrip) return;
    if (auto* old = dynamic_cast<TessolBrowserController*>(mFilmstrip)) {
        old->setSharedSelection(nullptr);
        if (mModel) {
            mModel->removeRenderContextsOf(old);
            if (BRModelAdapterPreviewThread* thread = mModel->previewThread())
                thread->forgetRenderContext(old->renderContext());
        }
    }
    mFilmstrip = filmstrip;
    // The strip and the grid share one selection: a pick in either is the
    // other's, so the detail view, the panes and the module that follows
    // browse act on the photos the user picked in both.
    if (auto* strip = dynamic_cast<TessolBrowserController*>(filmstrip); strip && mModel && mGridController)
        strip->setSharedSelection(mModel->sharedSelection());
}

VXExploreKey BRFilmstripLeader::currentKey() {
    BRViewLocation* location = mOwner ? mOwner->viewLocation() : nullptr;
    return location ? location->key() : VXExploreKey();
}

QImage BRFilmstripLeader::imageForItem(const VXExploreKey& key, const QSize& size,
                                       TessolBrowserRenderContext* renderContext, bool queueAlways,
                                       bool& valid, int32_t& serial) {
    // Both outputs are set first, so the return without a model leaves them defined.
    valid = false;
    serial = 0;
    if (!mModel) return QImage();
    // The strip's size is the one high-quality previews are asked at (a
    // renewal asked for without a size leaves it).
    if (!size.isEmpty()) mModel->setHqSize(size);
    bool readable = false;
    VXImageRef image = mModel->loadThumbnail(key, size, renderContext, queueAlways, 0, &readable, &serial);
    if (!image) return QImage();
    QImage fitted = mModel->thumbnailFromImage(image, key.value(), size.width(), size.height());
    VXImageRelease(image);
    // An image can come back with valid false when the model reports it as not readable, so a
    // caller has to look at valid and not just at the image.
    valid = readable && !fitted.isNull();
    return fitted;
}

QString BRFilmstripLeader::labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) {
    return mModel ? mModel->labelForItem(key, type) : QString();
}

VXExploreKey BRFilmstripLeader::parent(const VXExploreKey& key) {
    return mModel ? mModel->parent(key) : VXExploreKey();
}

bool BRFilmstripLeader::isContainer(const VXExploreKey& key) {
    return mModel && mModel->isContainer(key);
}

bool BRFilmstripLeader::isVideo(const VXExploreKey& key) {
    return mModel && mModel->getTypeByID(key) == kVXExploreItemVideo;
}

VXQtPath BRFilmstripLeader::getObjectPathByID(const VXExploreKey& key) {
    return mModel ? mModel->getObjectPathByID(key) : VXQtPath();
}

VXExploreKey BRFilmstripLeader::getObjectIDByPath(const VXQtPath& path) {
    return mModel ? mModel->getObjectIDByPath(path) : VXExploreKey();
}

int32_t BRFilmstripLeader::serialForKey(const VXExploreKey& key) {
    return mModel ? mModel->serialForKey(key) : 0;
}

void BRFilmstripLeader::openInCurrentModule(const VXExploreKey& key) {
    // A module switch may run the event loop: a pick that arrives meanwhile
    // is dropped.
    if (!mOpenGuard.tryLock(1)) return;
    Opener opener;
    {
        std::lock_guard<std::mutex> lock(sOpenerLock);
        // The opener is copied so that the lock is free during the call: an open may run the event
        // loop, and a setOpener() arriving then would block on the same lock.
        opener = sOpener;
    }
    const VXResult err = opener ? opener(key) : openWithModules(key);
    if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    mOpenGuard.unlock();
}

// The setting is written before the switch, so the new key is already handed over while the switch
// runs. An empty key goes to the settings too but opens nothing here, unlike in activateKey(),
// where the default opener goes to the browse module.
void BRFilmstripLeader::openKey(const VXExploreKey& key) {
    if (mGridController) mGridController->refreshSelectedVisibleItems();
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->setBrowseMostSelectedKey(key);
    if (key.isValid()) openInCurrentModule(key);
}

void BRFilmstripLeader::activateKey(const VXExploreKey& key) {
    // In preview mode the grid previews instead of opening.
    if (mGridController && mGridController->isPreviewMode()) {
        emit mGridController->doubleClickPreviewSignal(key);
        return;
    }
    openInCurrentModule(key);
}

TessolBrowserItemEditHandler* BRFilmstripLeader::editHandler() {
    return mGridController ? mGridController->editHandler() : nullptr;
}

TessolBrowserMetadataDelegate* BRFilmstripLeader::createMetadataDelegate() {
    return new SXBrowseMetadataDelegate(100, this, mModel, {});
}

void BRFilmstripLeader::setPurgeable(const QList<VXExploreKey>& keys, bool pinned) {
    if (!mGridController) return;
    // The cache flag is the reverse of `pinned`: pinned true passes false, which marks the keys as
    // not purgeable.
    if (TessolBrowserCache* cache = mGridController->gridBrowserCache()) cache->setPurgeable(keys, !pinned);
    mGridController->refreshVisibleKeys();
}

bool BRFilmstripLeader::hasPhotoSettings(const VXExploreKey& key) {
    if (!mGridController) return false;
    IBRController* owner = mGridController->owner();
    return owner && owner->hasPhotoSettings(key);
}

bool BRFilmstripLeader::hasGroupedJpg(const VXExploreKey& key) {
    return mGridController && mGridController->photoHasGroupedJpg(key);
}

bool BRFilmstripLeader::photoSettingsFlag(const VXExploreKey& key) {
    return mGridController && mGridController->photoSettingsFlag(key);
}

void BRFilmstripLeader::setResultView(VXExploreResultView* view) {
    // AddRef comes before Release so that setting the view already held keeps it alive: a count of
    // 1 goes to 2 and back to 1, where the reverse order would reach 0 first.
    if (view) view->AddRef();
    if (mResultView) mResultView->Release();
    mResultView = view;
    refreshFilmstrip();
}

void BRFilmstripLeader::setActive(bool active) {
    if (active == mActive) return;
    mActive = active;
    refreshFilmstrip();
}

void BRFilmstripLeader::refreshFilmstrip() {
    if (mFilmstrip) mFilmstrip->filmstripRefresh();
}

void BRFilmstripLeader::filmstripImageReady(const VXExploreKey& key) {
    if (mFilmstrip) mFilmstrip->filmstripImageReady(key);
}

void BRFilmstripLeader::filmstripItemChanged(const VXExploreKey& key) {
    if (mFilmstrip) mFilmstrip->filmstripItemChanged(key);
}

void BRFilmstripLeader::filmstripMetadataChanged(const VXExploreKey& key) {
    if (mFilmstrip) mFilmstrip->filmstripMetadataChanged(key);
}

void BRFilmstripLeader::filmstripKeyChanged(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    if (mFilmstrip) mFilmstrip->filmstripKeyChanged(oldKey, newKey);
}

void BRFilmstripLeader::releaseLink() {
    // The pointers are cleared first because Release() may delete this object, after which no
    // member can be touched. If a strip still holds a reference, the leader lives on with null
    // pointers.
    mGridController = nullptr;
    mOwner = nullptr;
    mModel = nullptr;
    Release();
}
