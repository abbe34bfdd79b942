/*
 * Produces the lists of cataloged, volume and cloud folders and carries out changes to cataloged
 * folders. The methods that change a folder share one pattern: hold the shared catalog, clean the
 * path, turn it into a key, read the folder item, then write the change back. Source lists own a
 * reference to each entry, and the functions that fill one empty it through deleteSources first.
 * Cloud folders are found by service name, and one the user locates is stored in the settings as a
 * bookmark.
 */
#include "sxsourcesmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "brfoldersdialogs.h"
#include "sxassetmgr.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/IVXExploreWatcher.h"
#include "vx/framework/VXBookmark.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/os/VXVolumes.h"
#include "vx/toolbox/VXToolbox.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// A reference to the shared catalog for the length of a call.
struct CatalogRef {
    VXExploreService* s = VXExploreService::sharedInstanceAddRef();
    ~CatalogRef() {
        if (s) s->Release();
    }
    // False both without a catalog and when it is shut down, so one test at the top of a method
    // covers both. The destructor still releases the reference in the second case.
    explicit operator bool() const { return s && !s->isShutdown(); }
    VXExploreService* operator->() const { return s; }
};

// Gives back one reference at the end of the scope. Read calls fill p through its address, so p
// should still be null when it is passed: a pointer already there would be overwritten without a
// Release.
template <class T> struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p) p->Release();
    }
};

struct Service {
    const char* name;
    const char* icon;
    const char* url;
};
// The order here is the order of cloudServiceNames and createCloudSources. The names are also
// compared as text in cloudFolder and setCloudFolderBookmark, so a new row needs a branch in both;
// in the second, a name without its own branch lands in the last one.
const Service kServices[] = {
    {"Dropbox", ":/VXWidgets/Browse/DropBox.png", "https://www.dropbox.com/install"},
    {"Google Drive", ":/VXWidgets/Browse/GoogleDrive.png", "https://www.google.com/drive/download/"},
    {"OneDrive", ":/VXWidgets/Browse/OneDrive.png",
     "https://www.microsoft.com/microsoft-365/onedrive/download"},
};

// The match is exact, including case: "Dropbox" is found, "dropbox" gives null.
const Service* serviceNamed(const QString& name) {
    for (const Service& s : kServices)
        if (name == QLatin1String(s.name)) return &s;
    return nullptr;
}

} // namespace

// Gives up the list's references and empties it, but does not delete the list object itself. Null
// entries are allowed.
void SXSourcesModel::deleteSources(SourceList* list) {
    if (!list) return;
    for (Source* s : *list)
        if (s) s->Release();
    list->clear();
}

SXSourcesModel* SXSourcesModel::instance() {
    static SXSourcesModel* model = new SXSourcesModel();
    return model;
}

bool SXSourcesModel::pathHolds(const QString& folder, const QString& path) {
    // The argument order turns round here: this method takes the folder first, the utility takes
    // the path first.
    return VXQtPathUtils::isPathInsideFolder(path, folder);
}

bool SXSourcesModel::showsCloudSources() {
    return true;
}

bool SXSourcesModel::showsVolumeSources() {
    return true;
}

void SXSourcesModel::catalogSources(SourceList* out, bool existingOnly) const {
    if (!out) return;
    // Emptied before the catalog is asked, so a missing catalog or a failed read leaves an empty
    // list, not the old one.
    deleteSources(out);
    CatalogRef catalog;
    if (!catalog) return;
    QList<VXExploreFolder*> roots;
    const VXResult err = catalog->getRootCatalogedFolders(&roots);
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return;
    }
    for (VXExploreFolder* folder : roots) {
        const VXQtPath path(folder->path().toString(), true);
        // With existingOnly a root whose folder is not on disk now, such as one on an unplugged
        // drive, is left out of the list; it stays cataloged.
        if (!path.isEmpty() && (!existingOnly || QFileInfo(path.toString()).isDir())) {
            auto* s = new FavoriteSource();
            s->path = path;
            s->displayName = displayNameForPath(path);
            out->push_back(s);
        }
        // Each root came with a reference for this method, so it is released whether or not it was
        // listed.
        folder->Release();
    }
}

void SXSourcesModel::volumeSources(SourceList* out) const {
    if (!out) return;
    deleteSources(out);
    for (const VXVolumeInfo& v : VXVolumes::volumes()) {
        auto* s = new VolumeSource();
        s->path = VXQtPath(v.rootPath, true);
        s->name = v.name;
        s->displayName = v.name;
        out->push_back(s);
    }
}

QStringList SXSourcesModel::cloudServiceNames() {
    QStringList names;
    for (const Service& s : kServices)
        names << QString::fromLatin1(s.name);
    return names;
}

VXQtPath SXSourcesModel::cloudFolder(const QString& service) const {
    // The folder the user located wins over the service's usual places.
    QString folder;
    bool found = false;
    if (service == QLatin1String("Dropbox"))
        found = SXUtils::findDropboxFolder(&folder);
    else if (service == QLatin1String("Google Drive"))
        found = SXUtils::findGoogleDriveFolder(&folder);
    else if (service == QLatin1String("OneDrive"))
        found = SXUtils::findOneDriveFolder(&folder);
    // A search that reports success with an empty text counts as not found, so callers only have
    // to test the path for empty.
    return found && !folder.isEmpty() ? VXQtPath(folder, true) : VXQtPath();
}

// Makes sure each cloud folder found on disk has a catalog item named after the folder. Services
// without a folder are skipped. The first error ends the loop, so services later in the table are
// not handled in that call; a missing catalog counts as success.
VXResult SXSourcesModel::registerCloudFolders() const {
    CatalogRef catalog;
    if (!catalog) return kVXNoErr;
    for (const QString& service : cloudServiceNames()) {
        const VXQtPath folder = cloudFolder(service);
        if (folder.isEmpty()) continue;
        VXExploreKey key;
        // Known already, or made now (with the folders above it).
        VXResult err = catalog->keyFromPath(folder, &key);
        // Only an unknown path leads to discovery; another lookup error goes straight to the error
        // return below.
        if (err == kVXErrNotFound) err = catalog->discoverFolder(folder, &key);
        Ref<VXExploreFolder> item;
        if (!err) err = catalog->readFolderCopy(key, &item.p);
        // A read without an error can still give no item, so that case gets an error code before
        // item.p is used.
        if (!err && !item.p) err = kVXErrNotFound;
        if (!err) {
            // cleanPath drops a trailing slash first: "/Data/Dropbox/" gives "Dropbox", while
            // fileName() on the uncleaned text would be empty.
            item.p->setName(QFileInfo(QDir::cleanPath(folder.toString())).fileName());
            err = catalog->update(item.p, kVXExploreWriteAll, QString());
        }
        if (err) {
            if (err != kVXErrCancelled) VX_LOG_EVENT(err);
            return err;
        }
    }
    return kVXNoErr;
}

QString SXSourcesModel::displayNameForExtrasPath(const VXQtPath& path) const {
    return path.isEmpty() ? QString() : SXAssetMgr::instance()->displayNameForExtrasPath(path.toString());
}

// Returns an object the caller must release, or null for an unknown service. A service whose
// folder is not found still gets a source, with an empty path.
SXSourcesModel::CloudSource* SXSourcesModel::createCloudSource(const QString& serviceName) const {
    const Service* s = serviceNamed(serviceName);
    if (!s) return nullptr;
    auto* source = new CloudSource();
    source->name = serviceName;
    source->iconPath = QString::fromLatin1(s->icon);
    // An installed translation can replace the address; without one, translate returns the text
    // unchanged.
    source->installUrl = QCoreApplication::translate("SXSourcesModel", s->url);
    source->path = cloudFolder(serviceName);
    return source;
}

void SXSourcesModel::createCloudSources(SourceList* out) const {
    if (!out) return;
    deleteSources(out);
    for (const Service& s : kServices)
        out->push_back(createCloudSource(QString::fromLatin1(s.name)));
}

bool SXSourcesModel::isCloudService(const QString& name) const {
    return serviceNamed(name) != nullptr;
}

// Prefers the volume's own name for a volume root and otherwise takes the last part of the path:
// "/Data/Photos/" is cleaned to "/Data/Photos" and gives "Photos". A volume without a usable name
// falls through to the path rules.
QString SXSourcesModel::displayNameForPath(const VXQtPath& path) const {
    const QString text = path.toString();
    if (text.isEmpty()) return text;
    if (path.exists() && VXVolumes::isVolumeRoot(text)) {
        const QString pretty = VXVolumes::prettyVolumeName(text);
        if (!pretty.isEmpty()) return pretty;
    }
    if (text.size() == 1) return text;
    QString clean = QDir::cleanPath(text);
    const QString last = clean.mid(clean.lastIndexOf('/') + 1);
    // A path that cleans to a bare root has no last part, so it is shown as given.
    return last.isEmpty() ? text : last;
}

// Adds a folder to the cataloged ones or takes it out. The item is looked up, its folder is
// suspended in the watcher, counts and flags change together, and update writes them. A policy of
// 0 leaves the preview size alone, and the policy is ignored when removing.
bool SXSourcesModel::setCataloged(const VXQtPath& path, bool cataloged, int policy) {
    CatalogRef catalog;
    if (!catalog || path.isEmpty()) return false;
    // Cleaned so that "/Data/Photos/" and "/Data/Photos" lead to the same key.
    const VXQtPath folderPath(QDir::cleanPath(path.toString()), true);
    VXExploreKey key;
    VXResult err = catalog->keyFromPath(folderPath, &key);
    // Only adding may create an item. Removing a folder the catalog does not know keeps
    // kVXErrNotFound and fails at the check below.
    if (err == kVXErrNotFound && cataloged) {
        // Not known yet: exploring the folder makes its item.
        QList<VXExploreKey> children;
        err = catalog->explore(folderPath, 0, &children);
        if (err != kVXNoErr) {
            VX_LOG_EVENT(err);
            return false;
        }
        // Asked again because explore hands back the children's keys, not the folder's own.
        err = catalog->keyFromPath(folderPath, &key);
    }
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return false;
    }
    Ref<VXExploreFolder> folder;
    err = catalog->readFolderCopy(key, &folder.p);
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return false;
    }
    if (!folder.p) return false; // not a folder: nothing changes
    IVXExploreWatcher* watcher = catalog->dataSourceWatcher();
    if (!watcher) return false;
    // Suspending has to succeed before the item is touched; on failure nothing has been changed
    // and there is nothing to resume.
    err = watcher->suspendFolder(folderPath, true, true);
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return false;
    }
    // Watching resumes on every way out, or the folder would stay deaf to
    // changes until the next start.
    struct Resume {
        IVXExploreWatcher* w;
        VXQtPath p;
        // Being declared last, this runs first on the way out, while the local catalog reference
        // is still held.
        ~Resume() { w->resumeFolder(p, true); }
    } resume{watcher, folderPath};
    if (cataloged) {
        // The two counts go up together here and down together in the other branch. Keep the pairs
        // matched, or adding and then removing a folder would not bring them back to where they
        // were.
        folder.p->incrementCatalogCount();
        folder.p->incrementWatchCount();
        if (policy != 0) folder.p->setPreviewPolicy(policy);
    } else {
        folder.p->decrementCatalogCount();
        folder.p->decrementWatchCount();
    }
    folder.p->setCatalog(cataloged);
    folder.p->setWatched(cataloged);
    err = catalog->update(folder.p, kVXExploreWriteFolder, QString());
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return false;
    }
    return true;
}

bool SXSourcesModel::catalogFolder(const VXQtPath& path, int policy) {
    // Counted before the attempt, so a folder that then fails to be cataloged is tracked too.
    if (mHost) mHost->trackFeature(QString::fromLatin1(kVXAnalyticsBrowseAddCatalogedFolder));
    return setCataloged(path, true, policy);
}

VXResult SXSourcesModel::uncatalogFolder(const VXQtPath& path) {
    // The specific error is reduced to kVXErrUnknown for the caller; error codes met on the way
    // are logged in setCataloged.
    return setCataloged(path, false, 0) ? kVXNoErr : kVXErrUnknown;
}

// Makes the catalog follow a folder that has already been renamed on disk; it renames nothing
// there itself. The old item is moved to the new path so that it keeps its identity, and an item
// already found at that path is removed first.
bool SXSourcesModel::renameCatalog(const VXQtPath& oldPath, const VXQtPath& newPath) {
    CatalogRef catalog;
    if (!catalog || oldPath.isEmpty() || newPath.isEmpty()) return false;
    const VXQtPath from(QDir::cleanPath(oldPath.toString()), true);
    const VXQtPath to(QDir::cleanPath(newPath.toString()), true);
    // The target must already exist as a folder. Equal paths after cleaning mean there is nothing
    // to move and give false.
    if (from == to || !QFileInfo(to.toString()).isDir()) return false;
    VXExploreKey oldKey;
    VXResult err = catalog->keyFromPath(from, &oldKey);
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return false;
    }
    Ref<VXExploreFolder> oldItem;
    err = catalog->readFolderCopy(oldKey, &oldItem.p);
    if (err != kVXNoErr || !oldItem.p) {
        VX_LOG_EVENT(err);
        return false;
    }
    VXExploreKey newKey;
    if (catalog->keyFromPath(to, &newKey) == kVXNoErr) {
        Ref<VXExploreFolder> newItem;
        catalog->readFolderCopy(newKey, &newItem.p);
        // The same guid under both keys means one and the same item. Going on would remove the
        // very item that is to be kept.
        if (newItem.p && newItem.p->guid() == oldItem.p->guid()) return true; // already followed
        // The catalog already has an item at the new path (the watcher saw
        // the new folder first). Deleting the old item would lose what only
        // the catalog holds (its settings, albums, flags), so the new item,
        // which holds nothing of the user's, gives way and the old one moves.
        if (newItem.p) {
            err = catalog->removeItem(newKey, QStringLiteral("renameCatalog"));
            if (err != kVXNoErr) {
                VX_LOG_EVENT(err);
                return false;
            }
        }
    }
    err = catalog->moveItem(oldKey, to, QStringLiteral("renameCatalog"));
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return false;
    }
    return true;
}

// Reports no errors: every path returns kVXNoErr, and *policy is written only for a folder that is
// cataloged now. The caller has to preset it; a variable set to 0 still holds 0 when the folder is
// unknown.
VXResult SXSourcesModel::previewSizePolicy(const VXQtPath& path, int* policy) const {
    CatalogRef catalog;
    if (!catalog || path.isEmpty() || !policy) return kVXNoErr;
    VXExploreKey key;
    if (catalog->keyFromPath(VXQtPath(QDir::cleanPath(path.toString()), true), &key) != kVXNoErr)
        return kVXNoErr;
    Ref<VXExploreFolder> folder;
    catalog->readFolderCopy(key, &folder.p);
    if (folder.p && folder.p->catalog()) *policy = folder.p->previewPolicy();
    return kVXNoErr;
}

VXResult SXSourcesModel::setPreviewSizePolicy(const VXQtPath& path, int policy) {
    // Here 0 is refused, while in setCataloged it means leaving the policy as it is.
    if (policy == 0) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    CatalogRef catalog;
    if (!catalog) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    if (path.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXExploreKey key;
    VXResult err = catalog->keyFromPath(VXQtPath(QDir::cleanPath(path.toString()), true), &key);
    if (err != kVXNoErr) return err;
    Ref<VXExploreFolder> folder;
    err = catalog->readFolderCopy(key, &folder.p);
    if (err != kVXNoErr) return err;
    // An item can exist for a folder that is not cataloged, for example one that was only
    // explored; it is treated as not found.
    if (!folder.p || !folder.p->catalog()) return kVXErrNotFound;
    // A value the item refuses ends here, before update, so the catalog is not written.
    if (!folder.p->setPreviewPolicy(policy)) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    err = catalog->update(folder.p, kVXExploreWriteFolder, QString());
    if (err != kVXNoErr) VX_LOG_EVENT(err);
    return err;
}

// Finds the innermost cataloged root that holds the path. With roots "/Photos" and "/Photos/2020",
// a file in "/Photos/2020/May" lies in both; the lengths are 7 and 12, so the second wins whatever
// the order of the list. Empty when no root holds it.
VXQtPath SXSourcesModel::catalogRootForPath(const VXQtPath& fullPath) const {
    CatalogRef catalog;
    if (!catalog || fullPath.isEmpty()) return VXQtPath();
    QList<VXExploreFolder*> roots;
    if (catalog->getRootCatalogedFolders(&roots) != kVXNoErr) return VXQtPath();
    QString best;
    for (VXExploreFolder* folder : roots) {
        const QString root = folder->path().toString();
        if (!root.isEmpty() && pathHolds(root, fullPath.toString()) && root.size() > best.size()) best = root;
        // Released in each round, also for roots that do not match, because the list hands over a
        // reference for each.
        folder->Release();
    }
    return best.isEmpty() ? VXQtPath() : VXQtPath(best, true);
}

bool SXSourcesModel::isVolumeOnline(const VXQtPath& path) const {
    return !path.isEmpty() && VXVolumes::isVolumeOnline(path.toString());
}

bool SXSourcesModel::isFavoritePath(const VXQtPath& path) const {
    if (path.isEmpty()) return false;
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return false;
    QStringList favourites;
    settings->favoriteFolders().paths(favourites);
    for (const QString& f : favourites)
        if (pathHolds(f, path.toString())) return true;
    return false;
}

VXQtPath SXSourcesModel::locateFolder(const VXQtPath& missing, QWidget* parent) {
    // Without a parent from the caller the host's main widget is used; with no host either, the
    // dialog gets a null parent.
    if (!parent && mHost) parent = mHost->mainWidget();
    BRNoFoldersFoundDialog dialog(parent, missing);
    if (dialog.run() != 1) return VXQtPath();
    return dialog.locatedFolder();
}

// Asks the user for a service's folder and returns it only once it is stored as a bookmark, so a
// folder that comes back can be found again later. An unknown service, a closed dialog and a
// failed store all give an empty path.
VXQtPath SXSourcesModel::locateCloudSource(const QString& serviceName, QWidget* parent) {
    Ref<CloudSource> source;
    source.p = createCloudSource(serviceName);
    if (!source.p) return VXQtPath();
    BRCloudSourceDialog box(source.p->name, source.p->installUrl, parent);
    box.exec();
    // Closing the box without choosing to locate, or choosing without naming a folder, leaves the
    // stored bookmark unchanged.
    if (box.locateChosen() != 1 || box.locatedFolder().isEmpty()) return VXQtPath();
    // Volumes need no resolving on this platform: the path is the folder.
    const VXQtPath folder(QDir::cleanPath(box.locatedFolder()), true);
    if (!setCloudFolderBookmark(serviceName, folder)) {
        VXLogEvent(kVXErrInternal, __FILE__, __LINE__); // no bookmark could be made or stored
        return VXQtPath();
    }
    return folder;
}

bool SXSourcesModel::setCloudFolderBookmark(const QString& serviceName, const VXQtPath& path) {
    SXSettings* settings = SXSettings::sharedInstance();
    // The service check also protects the last branch below, which takes whatever name is left:
    // after it, only "OneDrive" can get there.
    if (!settings || !isCloudService(serviceName) || path.isEmpty()) return false;
    VXBookmark* bookmark = nullptr;
    if (VXBookmark::create(path.toString(), true, &bookmark) != kVXNoErr || !bookmark) return false;
    if (serviceName == QLatin1String("Dropbox"))
        settings->setDropboxPathBookmark(bookmark);
    else if (serviceName == QLatin1String("Google Drive"))
        settings->setGoogleDrivePathBookmark(bookmark);
    else
        settings->setSkyDrivePathBookmark(bookmark);
    bookmark->Release(); // the settings hold their own reference
    return true;
}

// Refuses only what is known to be wrong: no key or several keys, or an item that was read and is
// not a folder. When the catalog or the item cannot be read the answer is yes, and setCataloged
// does its own checks later.
bool SXSourcesModel::canCatalog(const QList<VXExploreKey>& keys) const {
    if (keys.size() != 1) return false;
    CatalogRef catalog;
    if (!catalog) return true;
    Ref<VXExploreBaseItem> item;
    if (catalog->readCopy(keys.first(), 0, &item.p) != kVXNoErr || !item.p) return true;
    return item.p->type() == kVXExploreItemFolder;
}

void SXSourcesModel::checkOutBookmarks() {
    // Bookmarks need no check-out without a sandbox; the call stays so that
    // start-up reads as on every platform.
}

// True only when the getter knows a bookmark for the path and its checkout succeeds. An empty
// path, an empty getter, no bookmark and a failed checkout all give the same false, and none of
// them is logged.
bool SXSourcesModel::checkOutBookmark(const VXQtPath& path, const BookmarkGetter& getter) {
    if (path.isEmpty() || !getter) return false;
    VXBookmark* b = getter(path);
    return b && b->checkout() == kVXNoErr;
}

bool SXSourcesModel::checkInBookmark(const VXQtPath& path, const BookmarkGetter& getter) {
    if (path.isEmpty() || !getter) return false;
    return getter(path) != nullptr;
}
