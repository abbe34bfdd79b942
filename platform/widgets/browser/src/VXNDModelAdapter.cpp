/*
 * Presents the categories and presets of the preset store as a browser model. rowsOf() reads one
 * level, applies the category filter and records each row's name and parent in mListed; labels and
 * paths are later answered from that record without asking the store. createScene() turns the same
 * rows into model items. Store messages arrive through the nested listener and come out as
 * storeChanged on the adapter's thread.
 */
#include "vx/widgets/browser/VXNDModelAdapter.h"

#include <QMetaObject>
#include <QSet>

#include <mutex>

#include "vx/core/VXLog.h"

// Passes store messages on while the adapter lives; runs on the store's
// delivery thread, so the adapter hears of them through a queued call.
class VXNDModelAdapter::Listener : public IVXNDServiceListener {
public:
    explicit Listener(VXNDModelAdapter* adapter) : mAdapter(adapter) {}
    void messageReceived(const VXNDServiceMsg& message) override {
        // The lock is held while the call is queued, so detach() cannot return halfway through and
        // leave a dying adapter in use.
        std::lock_guard<std::mutex> lock(mLock);
        if (!mAdapter) return;
        for (const VXNDServiceRecord& record : message.records) {
            switch (record.type) {
            case VXNDServiceRecord::kPresetAdded:
            case VXNDServiceRecord::kPresetDeleted:
            case VXNDServiceRecord::kPresetChanged:
            case VXNDServiceRecord::kCategorySaved:
            case VXNDServiceRecord::kCategoryDeleted:
            case VXNDServiceRecord::kPresetsIngested:
                // One signal is enough for a whole message, because storeChanged does not say
                // which record changed; the remaining records are not looked at.
                QMetaObject::invokeMethod(mAdapter, "storeChanged", Qt::QueuedConnection);
                return;
            default:
                break;
            }
        }
    }
    // The adapter's destructor calls this before it unregisters: nothing
    // reaches an adapter being destroyed.
    void detach() {
        std::lock_guard<std::mutex> lock(mLock);
        mAdapter = nullptr;
    }

private:
    std::mutex mLock;
    VXNDModelAdapter* mAdapter;
};

namespace {

QString listedId(const VXExploreKey& key) {
    // The item type is part of the id, so a category and a preset with the same identifier keep
    // separate entries in mListed.
    return QString::number(key.itemType()) + QLatin1Char(':') + key.value();
}

} // namespace

VXNDModelAdapter::VXNDModelAdapter(QObject* parent, VXNDService* service)
    : TessolBrowserModel(parent), mService(service ? service : VXNDService::sharedInstance()) {
    setIsBrowser(true);
    if (mService) {
        // The adapter holds its own reference to the service, whether it was passed in or is the
        // shared one; the destructor gives it back.
        mService->AddRef();
        mListener = new Listener(this);
        mService->addListener(mListener);
    }
    // A preset changed in the store shows as it is now.
    connect(this, &VXNDModelAdapter::storeChanged, this, [this] {
        // Previews matter only with a target set; without one, imageForItem() answers from the
        // placeholder.
        if (!mTargetGuid.isEmpty()) dropPreviews();
    });
}

VXNDModelAdapter::~VXNDModelAdapter() {
    if (mListener) {
        // The order matters: detach first so that no further message reaches the adapter, then
        // unregister, then drop the listener. The service is released last because
        // removeListener() still needs it.
        mListener->detach();
        if (mService) mService->removeListener(mListener);
        mListener->Release();
    }
    if (mService) mService->Release();
}

VXExploreKey VXNDModelAdapter::categoryKey(const QString& categoryId) {
    return categoryId.isEmpty() ? VXExploreKey()
                                : VXExploreKey(categoryId, VXExploreKey::kOriginClient, kCategoryItemType);
}

VXExploreKey VXNDModelAdapter::presetKey(const QString& presetId) {
    return presetId.isEmpty() ? VXExploreKey()
                              : VXExploreKey(presetId, VXExploreKey::kOriginClient, kPresetItemType);
}

bool VXNDModelAdapter::acceptsCategory(const VXNDPresetCategory* category) const {
    if (!category) return false;
    // Style categories and other categories are not mixed: mListsStyles picks which of the two
    // kinds is accepted.
    if ((category->usage() == kVXNDUsageStyle) != mListsStyles) return false;
    const QStringList ids = category->pluginIDs();
    // Without a plugin filter, only categories that name no plugin are accepted. With the filter
    // {A}, a category for {A, B} passes because one match is enough, and one that names no plugin
    // is left out.
    if (mPluginFilter.isEmpty()) return ids.isEmpty();
    for (const QString& id : ids)
        if (mPluginFilter.contains(id)) return true;
    return false;
}

VXResult VXNDModelAdapter::rowsOf(const VXExploreKey& category, QList<Row>* rows) {
    // The rows are emptied before any check. If reading the presets fails, the subcategories
    // already found stay in the list, so callers must go by the result and not by the rows.
    rows->clear();
    if (!mService) return VX_LOG_EVENT(kVXErrNullObject);
    // An invalid key stands for the top level and is allowed; a valid key must be a category's, so
    // a preset key is refused.
    if (category.isValid() && !isCategoryKey(category)) return VX_LOG_EVENT(kVXErrBadArgument);
    const QString id = category.value();
    if (!id.isEmpty()) {
        // A category the filter leaves out is not opened by its key either.
        VXNDCategoryOwner held;
        if (VXResult err = mService->getCategoryByUUIDCopy(id, held.out())) return VX_LOG_EVENT(err);
        if (!held.get() || !acceptsCategory(held.get())) return kVXErrNotFound;
    }
    VXNDCategoryIterator* categories = nullptr;
    if (VXResult err = VXNDUtilities::categoryIteratorCreate(id, false, false, &categories, mService)) {
        // The category went away meanwhile: nothing to list, said once by
        // the caller.
        if (err != kVXErrNotFound && err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    VXNDPresetCategory* sub = nullptr;
    while (categories->next(&sub)) {
        if (!acceptsCategory(sub)) continue;
        Row row{categoryKey(sub->getUUID()), sub->getUUID(), sub->name(), true};
        mListed.insert(listedId(row.key), {row.name, category});
        rows->append(row);
    }
    categories->Release();
    if (id.isEmpty()) return kVXNoErr; // the top level holds no presets
    VXNDPresetIterator* presets = nullptr;
    if (VXResult err = VXNDUtilities::presetIteratorCreate(id, &presets, mService)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    VXNDPresetWrapper* preset = nullptr;
    while (presets->next(&preset)) {
        // Presets hidden from the user are skipped before they are recorded, so listing them adds
        // no name or parent to mListed.
        if (!preset || !preset->isVisibleToUser()) continue;
        Row row{presetKey(preset->getUUID()), preset->getUUID(), preset->name(), false};
        mListed.insert(listedId(row.key), {row.name, category});
        rows->append(row);
    }
    presets->Release();
    return kVXNoErr;
}

QString VXNDModelAdapter::nameOf(const VXExploreKey& key) const {
    // A key that has not been listed yields a default entry, so the name is empty.
    return mListed.value(listedId(key)).name;
}

VXExploreKey VXNDModelAdapter::listedUnder(const VXExploreKey& key) const {
    return mListed.value(listedId(key)).under;
}

QString VXNDModelAdapter::categoryPath(const VXExploreKey& category) const {
    QStringList names;
    QSet<QString> seen; // a listing never holds a cycle; this only guards the walk
    // Follows the recorded parents up until the invalid key of the top level, putting each name in
    // front. A category Warm listed under Film gives "Film/Warm". The path reaches only as far as
    // the levels that have been listed.
    for (VXExploreKey walk = category; walk.isValid() && !seen.contains(walk.value());
         walk = listedUnder(walk)) {
        seen.insert(walk.value());
        names.prepend(nameOf(walk));
    }
    return names.join(QLatin1Char('/'));
}

VXResult VXNDModelAdapter::createScene(const VXExploreKey& key, TessolBrowserControllerScene** scene) {
    if (!scene) return VX_LOG_EVENT(kVXErrBadArgument);
    *scene = nullptr;
    QList<Row> rows;
    // The caller's pointer was set to null above, so it stays null if listing fails, and a partly
    // filled row list is dropped.
    if (VXResult err = rowsOf(key, &rows)) return err;
    auto* made = new TessolBrowserControllerScene();
    for (const Row& row : rows) {
        TessolBrowserModelItem* item =
            row.category ? static_cast<TessolBrowserModelItem*>(new TessolBrowserModelItemFolder())
                         : new TessolBrowserModelItemFile();
        item->setKey(row.key);
        made->push_back(item);
        // The creating reference is given up once the item has been added to the scene; releasing
        // it earlier could destroy the item.
        item->Release();
    }
    *scene = made;
    return kVXNoErr;
}

QImage VXNDModelAdapter::scaledPlaceholder(const QSize& size) const {
    if (mPlaceholder.isNull() || !size.isValid()) return {};
    return mPlaceholder.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage VXNDModelAdapter::imageForItem(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                                      const QSize& cellSize, bool anySize) {
    Q_UNUSED(renderContext);
    Q_UNUSED(anySize);
    if (!isPresetKey(key)) return QImage();
    // With no target the scaled placeholder stands in for every preset; with one, the preview is
    // made for this preset. Keys that are not presets were answered above with a null image.
    return mTargetGuid.isEmpty() ? scaledPlaceholder(cellSize) : presetPreview(key.value(), cellSize);
}

QImage VXNDModelAdapter::previewForFolder(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                                          const QSize& cellSize, int32_t unused) {
    Q_UNUSED(key);
    Q_UNUSED(renderContext);
    Q_UNUSED(cellSize);
    Q_UNUSED(unused);
    return {};
}

QString VXNDModelAdapter::labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) {
    // Apart from the type for no label, every label type gets the recorded name, which is empty
    // until the item has been listed.
    if (type == kTessolLabelNone) return {};
    return nameOf(key);
}

#include "vx/widgets/browser/moc_VXNDModelAdapter.cpp"
