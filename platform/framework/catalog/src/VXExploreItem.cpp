#include "vx/framework/VXExploreItem.h"

#include <QUuid>

#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXMetaDataIO.h"

bool VXExploreMetadata::operator==(const VXExploreMetadata& o) const {
    return orientation == o.orientation && cameraOrientation == o.cameraOrientation && make == o.make &&
           model == o.model && lensMake == o.lensMake && lensModel == o.lensModel && width == o.width &&
           height == o.height && colorProfile == o.colorProfile && colorProfileEnum == o.colorProfileEnum &&
           keywords == o.keywords && captureDate == o.captureDate && changedDate == o.changedDate;
}

VXExploreBaseItem* VXExploreBaseItem::newOfType(VXExploreItemType type) {
    switch (type) {
    case kVXExploreItemPhoto:
    case kVXExploreItemVideo:
        return new VXExplorePhoto(type);
    case kVXExploreItemVersion:
        return new VXExploreVersion();
    case kVXExploreItemFolder:
        return new VXExploreFolder();
    case kVXExploreItemStaticAlbum:
    case kVXExploreItemSmartAlbum:
        return new VXExploreAlbum(type);
    default:
        return nullptr;
    }
}

VXExploreBaseItem* VXExploreBaseItem::create(VXExploreItemType type) {
    VXExploreBaseItem* item = newOfType(type);
    if (!item) return nullptr;
    item->mGuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    item->mDateCreated = now;
    item->mDateModified = now;
    item->mChanged = kVXExploreWriteAll;
    return item;
}

VXExploreKey VXExploreBaseItem::key() const {
    VXExploreKey k(mGuid, VXExploreKey::kOriginCatalog, mType);
    k.setGuid(true);
    return k;
}

void VXExploreBaseItem::setName(const QString& name) {
    if (name == mName) return;
    mName = name;
    mChanged |= kVXExploreWriteName;
}

void VXExploreBaseItem::setPath(const VXQtPath& path) {
    if (path == mPath) return;
    mPath = path;
    mChanged |= kVXExploreWriteLocation;
}

void VXExploreBaseItem::setParentGuid(const QString& guid) {
    if (guid == mParentGuid) return;
    mParentGuid = guid;
    mChanged |= kVXExploreWriteLocation;
}

void VXExploreBaseItem::setDeleted(bool deleted) {
    if (deleted == mDeleted) return;
    mDeleted = deleted;
    mChanged |= kVXExploreWriteDeleted;
}

void VXExploreBaseItem::setNdeSettings(int32_t mask) {
    if (mask == mNdeSettings) return;
    mNdeSettings = mask;
    mChanged |= kVXExploreWriteProperties;
}

void VXExploreBaseItem::setBlurhash(const QString& hash) {
    if (hash == mBlurhash) return;
    mBlurhash = hash;
    mChanged |= kVXExploreWriteProperties;
}

void VXExploreBaseItem::setNimbrel(bool nimbrel) {
    if (nimbrel == mNimbrel) return;
    mNimbrel = nimbrel;
    mChanged |= kVXExploreWriteCloud;
}

void VXExploreBaseItem::setDates(const QDateTime& created, const QDateTime& modified,
                                 const QDateTime& fileModified) {
    mDateCreated = created;
    mDateModified = modified;
    mFileModified = fileModified;
    mChanged |= kVXExploreWriteDates;
}

void VXExploreBaseItem::setMetadata(const VXExploreMetadata& metadata) {
    if (mHasMetadata && metadata == mMetadata) return;
    mMetadata = metadata;
    mHasMetadata = true;
    mChanged |= kVXExploreWriteProperties;
}

bool VXExploreBaseItem::setLens(const QString& make, const QString& model) {
    if (mHasMetadata && make == mMetadata.lensMake && model == mMetadata.lensModel) return false;
    mMetadata.lensMake = make;
    mMetadata.lensModel = model;
    mHasMetadata = true;
    mChanged |= kVXExploreWriteProperties | kVXExploreWriteDimensions;
    return true;
}

bool VXExploreBaseItem::setDimensions(int32_t width, int32_t height) {
    if (mHasMetadata && width == mMetadata.width && height == mMetadata.height) return false;
    mMetadata.width = width;
    mMetadata.height = height;
    mHasMetadata = true;
    mChanged |= kVXExploreWriteProperties | kVXExploreWriteDimensions;
    return true;
}

void VXExplorePhoto::setColorProfile(const QString& iccName) {
    VXExploreMetadata m = metadata();
    m.colorProfile = iccName;
    setMetadata(m);
}

void VXExploreVersion::setOriginal(const QString& guid) {
    if (guid == mOriginal) return;
    mOriginal = guid;
    markChanged(kVXExploreWriteLocation);
}

void VXExploreAlbum::setItems(const QList<VXExploreKey>& items) {
    mItems = items;
    markChanged(kVXExploreWriteAlbum);
}

void VXExploreAlbum::addItem(const VXExploreKey& key) {
    if (mItems.contains(key)) return;
    mItems.append(key);
    markChanged(kVXExploreWriteAlbum);
}

bool VXExploreAlbum::removeItem(const VXExploreKey& key, const QString& guid) {
    for (int i = 0; i < mItems.size(); ++i) {
        const VXExploreKey& k = mItems[i];
        if ((key.isValid() && k.value() == key.value()) || (!key.isValid() && k.value() == guid)) {
            mItems.removeAt(i);
            markChanged(kVXExploreWriteAlbum);
            return true;
        }
    }
    return false;
}

void VXExploreAlbum::setQuery(const QString& query) {
    if (query == mQuery) return;
    mQuery = query;
    markChanged(kVXExploreWriteAlbum);
}

VXResult VXExploreMetadataFromVXMetaData(VXMetaData* metadata, VXExploreMetadata* properties) {
    if (!metadata || !properties) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    VXExploreMetadata m;
    m.orientation = VXMetaDataGetOrientation(metadata);
    m.make = QString::fromStdString(VXMetaDataGetMakeCopy(metadata)).trimmed();
    m.model = QString::fromStdString(VXMetaDataGetModelCopy(metadata)).trimmed();
    m.lensMake = QString::fromStdString(VXMetaDataGetLensMakeCopy(metadata)).trimmed();
    m.lensModel = QString::fromStdString(VXMetaDataGetLensCopy(metadata)).trimmed();
    VXMetaDataGetDimensions(metadata, &m.width, &m.height);
    // The standard code of the profile the pixels are in (0: none noted).
    m.colorProfileEnum = static_cast<int32_t>(VXMetaDataGetColorSpace(metadata));
    // Dates and keywords a block cannot give (it is logged where it is read)
    // stay empty; the other properties are still good.
    std::string captured, changed;
    if (VXMetaDataGetDatesCopy(metadata, &captured, &changed) == kVXNoErr) {
        m.captureDate = QDateTime::fromString(QString::fromStdString(captured), Qt::ISODateWithMs);
        m.changedDate = QDateTime::fromString(QString::fromStdString(changed), Qt::ISODateWithMs);
    }
    std::vector<std::string> keywords;
    if (VXMetaDataGetKeywordsCopy(metadata, &keywords) == kVXNoErr)
        for (const std::string& k : keywords)
            m.keywords << QString::fromStdString(k);
    *properties = m;
    return kVXNoErr;
}

VXResult VXExploreMetadataReadSidecar(const std::string& imagePath, VXExploreMetadata* properties) {
    VXMetaDataOwner read;
    if (VXResult err = VXMetaDataReadXMPSidecarForImage(imagePath, read.out())) return err;
    return VXExploreMetadataFromVXMetaData(read, properties);
}

void VXExploreMetadataMergeSidecar(const VXExploreMetadata& sidecar, VXExploreMetadata* properties) {
    if (sidecar.orientation) properties->orientation = sidecar.orientation;
    if (!sidecar.make.isEmpty()) properties->make = sidecar.make;
    if (!sidecar.model.isEmpty()) properties->model = sidecar.model;
    if (!sidecar.lensMake.isEmpty()) properties->lensMake = sidecar.lensMake;
    if (!sidecar.lensModel.isEmpty()) properties->lensModel = sidecar.lensModel;
    if (!sidecar.keywords.isEmpty()) properties->keywords = sidecar.keywords;
}

VXResult VXExploreMetadataCreateVXMetaData(const VXExploreMetadata& properties, VXMetaData** out) {
    if (!out) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *out = nullptr;
    VXMetaDataRef metadata = nullptr;
    if (VXResult err = VXMetaDataCreate(&metadata)) return err;
    VXMetaDataSetCameraTexts(metadata, properties.make.toStdString(), properties.model.toStdString(),
                             properties.lensModel.toStdString());
    if (!properties.lensMake.isEmpty()) VXMetaDataSetLensMake(metadata, properties.lensMake.toStdString());
    *out = metadata;
    return kVXNoErr;
}
