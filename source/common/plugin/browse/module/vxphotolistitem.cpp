/*
 * Resolves a catalog key into an entry that holds the photo item, its file path and its location.
 * The default constructor leaves an entry empty; init fills it, and isValid then checks the parts
 * together with the file on disk. Copying, assignment and destruction all go through setPhoto and
 * setLocation, which keep the two reference counts balanced.
 */
#include "vxphotolistitem.h"

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"

namespace {

// The catalog's read flags for an entry's item.
constexpr uint32_t kListItemReadFlags = 16;

} // namespace

VXPhotoListItem::VXPhotoListItem(const VXPhotoListItem& other)
    : CBaseCore(), mKey(other.mKey), mPath(other.mPath) {
    setLocation(other.mLocation);
    setPhoto(other.mPhoto);
}

VXPhotoListItem& VXPhotoListItem::operator=(const VXPhotoListItem& other) {
    if (this == &other) return *this;
    mKey = other.mKey;
    mPath = other.mPath;
    setLocation(other.mLocation);
    setPhoto(other.mPhoto);
    return *this;
}

VXPhotoListItem::~VXPhotoListItem() {
    setLocation(nullptr);
    setPhoto(nullptr);
}

// The new reference is taken before the old one is dropped, so setting the photo already held
// cannot bring its count to zero in between. Null just lets the old photo go; the destructor
// relies on that.
void VXPhotoListItem::setPhoto(VXExplorePhoto* photo) {
    if (photo) photo->AddRef();
    if (mPhoto) mPhoto->Release();
    mPhoto = photo;
}

void VXPhotoListItem::setLocation(VXPhotoLocation* location) {
    if (location) location->AddRef();
    if (mLocation) mLocation->Release();
    mLocation = location;
}

VXResult VXPhotoListItem::init(const VXExploreKey& key) {
    mKey = key;
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    VXExploreBaseItem* item = nullptr;
    VXQtPath path;
    VXResult err = catalog->readCopy(key, kListItemReadFlags, &item);
    // A key whose item was deleted meanwhile reads as no item.
    if (err == kVXNoErr && !item) err = kErrNoItem;
    if (err == kVXNoErr) err = catalog->pathFromKey(key, &path);
    catalog->Release();
    // The owner holds the reference readCopy gave, so each return below drops it; setPhoto takes
    // the entry's own.
    VXExploreBaseItemOwner owner(item);
    if (err != kVXNoErr) return VXLogEvent(err, __FILE__, __LINE__);

    mPath = path;
    auto* photo = dynamic_cast<VXExplorePhoto*>(item);
    if (!photo) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    setPhoto(photo);

    VXPhotoLocation* location = nullptr;
    err = VXPhotoLocationFactory::initialize(key, &location);
    if (err != kVXNoErr) return VXLogEvent(err, __FILE__, __LINE__);
    setLocation(location);
    location->Release();
    return kVXNoErr;
}

bool VXPhotoListItem::isValid() const {
    return mKey.isValid() && mPhoto && mLocation && !mPath.isEmpty() && mPath.exists();
}
