/*
 * Holds what the print dialog knows about each photo and keeps those photos in an ordered, keyed
 * collection. An item is filled from the catalog or from a plain file path; both ways end with a
 * key, a path, a supported flag, an orientation and the pixel size as the photo is shown. The
 * collection stores each item in a map for lookup by key and in a list sorted by mOrder for
 * walking, and one reference covers both. The current photo is remembered as a key, so it is
 * looked up afresh each time.
 */
#include "vxprintviewitem.h"

#include "vx/framework/VXExploreSearch.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"

namespace {
const char* const kViewItemSource = "source/common/vxprintviewitem";

// Callers pass their own __LINE__, so the log names the place of the failure and not this helper.
VXResult viewItemLogged(VXResult code, int line) {
    return VXLogEvent(code, kViewItemSource, line); // 1007 is passed without a line
}

// A format the image-format layer reads.
bool readableFormat(const QString& path) {
    return VXImageFormatGetTypeFromPath(QFile::encodeName(path).constData()) != 0;
}
} // namespace

// Gives back the references taken by the setters below; members that were never set are null and
// skipped.
VXPrintViewItem::~VXPrintViewItem() {
    if (mImage) VXImageRelease(mImage);
    if (mColorProfile) VXColorProfileRelease(mColorProfile);
    if (mPhoto) mPhoto->Release();
    if (mStackDocCtrlr) mStackDocCtrlr->Release();
    if (mStackDoc) VXDocRelease(mStackDoc);
}

void VXPrintViewItem::setStackDocCtrlr(VXCoreStackDocCtrlr* ctrlr) {
    // The new reference is taken before the old one is dropped. Setting the same object again
    // would otherwise free it when this item holds the last reference. The other setters keep this
    // order too.
    if (ctrlr) ctrlr->AddRef();
    if (mStackDocCtrlr) mStackDocCtrlr->Release();
    // A different controller makes the existing preview stale, while setting the same one keeps
    // it. The test has to come before the assignment.
    if (ctrlr != mStackDocCtrlr) mStackPreviewMade = false;
    mStackDocCtrlr = ctrlr;
}

void VXPrintViewItem::setStackDoc(VXDocRef doc) {
    if (doc) VXDocRetain(doc);
    if (mStackDoc) VXDocRelease(mStackDoc);
    mStackDoc = doc;
}

void VXPrintViewItem::setImage(VXImageRef image) {
    if (image) VXImageRetain(image);
    if (mImage) VXImageRelease(mImage);
    mImage = image;
}

void VXPrintViewItem::setColorProfile(VXColorProfileRef profile) {
    if (profile) VXColorProfileRetain(profile);
    if (mColorProfile) VXColorProfileRelease(mColorProfile);
    mColorProfile = profile;
}

void VXPrintViewItem::setPhoto(VXExplorePhoto* photo) {
    if (photo) photo->AddRef();
    if (mPhoto) mPhoto->Release();
    mPhoto = photo;
}

VXResult VXPrintViewItem::readFromCatalog(VXExploreService* service, const VXExploreKey& key) {
    // The key is set before anything can fail, so an item whose read failed can still be
    // identified by it.
    mKey = key;
    if (!service) return viewItemLogged(kVXErrNullObject, __LINE__);
    VXExploreBaseItem* read = nullptr;
    if (VXResult err = service->readCopy(key, 16, &read)) return viewItemLogged(err, __LINE__);
    VXExploreBaseItemOwner owner(read);
    if (!read) return viewItemLogged(kVXErrBadArgument, __LINE__);
    VXQtPath path;
    if (VXResult err = service->pathFromKey(key, &path)) return viewItemLogged(err, __LINE__);
    mPath = path;
    auto* photo = dynamic_cast<VXExplorePhoto*>(read);
    if (!photo) return viewItemLogged(kVXErrBadArgument, __LINE__);
    // The item takes a reference of its own here, because the owner above gives up the read copy
    // when this function returns.
    setPhoto(photo);
    // A corrupt photo or an unreadable format is not an error: the read succeeds and mSupported is
    // false.
    mSupported = !photo->corrupt() && readableFormat(path.toString());
    const int32_t orientation = photo->hasMetadata() ? photo->metadata().orientation : 0;
    // Orientation 0 means none was recorded and counts as 1, upright. Values 5 to 8 include a
    // quarter turn, so a photo stored as 6000 x 4000 with orientation 6 gets the size 4000 x 6000
    // below.
    mOrientation = orientation == 0 ? 1 : orientation;
    if (photo->hasMetadata()) mMetadataSize = QSize(photo->metadata().width, photo->metadata().height);
    // The size as the photo shows: a quarter turn swaps the stored sides.
    if (mOrientation >= 5 && mOrientation <= 8) mMetadataSize.transpose();
    return kVXNoErr;
}

VXResult VXPrintViewItem::readFromPath(const VXQtPath& path) {
    const QString text = path.toString();
    mKey = VXExploreKey(text, VXExploreKey::kOriginClient, 2);
    mPath = path;
    if (text.isEmpty() || !QFileInfo(text).isFile()) return viewItemLogged(kVXErrNotFound, __LINE__);
    mSupported = readableFormat(text);
    mOrientation = 1;
    // The photo's pixel size, as a catalogued photo's metadata gives it: the
    // watermark is sized against it before the full-size pixels are loaded.
    if (mSupported) {
        VXMetaDataRef metadata = nullptr;
        if (VXMetaDataCreateFromFile(QFile::encodeName(text).toStdString(), &metadata) == kVXNoErr &&
            metadata) {
            int32_t width = 0, height = 0;
            VXMetaDataGetDimensions(metadata, &width, &height);
            if (width > 0 && height > 0) mMetadataSize = QSize(width, height);
            // The file's orientation shows it as browse would.
            const int32_t orientation = VXMetaDataGetOrientation(metadata);
            // Values outside 1 to 8 are ignored and the upright default stays.
            if (orientation >= 1 && orientation <= 8) mOrientation = orientation;
            VXMetaDataRelease(metadata);
        }
        // Files without the size in their metadata: their header's.
        if (!mMetadataSize.isValid() || mMetadataSize.isEmpty()) {
            // QImageReader reports the stored size without applying the orientation, so this size
            // needs the same swap below as one taken from the metadata.
            const QSize header = QImageReader(text).size();
            if (header.width() > 0 && header.height() > 0) mMetadataSize = header;
        }
        if (mOrientation >= 5) mMetadataSize.transpose();
    }
    return kVXNoErr;
}

// ---- VXPrintViewItems ----------------------------------------------------------------------

VXPrintViewItems::~VXPrintViewItems() {
    clear();
}

VXResult VXPrintViewItems::add(VXPrintViewItem* item) {
    if (!item) return kVXErrNullObject;
    // Taken before the older item is released, so adding an item that is already in the collection
    // does not destroy it.
    item->AddRef();
    auto existing = mItems.find(item->mKey);
    if (existing != mItems.end()) {
        // One item per key: the newer one takes the place of the older.
        VXPrintViewItem* old = existing.value();
        mOrdered.erase(std::remove(mOrdered.begin(), mOrdered.end(), old), mOrdered.end());
        old->Release();
    }
    mItems.insert(item->mKey, item);
    // The list must stay sorted by mOrder for this search, so an item's mOrder must not change
    // while it is in here. Among equal orders the new item goes first: adding 3 to 1, 3, 5 puts it
    // at index 1.
    auto at = std::lower_bound(mOrdered.begin(), mOrdered.end(), item->mOrder,
                               [](const VXPrintViewItem* a, int32_t order) { return a->mOrder < order; });
    mOrdered.insert(at, item);
    return kVXNoErr;
}

void VXPrintViewItems::remove(const VXExploreKey& key) {
    auto it = mItems.find(key);
    if (it == mItems.end()) return;
    VXPrintViewItem* item = it.value();
    mItems.erase(it);
    // The item leaves both containers before its reference is dropped, so neither is left with a
    // dangling pointer.
    mOrdered.erase(std::remove(mOrdered.begin(), mOrdered.end(), item), mOrdered.end());
    item->Release();
}

void VXPrintViewItems::clear() {
    // The map shares the list's reference, so releasing along the list alone is enough.
    for (VXPrintViewItem* item : mOrdered)
        item->Release();
    mOrdered.clear();
    mItems.clear();
    mCurrentKey = VXExploreKey();
}

void VXPrintViewItems::clearMarks() {
    for (VXPrintViewItem* item : mOrdered) {
        item->mPrintChecked = false;
        item->mWasCurrent = false;
    }
}

VXPrintViewItem* VXPrintViewItems::item(const VXExploreKey& key) const {
    return mItems.value(key, nullptr);
}

VXPrintViewItem* VXPrintViewItems::currentItem() const {
    // Gives null when no photo is current, and also when the current one has been removed, since
    // remove leaves mCurrentKey as it is.
    return mItems.value(mCurrentKey, nullptr);
}

// An unknown key leaves no photo current. A found item is also marked mWasCurrent, and that mark
// stays when another photo becomes current, until clearMarks.
void VXPrintViewItems::setCurrent(const VXExploreKey& key) {
    VXPrintViewItem* found = item(key);
    if (!found) {
        mCurrentKey = VXExploreKey();
        return;
    }
    mCurrentKey = key;
    found->mWasCurrent = true;
}

VXPrintViewItem* VXPrintViewItems::setPrintChecked(const VXExploreKey& key, bool checked) {
    VXPrintViewItem* found = item(key);
    if (found) found->mPrintChecked = checked;
    return found;
}

void VXPrintViewItems::requestReloadAll(bool softProof) {
    for (VXPrintViewItem* item : mOrdered)
        item->requestReload(softProof);
}

// Resets the page index of every item, checked or not, even when out is null. Checked items are
// appended in mOrder order to what out already holds, without a reference, so they are valid only
// while the collection or another owner keeps them.
void VXPrintViewItems::printList(std::vector<VXPrintViewItem*>* out) {
    for (VXPrintViewItem* item : mOrdered) {
        item->mPageIndex = -1;
        if (item->mPrintChecked && out) out->push_back(item);
    }
}

VXResult VXPrintViewItems::createResultView(VXExploreResultView** outView) const {
    if (!outView) return kVXErrNullObject;
    auto* view = new VXExploreResultView;
    view->setSortedResultList(keys());
    *outView = view;
    return kVXNoErr;
}

// Walks the list and not the map, so the keys come out in mOrder order, which createResultView
// relies on for its sorted list.
QList<VXExploreKey> VXPrintViewItems::keys() const {
    QList<VXExploreKey> out;
    for (const VXPrintViewItem* item : mOrdered)
        out.append(item->mKey);
    return out;
}
