#include "sxfileutils.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QMap>
#include <QMutexLocker>
#include <QSet>

#include <atomic>
#include <map>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/widgets/TessolApplication.h"

namespace {

SXSidecarServices* gSidecarServices = nullptr;

bool isExistingFile(const VXQtPath& path) {
    QFileInfo info(path.toString());
    return info.exists() && info.isFile();
}

void logNotBuiltOnce(std::atomic<bool>& said, const char* what) {
    if (!said.exchange(true))
        VXLogWithParams(kVXLogInfo, "SXFileUtils", kVXErrNotSupported, "%s is not built in this version.",
                        what);
}

} // namespace

// ---- Records ------------------------------------------------------------------------------------

namespace {

// A sidecar the folder listing found (it lists files only): the location
// forPath gives a file, without asking the disk again what the path is.
SXFileOpLocation sidecarLocation(const QString& path) {
    SXFileOpLocation location;
    location.path = VXQtPath(path);
    location.key = VXExploreKey(location.path.toString(), VXExploreKey::kOriginClient, kVXExploreItemPhoto);
    location.isFile = true;
    location.isRaw = location.path.isRawPhoto();
    location.isVideo = location.path.isVideo();
    return location;
}

} // namespace

SXFileOpLocation SXFileOpLocation::forPath(const VXQtPath& path) {
    SXFileOpLocation location;
    VXPhotoLocation* made = VXPhotoLocation::createWithPath(path);
    location.path = made->path();
    location.key = made->key();
    location.isFile = made->isFile();
    location.isRaw = made->isRaw();
    location.isVideo = location.isFile && path.isVideo();
    made->Release();
    return location;
}

void SXFileOpItemGroup::addItem(const SXFileOpLocation& location, const VXQtPath& itemDestination,
                                bool keepSource, int32_t kind) {
    SXFileOpItem item;
    item.kind = kind;
    item.location = location;
    item.sourcePath = location.path;
    item.destinationPath = itemDestination;
    item.keepSource = keepSource;
    items.append(item);
}

const SXFileOpItem* SXFileOpItemGroup::firstPrimaryItem() const {
    for (const SXFileOpItem& item : items)
        if (item.kind == SXFileOpItem::kChosen) return &item;
    return nullptr;
}

bool SXFileOpItemGroup::allItemsAreFiles() const {
    for (const SXFileOpItem& item : items)
        if (!item.location.isFile) return false;
    return true;
}

QList<SXFileOpItem> SXFileOpItemGroups::allItems(int32_t kind) const {
    QList<SXFileOpItem> out;
    for (const SXFileOpItemGroup& group : groups)
        for (const SXFileOpItem& item : group.items)
            if (item.kind == kind) out.append(item);
    return out;
}

QWidget* SXFileOpServiceDelegate::parentWidget() const {
    return TessolApplication::dialogParent();
}

// ---- Utilities ------------------------------------------------------------------------------------

void SXFileUtils::setSidecarServices(SXSidecarServices* services) {
    gSidecarServices = services;
}

SXSidecarServices* SXFileUtils::sidecarServices() {
    return gSidecarServices;
}

QStringList SXFileUtils::metadataFileExtensions() {
    return {QStringLiteral("xmp"), QStringLiteral("varnel"), QStringLiteral("varnelx")};
}

bool SXFileUtils::xmpSidecarPath(const SXFileOpLocation& location, VXQtPath* sidecarPath, bool* namesFile) {
    if (sidecarPath) *sidecarPath = VXQtPath();
    if (namesFile) *namesFile = false;
    if (!location.isFile || location.path.isEmpty()) return false;
    const VXQtPath sidecar(
        QString::fromStdString(VXMetaDataSidecarPathForImage(location.path.toString().toStdString())));
    if (sidecar.isEmpty()) return false;
    if (sidecarPath) *sidecarPath = sidecar;
    const bool file = !sidecar.isFolder();
    if (namesFile) *namesFile = file;
    return file && isExistingFile(sidecar);
}

bool SXFileUtils::varnelSidecarPath(const SXFileOpLocation& location, VXQtPath* sidecarPath) {
    static std::atomic<bool> said{false};
    if (sidecarPath) *sidecarPath = VXQtPath();
    if (!location.isFile || location.path.isEmpty()) return false;
    SXSidecarServices* services = gSidecarServices;
    if (!services) {
        logNotBuiltOnce(said, "The settings service's sidecar lookup");
        return false;
    }
    VXQtPath sidecar;
    if (VXResult err = services->createSidecarPathForImage(location.path, &sidecar)) {
        if (err != kVXErrCancelled) VXLogEvent(err, "sxfileutils", __LINE__);
        return false;
    }
    if (sidecarPath) *sidecarPath = sidecar;
    return !sidecar.isEmpty() && isExistingFile(sidecar);
}

namespace {

// What one folder holds, read once per group build: every file name by its
// stem and lower-case extension, and the photos (files that are not sidecars) by stem, so
// a sidecar shared by a raw and its JPEG is known without a look per photo.
struct FolderIndex {
    QHash<QString, QString> names;            // stem + "." + lower-case suffix -> name on disk
    QHash<QString, QStringList> photosByStem; // stem -> photo file names
};

bool isSidecarSuffix(const QString& suffix) {
    static const QStringList sidecars = SXFileUtils::metadataFileExtensions();
    return sidecars.contains(suffix.toLower());
}

FolderIndex indexFolder(const QString& folder) {
    FolderIndex index;
    const QStringList entries =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        const QFileInfo info(name);
        // The stem as it is (the sidecar path is the photo's with another
        // extension), the extension in any case (".XMP" as ".xmp").
        index.names.insert(info.completeBaseName() + '.' + info.suffix().toLower(), name);
        if (!isSidecarSuffix(info.suffix())) index.photosByStem[info.completeBaseName()].append(name);
    }
    return index;
}

} // namespace

SXFileOpItemGroups SXFileUtils::createFileOpItemGroups(const QList<SXFileOpLocation>& locations,
                                                       const VXQtPath& destination,
                                                       IQueryToolsForRawPlusJpg* resolver) {
    SXFileOpItemGroups result;
    // The pairs come first, so a partner is known whatever its place in the
    // selection: only partners that are themselves chosen count.
    std::map<VXExploreKey, VXExploreKey> pairs;
    if (resolver) {
        QSet<QString> chosen;
        for (const SXFileOpLocation& l : locations)
            if (l.isFile) chosen.insert(l.key.toVariant().toString());
        for (const SXFileOpLocation& l : locations) {
            VXExploreKey partner = resolver->pairedKey(l.key);
            if (partner.isValid() && chosen.contains(partner.toVariant().toString())) pairs[l.key] = partner;
        }
    }
    // Folder contents, read once per folder: for the sidecars under each
    // photo's stem, and for the settings service's own question.
    QHash<QString, FolderIndex> folders;
    QMap<QString, QList<VXQtPath>> folderContents;
    QSet<QString> chosenFiles; // absolute paths of the chosen photos
    for (const SXFileOpLocation& l : locations)
        if (l.isFile && !l.isVersion) chosenFiles.insert(l.path.toString());
    QSet<QString> claimed; // sidecars already travelling with a photo of this operation
    for (const SXFileOpLocation& location : locations) {
        SXFileOpItemGroup group;
        group.destination = destination;
        group.addItem(location, destination, false, SXFileOpItem::kChosen);
        if (location.isFile && !location.isVersion) {
            // The sidecars under the photo's stem: the XMP sidecar, the
            // settings sidecar (unless the settings service names its own)
            // and the catalog application's. A raw and its JPEG of one stem
            // share them: they travel with the first of them chosen, and
            // are copied (the original stays) when a photo that shares them
            // stays behind.
            const QFileInfo photo(location.path.toString());
            const QString folder = photo.path();
            auto at = folders.find(folder);
            if (at == folders.end()) at = folders.insert(folder, indexFolder(folder));
            const FolderIndex& index = at.value();
            const QString stem = photo.completeBaseName();
            QStringList suffixes = {QStringLiteral("xmp"), QStringLiteral("varnelx")};
            if (!gSidecarServices) suffixes.insert(1, QStringLiteral("varnel"));
            for (const QString& suffix : suffixes) {
                const QString name = index.names.value(stem + '.' + suffix);
                if (name.isEmpty()) continue;
                const QString sidecar = folder + '/' + name;
                if (sidecar == location.path.toString() || claimed.contains(sidecar)) continue;
                claimed.insert(sidecar);
                bool sharedWithOneStaying = false;
                for (const QString& other : index.photosByStem.value(stem))
                    if (!chosenFiles.contains(folder + '/' + other)) sharedWithOneStaying = true;
                group.addItem(sidecarLocation(sidecar), VXQtPath(), sharedWithOneStaying,
                              SXFileOpItem::kCompanion);
            }
        }
        if (location.isFile && gSidecarServices) {
            VXQtPath own;
            if (varnelSidecarPath(location, &own) && !claimed.contains(own.toString())) {
                claimed.insert(own.toString());
                const QString folder = own.pathOnly().toString();
                if (!folderContents.contains(folder)) {
                    QList<VXQtPath> contents;
                    if (VXResult err = gSidecarServices->loadFolderContentsHelper(own, &contents))
                        if (err != kVXErrCancelled) VXLogEvent(err, "sxfileutils", __LINE__);
                    folderContents.insert(folder, contents);
                }
                // Without the settings service's answer the sidecar stays
                // where it is (keep-source), which loses nothing.
                bool mayRemove = false;
                if (VXResult err = gSidecarServices->canRemoveVarnelSidecar(
                        own, locations, folderContents.value(folder), &mayRemove)) {
                    if (err != kVXErrCancelled) VXLogEvent(err, "sxfileutils", __LINE__);
                    mayRemove = false;
                }
                group.addItem(SXFileOpLocation::forPath(own), VXQtPath(), !mayRemove,
                              SXFileOpItem::kCompanion);
            }
        }
        if (location.isFile && resolver) {
            auto it = pairs.find(location.key);
            if (it != pairs.end() && it->second.isValid()) group.pairedKey = it->second;
        }
        result.groups.append(group);
    }
    return result;
}

QString SXFileUtils::extensionForFileType(int32_t code, const VXQtPath& path) {
    switch (code) {
    case 0:
        return QStringLiteral(".psd");
    case 1: {
        if (path.isEmpty()) return QString();
        const QString suffix = QFileInfo(path.toString()).suffix();
        return suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    }
    case 2:
        return QStringLiteral(".tif");
    case 3:
        return QStringLiteral(".jpg");
    default:
        return QString();
    }
}

bool SXFileUtils::isRawPlusJpgPair(const SXFileOpItemGroups* groups) {
    return groups && groups->groups.size() == 2 && groups->groups[0].pairedKey.isValid() &&
           groups->groups[1].pairedKey.isValid();
}

VXResult SXFileUtils::readPhotoForIdentifier(VXExploreService* service, const QString& identifier,
                                             VXExplorePhoto** photo) {
    if (!photo) {
        VX_SOFT_ASSERT(photo, return kVXErrBadArgument);
    }
    *photo = nullptr;
    if (!service || identifier.isEmpty()) return kVXNoErr;
    // A path names the photo at that place; anything else is an item's GUID.
    VXExploreKey key;
    if (identifier.startsWith(QLatin1Char('/'))) {
        // A path the catalog has never seen names no photo.
        if (service->keyFromPath(VXQtPath(identifier), &key) != kVXNoErr) return kVXNoErr;
    } else {
        VXExploreBaseItem* item = nullptr;
        if (VXResult err = service->readCopy(identifier, 0, &item)) return err;
        if (!item) return kVXNoErr;
        key = item->key();
        item->Release();
    }
    // Versions count as photos: each keeps a pixel size of its own.
    return service->readPhotoCopy(key, photo);
}

namespace {

// orientation < 0 leaves the catalog's orientation as it is.
VXResult writeCatalogSize(const QString& identifier, int32_t orientation, int32_t width, int32_t height) {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service || service->isShutDown()) return kVXNoErr; // no catalog in this run
    VXExplorePhoto* photo = nullptr;
    if (VXResult err = SXFileUtils::readPhotoForIdentifier(service, identifier, &photo)) return err;
    if (!photo) return kVXNoErr;
    VXResult err = kVXNoErr;
    {
        QMutexLocker lock(photo->itemLock());
        VXExploreMetadata properties = photo->metadata();
        if (orientation >= 0) properties.orientation = orientation;
        properties.width = width;
        properties.height = height;
        photo->setMetadata(properties);
        photo->setDimensions(width, height);
    }
    err = service->update(photo, kVXExploreWriteProperties | kVXExploreWriteDimensions, QString());
    photo->Release();
    return err;
}

} // namespace

VXResult SXFileUtils::setCatalogDimensions(const QString& identifier, int32_t width, int32_t height) {
    // No pixels to record: the caller's document is empty.
    if (width <= 0 || height <= 0) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    return writeCatalogSize(identifier, -1, width, height);
}

VXResult SXFileUtils::setCatalogOrientationAndDimensions(const QString& identifier, int32_t orientation,
                                                         int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    // EXIF orientations 1 to 8; 0 is the catalog's "unknown".
    if (orientation < 0 || orientation > 8) return VX_LOG_EVENT(kVXErrBadArgument);
    return writeCatalogSize(identifier, orientation, width, height);
}
