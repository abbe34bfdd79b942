#pragma once
// File utilities shared by the file-operation commands, the browse module,
// the document save and the resize module: the item groups of a file
// operation (each chosen photo with its sidecars, raw+JPEG pairs), the
// catalog's metadata-file extensions, the sidecar tests, file-type
// extensions and the catalog's record of a photo's pixel size.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "sxfileopitems.h"
#include "vx/core/VXResult.h"

class VXExploreService;
class VXExplorePhoto;

// Names the partner of a photo in a raw+JPEG pair (the browse controller
// answers over its result view).
class IQueryToolsForRawPlusJpg {
public:
    virtual ~IQueryToolsForRawPlusJpg() = default;
    // The partner of either kind; an empty key when there is none.
    virtual VXExploreKey pairedKey(const VXExploreKey& key) = 0;
    // The JPEG partner of a raw key only.
    virtual VXExploreKey pairedJpgKey(const VXExploreKey& key) = 0;
};

// What the item-group builder asks of the non-destructive settings service
// about the program's own settings sidecars. Installed by whoever starts
// that service; without it no own-format sidecar travels with a photo.
class SXSidecarServices {
public:
    virtual ~SXSidecarServices() = default;
    // The settings sidecar's path for an image.
    virtual VXResult createSidecarPathForImage(const VXQtPath& imagePath, VXQtPath* sidecarPath) = 0;
    // The paths in the sidecar's folder (read once per folder per call).
    virtual VXResult loadFolderContentsHelper(const VXQtPath& sidecarPath, QList<VXQtPath>* contents) = 0;
    // Whether the sidecar may leave its folder when these photos move
    // (another photo of the folder may still use it).
    virtual VXResult canRemoveVarnelSidecar(const VXQtPath& sidecarPath,
                                            const QList<SXFileOpLocation>& selection,
                                            const QList<VXQtPath>& folderContents, bool* mayRemove) = 0;
};

namespace SXFileUtils {

void setSidecarServices(SXSidecarServices* services); // not owned; null removes them
SXSidecarServices* sidecarServices();

// One group per location, in order: the chosen file, then its XMP sidecar
// (raw photos and videos that are not versions), then its own settings
// sidecar (keep-source set when another photo still needs it). With a
// resolver, a raw photo and its JPEG partner both chosen carry each
// other's keys.
SXFileOpItemGroups createFileOpItemGroups(const QList<SXFileOpLocation>& locations,
                                          const VXQtPath& destination, IQueryToolsForRawPlusJpg* resolver);

// "xmp", "varnel", "varnelx".
QStringList metadataFileExtensions();

// True when the location is a file whose own settings sidecar exists; the
// path is set whenever it could be formed (cleared first).
bool varnelSidecarPath(const SXFileOpLocation& location, VXQtPath* sidecarPath);
// True when the location is a file whose XMP sidecar exists; namesFile is
// set when the sidecar path names a file.
bool xmpSidecarPath(const SXFileOpLocation& location, VXQtPath* sidecarPath, bool* namesFile);

// 0 ".psd"; 1 a dot and the path's suffix (empty without one); 2 ".tif";
// 3 ".jpg"; any other code: empty.
QString extensionForFileType(int32_t code, const VXQtPath& path);

// Exactly two groups, both carrying a partner key.
bool isRawPlusJpgPair(const SXFileOpItemGroups* groups);

// The photo (or version) an identifier names: an absolute path or a catalog
// GUID. *photo gets a new reference, or null (result 0) when the catalog has
// no photo of that identifier.
VXResult readPhotoForIdentifier(VXExploreService* service, const QString& identifier, VXExplorePhoto** photo);

// The catalog's record of a photo's pixel size (and EXIF orientation 0-8).
// A zero width or height is refused with 1006; without a catalog service,
// or for a photo the catalog does not know, nothing happens (0).
VXResult setCatalogDimensions(const QString& identifier, int32_t width, int32_t height);
VXResult setCatalogOrientationAndDimensions(const QString& identifier, int32_t orientation, int32_t width,
                                            int32_t height);

} // namespace SXFileUtils
