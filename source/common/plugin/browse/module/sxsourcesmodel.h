#pragma once
// Where photos can come from: the cataloged folders of the catalog, the
// mounted volumes and the local folders of the cloud-drive services. The
// model keeps no state of its own: every answer is read from the catalog,
// the volumes and the settings at the time of the call. It also turns
// folders into cataloged folders and back and renames them in the catalog.
//
// Paths compare exactly (file names on this platform are case-sensitive);
// "inside a folder" means equal to it or below it by whole components.
// GUI thread, except the list and catalog operations, which any thread may
// call.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class KMFHost;
class QWidget;
class VXBookmark;

class SXSourcesModel {
public:
    struct Source : public CBaseCore {
        VXQtPath path;
        QString name; // cloud: the service name; volume: its pretty name; cataloged folder: empty
    };
    struct VolumeSource : public Source {
        QString displayName;
    };
    struct FavoriteSource : public Source {
        QString displayName;
    };
    struct CloudSource : public Source {
        QString installUrl;
        QString iconPath;
    };
    // Lists own their records: the caller deletes them (deleteSources).
    using SourceList = std::vector<Source*>;
    static void deleteSources(SourceList* list);

    static SXSourcesModel* instance();
    // The module host that records the analytics events (not owned; may be
    // null: nothing is recorded).
    void setHost(KMFHost* host) { mHost = host; }

    // One FavoriteSource per root cataloged folder, by path.
    void catalogSources(SourceList* out, bool existingOnly) const;
    // One VolumeSource per mounted volume (pseudo file systems left out).
    void volumeSources(SourceList* out) const;
    // Dropbox, Google Drive, OneDrive, in that order; a service whose folder
    // is not found has an empty path.
    void createCloudSources(SourceList* out) const;
    CloudSource* createCloudSource(const QString& serviceName) const;
    bool isCloudService(const QString& name) const;
    static QStringList cloudServiceNames();

    QString displayNameForPath(const VXQtPath& path) const;

    // Makes the folder a root cataloged folder (exploring it first when the
    // catalog does not know it); policy 0 keeps the folder's preview policy.
    bool catalogFolder(const VXQtPath& path, int policy);
    // 0, or 1001 when the folder could not be uncataloged.
    VXResult uncatalogFolder(const VXQtPath& path);
    // Moves a root cataloged folder to its new path in the catalog (after it
    // was renamed on disk). When the catalog already has an item at the new
    // path, the old item's data is kept: the old item is moved there.
    bool renameCatalog(const VXQtPath& oldPath, const VXQtPath& newPath);
    VXResult previewSizePolicy(const VXQtPath& path, int* policy) const;
    // 1005 for policy 0, 1016 for a path that is not a root cataloged
    // folder, the catalog's code when the write fails.
    VXResult setPreviewSizePolicy(const VXQtPath& path, int policy);
    // The innermost root cataloged folder that is the path or holds it.
    VXQtPath catalogRootForPath(const VXQtPath& fullPath) const;
    bool isVolumeOnline(const VXQtPath& path) const;
    // Whether the path is one of the favourite folders of the settings or
    // lies inside one.
    bool isFavoritePath(const VXQtPath& path) const;
    // The shown name of a folder of the extras (the asset manager's names
    // of its two extras folders, a category's translation of the folders
    // inside); empty for any other folder.
    QString displayNameForExtrasPath(const VXQtPath& path) const;
    // Puts the Dropbox, Google Drive and OneDrive folders found on this
    // computer into the catalog, each named after its folder (browse's
    // activation). The first failing code ends it; 0 without a catalog.
    VXResult registerCloudFolders() const;

    // Browse has no folder to open: asks the user for one in the
    // no-folders-found dialog (parented to the host's main widget when no
    // parent is given). The folder picked, or empty when the user cancelled.
    // `locateMissingFolder` is the same call.
    VXQtPath locateFolder(const VXQtPath& missing, QWidget* parent = nullptr);
    VXQtPath locateMissingFolder(const VXQtPath& missing, QWidget* parent = nullptr) {
        return locateFolder(missing, parent);
    }
    // A cloud service's folder is not where browse looks: runs the cloud
    // source box; a folder located there is stored as that service's
    // bookmark in the settings and returned. Empty when the box ended any
    // other way or for an unknown service (no box then).
    // `locateCloudFolder` is the same call.
    VXQtPath locateCloudSource(const QString& serviceName, QWidget* parent = nullptr);
    VXQtPath locateCloudFolder(const QString& serviceName, QWidget* parent = nullptr) {
        return locateCloudSource(serviceName, parent);
    }
    bool setCloudFolderBookmark(const QString& serviceName, const VXQtPath& path);

    bool canCatalog(const QList<VXExploreKey>& keys) const;
    bool canAddSubfolder(const QList<VXExploreKey>&) const { return true; }
    bool canDelete(const QList<VXExploreKey>&) const { return true; }
    bool canRename(const QList<VXExploreKey>&) const { return true; }

    // At start: nothing is sandboxed on this platform, so the bookmarks need
    // no check-out; the call only makes sure the stored ones load.
    void checkOutBookmarks();
    using BookmarkGetter = std::function<VXBookmark*(const VXQtPath&)>;
    bool checkOutBookmark(const VXQtPath& path, const BookmarkGetter& getter);
    bool checkInBookmark(const VXQtPath& path, const BookmarkGetter& getter);

    static bool showsCloudSources();
    static bool showsVolumeSources();

    // Whole-component containment of cleaned path texts.
    static bool pathHolds(const QString& folder, const QString& path);

private:
    SXSourcesModel() = default;
    bool setCataloged(const VXQtPath& path, bool cataloged, int policy);
    VXQtPath cloudFolder(const QString& service) const;
    KMFHost* mHost = nullptr;
};
