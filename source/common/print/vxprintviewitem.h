#pragma once
// The things the print module prints: one item per photo handed to print,
// or one item that stands for a module's open document, and the collection
// of one print run, kept in print order. Neither class locks: the print
// controller holds its mutex around every use.

#include <QList>
#include <QMap>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class KMFPluginInterface;
class VXCoreStackDocCtrlr;
class VXExplorePhoto;
class VXExploreService;

class VXPrintViewItem : public CBaseCore {
public:
    VXPrintViewItem() = default;

    // Fills the item from the catalog: path, photo, orientation, whether
    // the format is supported. 1005 for a key that is not a photo.
    VXResult readFromCatalog(VXExploreService* service, const VXExploreKey& key);
    // Fills the item for a file outside the catalog (a path handed over by
    // another application): the key is the path itself.
    VXResult readFromPath(const VXQtPath& path);

    bool needsLoad() const {
        return (mReloadRequested && mPreviewPending == 0) || (mPreviewPending == 0 && mImage == nullptr);
    }
    bool hasNoPixelSize() const { return mPixelSize.width() == 0 || mPixelSize.height() == 0; }
    void requestReload(bool softProof) {
        mReloadRequested = true;
        mPreviewPending = 0;
        mSoftProof = softProof;
    }

    VXImageRef image() const { return mImage; }
    void setImage(VXImageRef image); // retains the new, releases the old
    // Lets the preview go (its page is not shown): the item holds nothing,
    // so the next paint of its page loads it again from the start.
    void dropPreview() {
        setImage(nullptr);
        setColorProfile(nullptr);
        mColorConverted = false;
        mPreviewQuality = 0;
        mPreviewLevel = 0;
    }
    VXColorProfileRef colorProfile() const { return mColorProfile; }
    void setColorProfile(VXColorProfileRef profile);
    VXExplorePhoto* photo() const { return mPhoto; }
    void setPhoto(VXExplorePhoto* photo);
    // The edit-stack document browse built for the photo (its detail-view
    // cache), with the document it was built over: the print renders its
    // pixels and settings from them. Each setter takes a reference on the
    // new value and drops the old one.
    VXCoreStackDocCtrlr* stackDocCtrlr() const { return mStackDocCtrlr; }
    void setStackDocCtrlr(VXCoreStackDocCtrlr* ctrlr);
    VXDocRef stackDoc() const { return mStackDoc; }
    void setStackDoc(VXDocRef doc);

    VXExploreKey mKey;
    int32_t mOrder = -1;
    bool mPrintChecked = false;
    bool mWasCurrent = false;
    int32_t mPreviewPending = 0;
    int32_t mPreviewJobId = 0;
    bool mReloadRequested = false;
    QSize mPixelSize{0, 0};
    int32_t mPreviewQuality = 0; // 0 nothing, 1 thumbnail, 2 raw preview, 4 other preview
    int32_t mPreviewLevel = 0;   // 1 thumbnail, 2 fit size, 3 actual pixels
    bool mSupported = true;
    // The last load found the file unreadable: the placeholder is shown.
    bool mLoadFailed = false;
    int32_t mOrientation = 0;
    QSize mMetadataSize{0, 0};
    QString mPreviewUuid;
    VXQtPath mPath;
    KMFPluginInterface* mPluginInterface = nullptr; // not retained
    bool mColorConverted = true;
    int32_t mPageIndex = -1;
    bool mOnVisiblePage = false;
    bool mSoftProof = false;
    // What the detail-view cache said of the controller: the settings are
    // burned into its document's pixels, and it was built at full level
    // (the photo's own pixels at 100 %, not a fit-size preview).
    bool mCachedDocFlag = false;
    bool mCachedDocFull = false;
    // The catalog's facts were read (readPhotoInfo) since the last change.
    bool mMetadataRead = false;
    // The preview shows the edit-stack document's render (made again when
    // another document comes).
    bool mStackPreviewMade = false;

protected:
    ~VXPrintViewItem() override;

private:
    VXExplorePhoto* mPhoto = nullptr;
    VXImageRef mImage = nullptr;
    VXColorProfileRef mColorProfile = nullptr;
    VXCoreStackDocCtrlr* mStackDocCtrlr = nullptr; // one reference
    VXDocRef mStackDoc = nullptr;                  // one retain
};

class VXPrintViewItems : public CBaseCore {
public:
    VXPrintViewItems() = default;
    ~VXPrintViewItems() override;

    // Retains the item; it goes before the first item of the same or a
    // higher order.
    VXResult add(VXPrintViewItem* item);
    void remove(const VXExploreKey& key);
    void clear();
    void clearMarks();
    VXPrintViewItem* item(const VXExploreKey& key) const;
    VXPrintViewItem* currentItem() const;
    VXExploreKey currentKey() const { return mCurrentKey; }
    void setCurrent(const VXExploreKey& key);
    VXPrintViewItem* setPrintChecked(const VXExploreKey& key, bool checked);
    void requestReloadAll(bool softProof);
    // Appends the marked items in print order; every item leaves its page.
    void printList(std::vector<VXPrintViewItem*>* out);
    QList<VXExploreKey> keys() const;
    // A result view over the items' keys in print order (one reference for
    // the caller), for the filmstrip.
    VXResult createResultView(class VXExploreResultView** outView) const;
    int count() const { return int(mOrdered.size()); }
    const std::vector<VXPrintViewItem*>& ordered() const { return mOrdered; }

private:
    QMap<VXExploreKey, VXPrintViewItem*> mItems;
    std::vector<VXPrintViewItem*> mOrdered;
    VXExploreKey mCurrentKey;
};

// Holds one reference to a print item.
inline void VXPrintViewItemRelease(VXPrintViewItem* item) {
    if (item) item->Release();
}
