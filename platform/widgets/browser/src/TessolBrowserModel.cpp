/*
 * Holds the data side of the grid: a path filter, reference-counted item lists for scenes and
 * groups, and a base model that gives empty or unsupported answers where a subclass has to supply
 * data. Scenes and groups take one reference for each entry and release it in their destructors.
 * The model itself keeps thumbnail overrides and sort parameters, each behind its own mutex, and
 * hands them out as a counted reference or a copy.
 */
#include "vx/widgets/browser/TessolBrowserModel.h"
#include "vx/widgets/browser/TessolSharedSelection.h"

#include <QFileInfo>
#include <QHash>

#include <atomic>

#include "vx/core/VXLog.h"

// Keys that compare equal must hash equal, so only parts that take part in the comparison belong
// here. The shifts keep small origin and item type values from landing on the same bits.
size_t TessolExploreKeyHash::operator()(const VXExploreKey& key) const noexcept {
    return size_t(qHash(key.value())) ^ (size_t(key.origin()) << 3) ^ (size_t(key.itemType()) << 7) ^
           (key.isGuid() ? 0x9e37u : 0u);
}

QStringList VXQtPathFilter::videoExtensions() {
    // The same list as the catalog's video test.
    static const QStringList kVideos = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                        QStringLiteral("avi"), QStringLiteral("mts"), QStringLiteral("m2ts"),
                                        QStringLiteral("mkv"), QStringLiteral("3gp")};
    return kVideos;
}

bool VXQtPathFilter::accepts(const VXQtPath& path) const {
    const QFileInfo info(path.toString());
    // Folders pass before the hidden and extension tests, so those two apply to other entries
    // alone.
    if (info.isDir()) return true;
    if (!mShowHidden && info.fileName().startsWith(QChar('.'))) return false;
    // An empty extension list lets each remaining file through; otherwise case is ignored, so JPG
    // matches jpg.
    if (mExtensions.isEmpty()) return true;
    return mExtensions.contains(path.extension(), Qt::CaseInsensitive);
}

void TessolBrowserControllerScene::push_back(TessolBrowserModelItem* item) {
    // Null is dropped here, which lets keys(), copy() and the destructor use the entries without a
    // check.
    if (!item) return;
    item->AddRef();
    mItems.push_back(item);
}

// The pointer is borrowed: no reference is added, so a caller that keeps it beyond the scene's
// life must add its own. Null means the index is out of range.
TessolBrowserModelItem* TessolBrowserControllerScene::itemAt(int32_t index) const {
    return index >= 0 && index < count() ? mItems[size_t(index)] : nullptr;
}

QList<VXExploreKey> TessolBrowserControllerScene::keys() const {
    QList<VXExploreKey> out;
    out.reserve(count());
    for (TessolBrowserModelItem* item : mItems)
        out.append(item->key());
    return out;
}

// The new scene shares the items themselves, not clones, with one more reference on each through
// push_back. The caller owns the returned scene.
TessolBrowserControllerScene* TessolBrowserControllerScene::copy() const {
    auto* scene = new TessolBrowserControllerScene();
    for (TessolBrowserModelItem* item : mItems)
        scene->push_back(item);
    return scene;
}

// Works like the scene's push_back: null is ignored, and the group's own reference is released in
// its destructor.
void TessolBrowserModelItemSimilarGroup::addChild(TessolBrowserModelItem* child) {
    if (!child) return;
    child->AddRef();
    mChildren.push_back(child);
}

TessolBrowserModelItem* TessolBrowserModelItemSimilarGroup::childAt(int32_t index) const {
    return index >= 0 && index < childCount() ? mChildren[size_t(index)] : nullptr;
}

TessolBrowserModelItemSimilarGroup::~TessolBrowserModelItemSimilarGroup() {
    for (TessolBrowserModelItem* child : mChildren)
        child->Release();
}

TessolBrowserControllerScene::~TessolBrowserControllerScene() {
    for (TessolBrowserModelItem* item : mItems)
        item->Release();
}

namespace {
// The base model's operations that need a subclass log once each.
void logNotBuilt(std::atomic<bool>& once, const char* what) {
    if (!once.exchange(true))
        VXLogWithParams(kVXLogError, "TessolBrowserModel", kVXErrNotSupported,
                        "The plain browser model does not %s; a model subclass must.", what);
}
// Shared by all models in the process, so a second model asking for the same operation logs
// nothing.
std::atomic<bool> gExploreLogged{false};
std::atomic<bool> gSceneLogged{false};
} // namespace

TessolBrowserModel::TessolBrowserModel(QObject* parent) : QObject(parent) {
    // Registration lets keys travel as arguments of queued signal connections, which need the type
    // by name at run time.
    qRegisterMetaType<VXExploreKey>("VXExploreKey");
}

TessolBrowserModel::~TessolBrowserModel() {
    delete mSharedSelection;
    // The map holds one reference per override, given back here; copies from photoOverrideCopy
    // keep theirs.
    QMutexLocker lock(&mOverrideLock);
    for (TessolBrowserPreviewParams* p : mOverrides)
        p->Release();
}

// Created at the first request and deleted with the model, so callers must not keep the pointer
// longer. The null test takes no lock, so first calls must not race.
VXSharedSelection* TessolBrowserModel::sharedSelection() {
    if (!mSharedSelection) mSharedSelection = new VXSharedSelection();
    return mSharedSelection;
}

VXResult TessolBrowserModel::explorePath(const VXQtPath& path, const VXQtPathFilter& filter, int32_t a,
                                         bool b, int32_t c, bool withFilterCallback, int32_t limit,
                                         VXProgress* progress, VXExploreKey* outKey) {
    Q_UNUSED(path);
    Q_UNUSED(filter);
    Q_UNUSED(a);
    Q_UNUSED(b);
    Q_UNUSED(c);
    Q_UNUSED(withFilterCallback);
    Q_UNUSED(limit);
    Q_UNUSED(progress);
    // The output is reset even on failure, so a caller that skips the result does not go on with
    // an old key.
    if (outKey) *outKey = VXExploreKey();
    logNotBuilt(gExploreLogged, "scan folders");
    return kVXErrNotSupported;
}

VXResult TessolBrowserModel::createScene(const VXExploreKey& key, TessolBrowserControllerScene** scene) {
    Q_UNUSED(key);
    if (scene) *scene = nullptr;
    logNotBuilt(gSceneLogged, "build scenes");
    return kVXErrNotSupported;
}

QImage TessolBrowserModel::imageForItem(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                                        const QSize& cellSize, bool anySize) {
    Q_UNUSED(key);
    Q_UNUSED(renderContext);
    Q_UNUSED(cellSize);
    Q_UNUSED(anySize);
    return {};
}

QString TessolBrowserModel::labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) {
    // Without data the cell can still show the key's text as its name.
    if (type == kTessolLabelFilename || type == kTessolLabelFilenameBase) return key.value();
    return {};
}

QImage TessolBrowserModel::previewForFolder(const VXExploreKey& key,
                                            TessolBrowserRenderContext* renderContext, const QSize& cellSize,
                                            int32_t unused) {
    Q_UNUSED(key);
    Q_UNUSED(renderContext);
    Q_UNUSED(cellSize);
    Q_UNUSED(unused);
    return {};
}

// Returns whether the key has an override from this call: true after setting or replacing one,
// false for an invalid key and after a removal, which a null params asks for.
bool TessolBrowserModel::setPhotoThumbnail(const VXExploreKey& key, TessolBrowserPreviewParams* params) {
    if (!key.isValid()) return false;
    QMutexLocker lock(&mOverrideLock);
    auto it = mOverrides.find(key);
    if (!params) {
        if (it == mOverrides.end()) return false;
        it.value()->Release();
        mOverrides.erase(it);
        return false;
    }
    // The new reference is taken before the old one is released. If the same object is set again
    // and the map holds its last reference, the count goes 1, 2, 1 rather than reaching 0 in
    // between.
    params->AddRef();
    if (it != mOverrides.end()) {
        it.value()->Release();
        it.value() = params;
    } else {
        mOverrides.insert(key, params);
    }
    return true;
}

bool TessolBrowserModel::doesPhotoHaveOverride(const VXExploreKey& key) const {
    QMutexLocker lock(&mOverrideLock);
    return mOverrides.contains(key);
}

TessolBrowserPreviewParams* TessolBrowserModel::photoOverrideCopy(const VXExploreKey& key) const {
    QMutexLocker lock(&mOverrideLock);
    TessolBrowserPreviewParams* p = mOverrides.value(key, nullptr);
    // Added while the lock is held, so another thread cannot replace the entry and release the
    // last reference between lookup and AddRef. The caller must call Release on a non-null result.
    if (p) p->AddRef();
    return p;
}

VXExploreSortParams TessolBrowserModel::sortParams() const {
    // The copy is made under the lock, so a reader cannot see parameters half written by
    // setSortParams.
    QMutexLocker lock(&mSortLock);
    return mSortParams;
}

void TessolBrowserModel::setSortParams(const VXExploreSortParams& params) {
    QMutexLocker lock(&mSortLock);
    mSortParams = params;
}

#include "vx/widgets/browser/moc_TessolBrowserModel.cpp"
