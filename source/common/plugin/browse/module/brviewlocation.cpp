/*
 * Holds one browse position as a type plus the key, path, album name and album reference that go
 * with it, and turns it into an XML property list and back. The key and album setters give up the
 * held album, then replace key and type together. getData writes only the entries that fit the
 * current type; setData reads them into the same fields. A restored smart album is just a name
 * until smartAlbum() asks the catalog for it.
 */
#include "brviewlocation.h"

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"

namespace {

constexpr const char* kLocationTypeKey = "LocationType";
constexpr const char* kPathKey = "Path";
constexpr const char* kExploreKeyKey = "ExploreKey";
constexpr const char* kSmartAlbumKey = "SmartAlbum";

CFRef<CFStringRef> cfText(const QString& text) {
    return CFRef<CFStringRef>(VXQtCreateCFString(text));
}

// The text of a dictionary value that is a string; null QString otherwise.
QString textValue(CFDictionaryRef dict, const char* key) {
    CFRef<CFStringRef> k = cfText(QString::fromLatin1(key));
    // The Get call hands out a borrowed value, so it is not put in a CFRef. Its type is checked
    // before the cast because a property list can hold a number or a nested dictionary under the
    // same key.
    const void* value = CFDictionaryGetValue(dict, k.get());
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return QString();
    return VXQtStringFromCF(static_cast<CFStringRef>(value));
}

// Holds a reference to the shared catalog service until the end of the scope, which covers the
// early returns of its users. The pointer can be null and is tested before use. Keep it a plain
// local: a copy would release the same reference twice.
struct ServiceRef {
    VXExploreService* service = VXExploreService::sharedInstanceAddRef();
    ~ServiceRef() {
        if (service) service->Release();
    }
};

} // namespace

BRViewLocation::~BRViewLocation() {
    dropSmartAlbum();
}

void BRViewLocation::dropSmartAlbum() {
    if (mSmartAlbum) mSmartAlbum->Release();
    mSmartAlbum = nullptr;
}

// LocationType is written for each type, the rest as it applies: a folder with path and key gives
// 1, Path and ExploreKey; an album with a key gives 2 and ExploreKey; kAllAlbums gives just 5.
QByteArray BRViewLocation::getData() const {
    CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    const int32_t type = mLocationType;
    CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &type));
    // The dictionary's callbacks retain key and value, so the temporary CFRefs may release theirs
    // when the statement ends.
    CFDictionarySetValue(dict.get(), cfText(QString::fromLatin1(kLocationTypeKey)).get(), number.get());
    const bool keyed = type == kFolder || type == kAlbum || type == kSmartAlbum || type == kNimbrelItem;
    if (type == kFolder && !mPath.isEmpty())
        CFDictionarySetValue(dict.get(), cfText(QString::fromLatin1(kPathKey)).get(),
                             cfText(mPath.toString()).get());
    if (type == kSmartAlbum && !mSmartAlbumName.isEmpty())
        CFDictionarySetValue(dict.get(), cfText(QString::fromLatin1(kSmartAlbumKey)).get(),
                             cfText(mSmartAlbumName).get());
    if (keyed && mKey.isValid())
        CFDictionarySetValue(dict.get(), cfText(QString::fromLatin1(kExploreKeyKey)).get(),
                             cfText(mKey.toVariant().toString()).get());
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, dict.get()));
    if (!xml.get()) {
        VXLogWithParams(kVXLogError, "BRViewLocation", kVXErrUnknown,
                        "BRViewLocation::getData() xml not created.");
        return QByteArray();
    }
    // QByteArray copies the bytes, so the result outlives xml.
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())),
                      int(CFDataGetLength(xml.get())));
}

VXResult BRViewLocation::setData(const QByteArray& data) {
    CFRef<CFDataRef> bytes(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(data.constData()), CFIndex(data.size())));
    if (!bytes.get()) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    // Empty input skips the parser and ends as kVXErrUnreadable, like other unusable data, before
    // a field has been touched.
    CFRef<CFPropertyListRef> plist(
        data.isEmpty()
            ? nullptr
            : CFPropertyListCreateFromXMLData(nullptr, bytes.get(), kCFPropertyListImmutable, nullptr));
    if (!plist.get() || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) {
        VXLogWithParams(kVXLogError, "BRViewLocation", kVXErrUnreadable,
                        "BRViewLocation::setData() could not create the dictionary from the xml.");
        return kVXErrUnreadable;
    }
    auto dict = static_cast<CFDictionaryRef>(plist.get());
    int32_t type = kNone;
    CFRef<CFStringRef> typeKey = cfText(QString::fromLatin1(kLocationTypeKey));
    const void* number = CFDictionaryGetValue(dict, typeKey.get());
    // A missing or non-number entry leaves kNone, which then replaces the type held before.
    if (number && CFGetTypeID(number) == CFNumberGetTypeID())
        CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &type);
    mLocationType = type;
    const QString key = textValue(dict, kExploreKeyKey);
    if (!key.isEmpty()) mKey = VXExploreKey::fromVariant(key);
    const QString album = textValue(dict, kSmartAlbumKey);
    if (!album.isNull()) mSmartAlbumName = album;
    const QString path = textValue(dict, kPathKey);
    if (!path.isNull()) mPath = VXQtPath(path, true);
    return kVXNoErr;
}

void BRViewLocation::setKey(const VXExploreKey& key) {
    dropSmartAlbum();
    mKey = key;
    mLocationType = key.isValid() ? kFolder : kNone;
}

void BRViewLocation::setAlbumKey(const VXExploreKey& key) {
    dropSmartAlbum();
    mKey = key;
    mLocationType = key.isValid() ? kAlbum : kNone;
}

void BRViewLocation::setKeyAndType(const VXExploreKey& key, int32_t type) {
    dropSmartAlbum();
    mKey = key;
    mLocationType = type;
}

int32_t BRViewLocation::setSmartAlbum(VXExploreSmartAlbum* album) {
    // The new reference is taken before the old one is dropped. If the same album is set again and
    // this object holds its last reference, the other order would destroy it first.
    if (album) album->AddRef();
    dropSmartAlbum();
    mSmartAlbum = album;
    // Kept by name and key too, so a saved location finds the album again.
    mSmartAlbumName = album ? album->name() : QString();
    mKey = album ? album->key() : VXExploreKey();
    mLocationType = album ? kSmartAlbum : kNone;
    return mLocationType;
}

VXExploreSmartAlbum* BRViewLocation::smartAlbum() {
    // A lookup that finds nothing leaves mSmartAlbum null, so the next call asks again. A found
    // album is kept with the reference the lookup gave, which dropSmartAlbum() releases later.
    if (!mSmartAlbum && !mSmartAlbumName.isEmpty()) {
        ServiceRef catalog;
        if (catalog.service) {
            VXExploreSmartAlbum* found = nullptr;
            const VXResult err = catalog.service->getSmartAlbumByNameCopy(mSmartAlbumName, &found);
            if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
            mSmartAlbum = found;
        }
    }
    // One reference stays with this object; this second one is the caller's to release.
    if (mSmartAlbum) mSmartAlbum->AddRef();
    return mSmartAlbum;
}

VXQtPath BRViewLocation::path() const {
    if (!mKey.isValid()) return VXQtPath();
    ServiceRef catalog;
    if (!catalog.service) return VXQtPath();
    VXExploreBaseItem* item = nullptr;
    const VXResult err = catalog.service->readCopy(mKey, 0, &item);
    if (err) {
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        return VXQtPath();
    }
    VXQtPath path;
    if (item) {
        path = item->path();
        item->Release();
    }
    return path;
}

VXResult BRViewLocation::locationTypeForKey(const VXExploreKey& key, int32_t* type) {
    // Set before anything can fail, so the error returns leave kNone behind. The same value stands
    // when the read succeeds but yields no item.
    if (type) *type = kNone;
    ServiceRef catalog;
    if (!catalog.service) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    // The key alone settles this case and no item is read, yet the service must be present because
    // it is tested first.
    if (key.origin() == VXExploreKey::kOriginNimbrel) {
        if (type) *type = kNimbrelItem;
        return kVXNoErr;
    }
    VXExploreBaseItem* item = nullptr;
    // The type alone matters: a folder's photos are not read.
    const VXResult err = catalog.service->readCopy(key, kVXExploreReadWithoutChildren, &item);
    if (err) {
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        return err;
    }
    if (!item) return kVXNoErr;
    int32_t t = kNone;
    // The cloud test comes first, so a folder that is also a cloud object gives 9, not 1.
    if (item->isNimbrelObject())
        t = kNimbrelItem;
    else if (item->type() == kVXExploreItemFolder)
        t = kFolder;
    else if (item->type() == kVXExploreItemStaticAlbum)
        t = kAlbum;
    else if (item->type() == kVXExploreItemSmartAlbum)
        t = kSmartAlbum;
    item->Release();
    if (type) *type = t;
    return kVXNoErr;
}
