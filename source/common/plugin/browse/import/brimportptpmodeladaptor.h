#pragma once
// The camera browser's model: the grid's questions answered from the open
// device's import content. Thumbnails are the device's previews the data
// thread stored in the items, scaled for the cells here; the scaled images
// are kept for as many cells as the controller says (its column rule).

#include <QHash>
#include <QSet>
#include <QImage>
#include <QString>

#include <functional>

#include "brimportcontrollers.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

class BRImportContent;
class BRImportSourceManagerLinux;

class BRImportPtpModelAdaptor : public TessolBrowserModel {
    Q_OBJECT
public:
    using ItemChangedCallback = std::function<void(const VXExploreKey&)>;
    BRImportPtpModelAdaptor(BRImportSourceManagerLinux* manager, IBRImportDialogController* dialog);
    ~BRImportPtpModelAdaptor() override;

    // The grid's key of an item key, and back.
    static VXExploreKey keyOf(const QString& itemKey) { return VXExploreKey(itemKey, 0, 2); }

    virtual VXResult openSource(const QString& sourceId);
    void closeSource();
    QString sourceId() const { return mSourceId; }
    // Every photo and video of the content, in its order.
    QList<VXExploreKey> allKeys();
    // The files found since the last call (their keys).
    VXResult takeNewItems(QList<VXExploreKey>* added);
    // By name, in descending natural case-insensitive order.
    void sortKeysByName(QList<VXExploreKey>* keys);
    bool hasFoundItems();
    bool readStopped(VXResult* result);
    bool itemChecked(const VXExploreKey& key);
    bool itemAlreadyImported(const VXExploreKey& key);
    VXResult setItemsChecked(const QList<VXExploreKey>& keys, bool checked);
    VXResult checkAll();
    VXResult checkNone();
    VXResult setDoNotImportDuplicates(bool exclude);
    int32_t checkedCount();
    // Installed in the source manager (a copy); empty clears it. Called on
    // the camera data thread.
    void setItemChangedCallback(ItemChangedCallback callback);
    // How many scaled thumbnails are kept.
    void setCacheLimit(int32_t cells) { mCacheLimit = cells > 0 ? cells : 1; }
    int32_t cacheLimit() const { return mCacheLimit; }

    void clearLocalResizedImageCache() override { mScaled.clear(); }
    bool isContainer(const VXExploreKey& key) override;
    VXResult createScene(const VXExploreKey& key, TessolBrowserControllerScene** scene) override;
    QImage imageForItem(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                        const QSize& cellSize, bool anySize) override;
    QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) override;
    VXQtPath getObjectPathByID(const VXExploreKey&) override { return {}; }
    QString getTooltipByID(const VXExploreKey&) override { return {}; }
    void clearThumbnailProcessing() override {}
    void invalidateFullThumbnail(const VXExploreKey& key) override { mScaled.remove(key.value()); }

protected:
    BRImportSourceManagerLinux* mManager;
    BRImportContent* mContent = nullptr;
    QString mSourceId;
    // Why the last open failed (0 when it did not): the read it would have
    // made counts as stopped with this code.
    VXResult mOpenResult = kVXNoErr;
    IBRImportDialogController* mDialog;

private:
    ItemChangedCallback mItemChanged;
    QSize mThumbnailSize;
    QHash<QString, QImage> mScaled; // the cells' scaled thumbnails
    QList<QString> mScaledOrder;    // oldest first
    QSet<QString> mRequested;       // thumbnails asked of the device once
    int32_t mCacheLimit = 64;
};
