#pragma once
// What the conduit manager and the plug-in wizard ask of their neighbours:
// the main window, the catalog (versions, metadata sidecars), the browse
// module's albums pane, the migration cache, the simple-batch manager and
// the document saver. Each is a small interface with honest defaults, so
// the conduit commands run (and tests run) before every neighbour exists;
// the application installs the real ones with SXConduitMgr::setHost,
// setCatalog, setAlbums, setMigrationCache, setBatch and
// SXPluginWizard::setSaver and setHdrMerge.
//
// A default that cannot do the work answers 1025 (not supported) or the
// code the calling command documents for a missing service (1063 no
// catalog, 1026 no browse module); none answers success for work it did
// not do.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class SXConduitFileOptions;

// The main window's part in a conduit session.
class SXConduitHost {
public:
    virtual ~SXConduitHost() = default;
    // The main window has finished its post-splash start-up.
    virtual bool hasFinishedLaunching() const;
    virtual bool isModalWindowOpen() const;
    // Passing work of the application's own (a command under the shared
    // progress) during which no session can start yet: the peer is told to
    // wait and ask again, never refused. Default: never busy.
    virtual bool isBusy() const { return false; }
    // What is open when a session is refused, for the log.
    virtual QString modalWindowName() const { return QString(); }
    virtual void bringToFront();
    // The catalog application's (or Capture One's) window to the front;
    // nothing to do where that program does not run.
    virtual void bringHostToFront(int32_t hostKind) {}
    // A warning with an OK button (through the dialog seam).
    virtual void warning(const QString& title, const QString& text);
    // The launch host kind of the "--host=" option (0 none, 2 lightroom,
    // 6 capture_one, ...).
    virtual int32_t launchHostKind() const;
    // The documents the document manager holds open.
    virtual int openDocumentCount() const;
    // Quit, or minimise the main window when the settings ask to leave the
    // application open after a session.
    virtual void quitApplication();
    // The analytics event of a migration; recorded only where analytics run.
    virtual void trackMigrationInvoked() {}
    // The folders join the catalog (the browse controller's hand-off, which
    // also shows them); the default adds them to the catalog service, 1063
    // without one.
    virtual VXResult addCatalogFolders(const QList<VXQtPath>& folders);
};

// A catalog item as the version and metadata steps need it.
struct SXConduitCatalogItem {
    enum Type : int32_t { kPhoto = 2, kVersion = 6 }; // the catalog's item types
    VXExploreKey key;
    QString id; // GUID text
    int32_t type = 0;
    QString name;       // the item's file name (a version's own name)
    QString originalID; // versions: the photo they were made from
    VXQtPath path;      // the photo's file
    VXExploreKey parent;
    QDateTime created;
    QDateTime modified;
    QDateTime fileModified;
};

// The catalog operations of the conduit commands. The defaults reach the
// shared catalog service (VXExploreService).
class SXConduitCatalog {
public:
    virtual ~SXConduitCatalog() = default;
    // A service is installed and not shut down.
    virtual bool available() const;
    // The service has finished starting up.
    virtual bool isReady() const;
    virtual VXResult discoverPhoto(const VXQtPath& path, bool* found);
    virtual VXResult keyFromPath(const VXQtPath& path, VXExploreKey* key);
    virtual VXResult readItem(const VXExploreKey& key, SXConduitCatalogItem* item);
    virtual VXResult readItemByID(const QString& id, SXConduitCatalogItem* item);
    virtual VXResult keyFromID(const QString& id, VXExploreKey* key);
    // The keys of a photo's versions.
    virtual VXResult versionKeys(const VXExploreKey& photo, QList<VXExploreKey>* keys);
    // Stores a new or changed item; a new item gets its id and key.
    virtual VXResult update(SXConduitCatalogItem* item, uint32_t flags);
    virtual VXResult copyMetadata(const VXExploreKey& photo, const SXConduitCatalogItem& version,
                                  uint32_t flags);
    // Tells the catalog of a metadata file and its modification time.
    virtual VXResult fastForwardMetafiles(const VXQtPath& sidecar, const QDateTime& modified);
    // The metadata files the catalog knows of a photo.
    virtual VXResult metadataFiles(const VXExploreKey& photo, QList<VXQtPath>* files);
    // The photo takes its metadata from its sidecar of this extension
    // ("varnelx" or "xmp"; 1005 for any other).
    virtual VXResult updateFromSidecar(const VXExploreKey& photo, const QString& extension);
    // Merges the metadata of an XMP sidecar of any name (a virtual copy's
    // "<base>-version<id>.varnelx") into the item's properties: what the
    // sidecar gives replaces the item's, the rest stays.
    virtual VXResult mergeSidecarMetadata(const VXExploreKey& item, const VXQtPath& sidecar);
};

// The albums pane, as the collection hand-over uses it. The defaults keep
// the albums in the shared catalog service (found by name, made with their
// photos, moved under a parent album) until the browse module's albums
// pane takes this over.
class SXConduitAlbums {
public:
    virtual ~SXConduitAlbums() = default;
    // False when there is nowhere to keep albums (the hand-over fails 1026).
    virtual bool available() const;
    virtual bool albumExists(const QString& name) const;
    virtual VXResult createMigrationAlbum(const QString& name, const QList<VXExploreKey>& photos);
    virtual VXResult moveMigrationAlbumToParent(const QString& name, const QString& parentName);
};

// Where the catalog application's metadata bodies wait for the migration;
// the default is the application's migration cache (SXLrMigrationCacheMgr),
// keyed by the photo's path, or by the version's id for a virtual copy.
class SXConduitMigrationCache {
public:
    virtual ~SXConduitMigrationCache() = default;
    virtual VXResult store(const VXQtPath& photo, const QString& versionID, const QByteArray& body);
};

// The simple-batch manager's run over a list of files with one module's
// settings; the default is the program-wide SXSimpleBatchMgr (the written
// paths in the order of the files; 1025 for a module whose settings this
// product cannot apply), and cancel reaches it.
class SXConduitBatch {
public:
    virtual ~SXConduitBatch() = default;
    struct File {
        VXQtPath source;
        VXQtPath output; // may be empty: beside the source
    };
    virtual VXResult run(const QList<File>& files, const QString& personaID, const QByteArray& settingsData,
                         const SXConduitFileOptions& options, QList<VXQtPath>* written);
    virtual void cancel();

protected:
    bool mCancelled = false;
};

// The HDR merge the wizard's HDR step hands all its photos to (the light
// front end's merge and its dialog); `merged` gets the new photo's catalog
// key once the user accepted one. The default, with no merge to run,
// answers 1025.
class SXConduitHdrMerge {
public:
    virtual ~SXConduitHdrMerge() = default;
    virtual VXResult merge(const QStringList& paths, const std::function<void(const VXExploreKey&)>& merged);
};

// Where the manager and the wizard find a neighbour: the one installed (not
// owned; installing null restores the default), else the default. The
// default is an object the holder owns (SXOwnedNeighbour) or the
// application's shared instance, T::instance() (SXSharedNeighbour).
template <class T> struct SXOwnedNeighbour {
    T* get() const { return &object; }
    mutable T object;
};

template <class T> struct SXSharedNeighbour {
    T* get() const { return T::instance(); }
};

template <class T, class Default = SXOwnedNeighbour<T>> class SXNeighbour {
public:
    void set(T* neighbour) { mInstalled = neighbour; }
    T* get() const { return mInstalled ? mInstalled : mDefault.get(); }

private:
    T* mInstalled = nullptr;
    Default mDefault;
};
