#pragma once
// The items of the catalog as callers read and write them: copies taken with
// VXExploreService::readCopy, changed by their setters and written back with
// VXExploreService::update. An item remembers which groups of fields its
// setters changed (changedMask), so an update with the item's own mask
// writes only those. Items are reference counted (one reference for whoever
// read or made them) and carry a lock for callers that share one copy
// between threads (VXExploreItemLocker).

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

// Item types, the same numbers as the item type of VXExploreKey.
enum VXExploreItemType : int32_t {
    kVXExploreItemUnknown = 0,
    kVXExploreItemFolder = 1,
    kVXExploreItemPhoto = 2,
    kVXExploreItemStaticAlbum = 3,
    kVXExploreItemSmartAlbum = 5,
    kVXExploreItemVersion = 6,
    kVXExploreItemVideo = 7,
};

// The groups of fields an update writes (its field mask).
enum VXExploreWriteMask : uint32_t {
    kVXExploreWriteName = 1,           // the name shown to the user
    kVXExploreWriteLocation = 2,       // file path, parent folder, a version's source photo
    kVXExploreWriteDates = 4,          // creation, modification and file dates
    kVXExploreWriteDeleted = 8,        // the deleted mark
    kVXExploreWriteAlbum = 32,         // album members, album parent and smart-album query
    kVXExploreWriteCloud = 128,        // the cloud-sync fields
    kVXExploreWriteProperties = 256,   // metadata properties, edit-settings mask, blurhash, keywords
    kVXExploreWriteDimensions = 16384, // pixel size and lens (they also change what searches find)
    kVXExploreWriteAll = 0xffffffffu,
};

// The metadata properties the catalog keeps per photo.
struct VXExploreMetadata {
    int32_t orientation = 0; // EXIF orientation 1..8, 0 unknown
    int32_t cameraOrientation = 0;
    QString make;
    QString model;
    QString lensMake;
    QString lensModel;
    int32_t width = 0;
    int32_t height = 0;
    QString colorProfile; // ICC name
    int32_t colorProfileEnum = 0;
    QStringList keywords;
    QDateTime captureDate;
    QDateTime changedDate;
    bool operator==(const VXExploreMetadata& o) const;
    bool operator!=(const VXExploreMetadata& o) const { return !(*this == o); }
};

struct VXMetaData;
// The catalog's properties of an image's metadata block (orientation,
// camera and lens texts, pixel size, colour-profile code, capture and change
// dates, keywords); fields the block lacks stay empty.
VXResult VXExploreMetadataFromVXMetaData(VXMetaData* metadata, VXExploreMetadata* properties);
// The catalog's properties of the XMP sidecar that stands beside the image
// at `imagePath` (the image itself need not exist).
VXResult VXExploreMetadataReadSidecar(const std::string& imagePath, VXExploreMetadata* properties);
// What a sidecar says over the catalog's properties: its orientation, its
// camera and lens texts and its keywords replace those in `properties` where
// it has them.
void VXExploreMetadataMergeSidecar(const VXExploreMetadata& sidecar, VXExploreMetadata* properties);
// A new metadata block (one reference for the caller) holding what a file
// written from a catalogued photo takes from the catalog: the camera and
// lens texts. Pixel size and orientation are left out, since a written
// file's are those of the pixels it holds.
VXResult VXExploreMetadataCreateVXMetaData(const VXExploreMetadata& properties, VXMetaData** out);

class VXExploreBaseItem : public CBaseCore {
public:
    // A new item that is not in the catalog yet; update stores it. A new item
    // gets a fresh GUID.
    static VXExploreBaseItem* create(VXExploreItemType type);

    VXExploreItemType type() const { return mType; }
    QString guid() const { return mGuid; }
    // Its catalog key (origin catalog, the GUID as text).
    VXExploreKey key() const;
    QString name() const { return mName; }
    VXQtPath path() const { return mPath; }
    QString parentGuid() const { return mParentGuid; }
    bool deleted() const { return mDeleted; }
    int32_t ndeSettings() const { return mNdeSettings; }
    QString blurhash() const { return mBlurhash; }
    bool isNimbrelObject() const { return mNimbrel; }
    QDateTime dateCreated() const { return mDateCreated; }
    QDateTime dateModified() const { return mDateModified; }
    QDateTime fileModified() const { return mFileModified; }
    const VXExploreMetadata& metadata() const { return mMetadata; }
    bool hasMetadata() const { return mHasMetadata; }
    // True when the item is stored in the catalog (read, or written once).
    bool isStored() const { return mStored; }

    void setName(const QString& name);
    void setPath(const VXQtPath& path);
    void setParentGuid(const QString& guid);
    void setDeleted(bool deleted);
    void setNdeSettings(int32_t mask);
    void setBlurhash(const QString& hash);
    void setNimbrel(bool nimbrel);
    void setDates(const QDateTime& created, const QDateTime& modified, const QDateTime& fileModified);
    void setMetadata(const VXExploreMetadata& metadata);
    // Lens and pixel size answer whether they changed anything.
    bool setLens(const QString& make, const QString& model);
    bool setDimensions(int32_t width, int32_t height);

    bool isChanged() const { return mChanged != 0; }
    uint32_t changedMask() const { return mChanged; }
    void clearChanged() { mChanged = 0; }

    QMutex* itemLock() { return &mLock; }

protected:
    explicit VXExploreBaseItem(VXExploreItemType type) : mType(type) {}
    void markChanged(uint32_t groups) { mChanged |= groups; }
    ~VXExploreBaseItem() override = default;

private:
    friend class VXExploreService;
    friend class VXExploreStore;
    // An empty item of the class for `type` (null for a type the catalog
    // does not keep).
    static VXExploreBaseItem* newOfType(VXExploreItemType type);

    VXExploreItemType mType;
    QString mGuid;
    QString mName;
    VXQtPath mPath;
    QString mParentGuid;
    bool mDeleted = false;
    int32_t mNdeSettings = 0;
    QString mBlurhash;
    bool mNimbrel = false;
    QDateTime mDateCreated;
    QDateTime mDateModified;
    QDateTime mFileModified;
    VXExploreMetadata mMetadata;
    bool mHasMetadata = false;
    bool mStored = false;
    uint32_t mChanged = 0;
    QMutex mLock;
};

// A photo or a video.
class VXExplorePhoto : public VXExploreBaseItem {
public:
    explicit VXExplorePhoto(VXExploreItemType type = kVXExploreItemPhoto) : VXExploreBaseItem(type) {}
    void setColorProfile(const QString& iccName);
};

// A version of a photo: its own name, settings and metadata over the file of
// its source photo (original()).
class VXExploreVersion : public VXExplorePhoto {
public:
    VXExploreVersion() : VXExplorePhoto(kVXExploreItemVersion) {}
    QString original() const { return mOriginal; }
    void setOriginal(const QString& guid);

private:
    friend class VXExploreStore;
    QString mOriginal;
};

class VXExploreFolder : public VXExploreBaseItem {
public:
    VXExploreFolder() : VXExploreBaseItem(kVXExploreItemFolder) {}
};

// A static album (members listed) or a smart album (members found by its
// query). Albums nest: the parent GUID is the enclosing album's.
class VXExploreAlbum : public VXExploreBaseItem {
public:
    explicit VXExploreAlbum(VXExploreItemType type = kVXExploreItemStaticAlbum) : VXExploreBaseItem(type) {}
    QList<VXExploreKey> items() const { return mItems; }
    void setItems(const QList<VXExploreKey>& items);
    void addItem(const VXExploreKey& key);
    // Takes a member out by its key or, when the key is empty, its GUID;
    // false when it was not a member.
    bool removeItem(const VXExploreKey& key, const QString& guid);
    QString query() const { return mQuery; }
    void setQuery(const QString& query);

private:
    friend class VXExploreStore;
    QList<VXExploreKey> mItems;
    QString mQuery;
};

// Holds an item's lock for a scope.
class VXExploreItemLocker {
public:
    explicit VXExploreItemLocker(VXExploreBaseItem* item) : mItem(item) {
        if (mItem) mItem->itemLock()->lock();
    }
    ~VXExploreItemLocker() {
        if (mItem) mItem->itemLock()->unlock();
    }
    VXExploreItemLocker(const VXExploreItemLocker&) = delete;
    VXExploreItemLocker& operator=(const VXExploreItemLocker&) = delete;

private:
    VXExploreBaseItem* mItem;
};
