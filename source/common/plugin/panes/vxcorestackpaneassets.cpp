// Asset lists of a pane: category and item combos of the module's asset
// collections (borders, LUTs, skies, sun flares, textures). The pane takes
// a kind's collection on first use and keeps it until it is destroyed or
// the assets change. Without an asset manager, or when it gives no
// collection, every kind answers 1026 and changes nothing.

#include <QComboBox>

#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vxcorestackpane.h"

namespace {

// Index of a kind in the pane's collections, with its heading and the name
// a fallback asset is shown by.
struct KindInfo {
    KMFAssetKind kind;
    const char* userTitle;
    bool fallbackByDisplayName;
};
constexpr KindInfo kKinds[] = {
    {KMFAssetKind::kTextures, QT_TRANSLATE_NOOP("VXCoreStackPane", "--- My Textures ---"), false},
    {KMFAssetKind::kBorders, QT_TRANSLATE_NOOP("VXCoreStackPane", "--- My Borders ---"), true},
    {KMFAssetKind::kLuts, QT_TRANSLATE_NOOP("VXCoreStackPane", "--- My LUTs ---"), true},
    {KMFAssetKind::kSunFlares, QT_TRANSLATE_NOOP("VXCoreStackPane", "--- My Sun Flares ---"), false},
    {KMFAssetKind::kSkies, QT_TRANSLATE_NOOP("VXCoreStackPane", "--- My Skys ---"), false},
};

int slotOf(KMFAssetKind kind) {
    return int(kind);
}

} // namespace

void VXCoreStackPane::releaseAssetCollections() {
    for (const KindInfo& k : kKinds) {
        KMFAssetCollection*& held = mAssets[slotOf(k.kind)];
        if (held && mAssetMgr) mAssetMgr->releaseCollection(k.kind, held);
        held = nullptr;
    }
}

// The kind's collection, taken on first use; null (1026 logged by the
// caller) without manager or collection.
static KMFAssetCollection* collectionFor(KMFAssetMgr* mgr, KMFAssetCollection*& held, KMFAssetKind kind) {
    if (!held && mgr) held = mgr->copyCollection(kind);
    return held;
}

VXResult VXCoreStackPane::loadCategoryCombo(int kind, QComboBox* combo) {
    const KindInfo& k = kKinds[kind];
    KMFAssetCollection* collection = collectionFor(mAssetMgr, mAssets[kind], k.kind);
    if (!collection || !combo) return VX_LOG_EVENT(kVXErrNullObject);
    collection->loadCategoryComboWithFileData(combo, tr(k.userTitle));
    return kVXNoErr;
}

VXResult VXCoreStackPane::loadItemCombo(int kind, const QString& category, bool user, QComboBox* combo) {
    KMFAssetCollection* collection = collectionFor(mAssetMgr, mAssets[kind], kKinds[kind].kind);
    if (!collection || !combo) return VX_LOG_EVENT(kVXErrNullObject);
    collection->loadItemComboWithFileData(category, user, combo);
    return kVXNoErr;
}

VXResult VXCoreStackPane::reloadAssets(int kind, QString& category, QString& item, bool& user) {
    const KindInfo& k = kKinds[kind];
    // Every kind checks its manager and collection: a list of skies, flares
    // or textures without them is as missing as one of borders.
    if (!mAssetMgr) return VX_LOG_EVENT(kVXErrNullObject);
    KMFAssetCollection*& held = mAssets[kind];
    if (held) mAssetMgr->releaseCollection(k.kind, held);
    held = mAssetMgr->copyCollection(k.kind);
    if (!held) return VX_LOG_EVENT(kVXErrNullObject);
    if (KMFAsset* found = held->itemWithCategoryCopy(category, item, user)) {
        item = found->assetPath().filename();
        found->Release();
        return kVXNoErr;
    }
    KMFAsset* first = held->firstCategoryWithItemCopy();
    if (!first) return kVXNoErr;
    category = first->parentDisplayName();
    item = k.fallbackByDisplayName ? first->displayName() : first->assetPath().filename();
    user = first->user();
    first->Release();
    return kVXNoErr;
}

#define VX_PANE_ASSET_KIND(Name, Kind)                                                                       \
    VXResult VXCoreStackPane::load##Name##CategoryCombo(QComboBox* combo) {                                  \
        return loadCategoryCombo(slotOf(KMFAssetKind::Kind), combo);                                         \
    }                                                                                                        \
    VXResult VXCoreStackPane::load##Name##ItemCombo(const QString& category, bool user, QComboBox* combo) {  \
        return loadItemCombo(slotOf(KMFAssetKind::Kind), category, user, combo);                             \
    }                                                                                                        \
    VXResult VXCoreStackPane::reload##Name##Assets(QString& category, QString& item, bool& user) {           \
        return reloadAssets(slotOf(KMFAssetKind::Kind), category, item, user);                               \
    }

VX_PANE_ASSET_KIND(Texture, kTextures)
VX_PANE_ASSET_KIND(Border, kBorders)
VX_PANE_ASSET_KIND(Lut, kLuts)
VX_PANE_ASSET_KIND(SunFlare, kSunFlares)
VX_PANE_ASSET_KIND(Sky, kSkies)
#undef VX_PANE_ASSET_KIND
