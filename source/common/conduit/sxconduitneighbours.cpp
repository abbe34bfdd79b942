/*
 * Gives the conduit manager its default neighbours: thin adapters that pass its calls on to the
 * catalog service, the document manager, the migration cache and the simple batch manager. Catalog
 * and album methods fetch the shared service anew on each call, so a service that shuts down
 * between two calls is noticed, and those with a result code then answer kVXErrCatalogUnavailable.
 * Items read from the catalog are copied into plain SXConduitCatalogItem records and released
 * before the method returns, so callers hold no catalog object. Errors travel back as codes, with
 * kVXNoErr for success.
 */
#include "sxconduitneighbours.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QMainWindow>
#include <QMetaObject>
#include <QWidget>

#include <atomic>

#include "sxconduitfileoptions.h"
#include "sxconduitimagewriter.h"
#include "SXDocMgr.h"
#include "sxhostconfig.h"
#include "sxlrmigrationcachemgr.h"
#include "sxpluginwizard.h"
#include "sxsimplebatchmgr.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {
QList<QMainWindow*> mainWindows() {
    QList<QMainWindow*> out;
    // Widgets exist only under a QApplication. With a plain QCoreApplication, or no application
    // object at all, the cast gives null and the list stays empty.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w)) out.append(main);
    return out;
}
} // namespace

// --- Host ----------------------------------------------------------------------

bool SXConduitHost::hasFinishedLaunching() const {
    return true;
}

int32_t SXConduitHost::launchHostKind() const {
    return SXHostConfig::launchHost();
}

int SXConduitHost::openDocumentCount() const {
    return SXDocMgr::instance()->docCount();
}

// Stops at the first folder that fails and returns its error; nothing is rolled back. With three
// folders and an error on the second, the first has been discovered and the third is not tried. An
// empty list succeeds as long as the catalog is there.
VXResult SXConduitHost::addCatalogFolders(const QList<VXQtPath>& folders) {
    VXExploreService* svc = VXExploreService::sharedInstance();
    if (!svc || svc->isShutDown()) return kVXErrCatalogUnavailable;
    for (const VXQtPath& folder : folders) {
        VXExploreKey key;
        if (VXResult err = svc->discoverFolder(folder, &key)) return err;
    }
    return kVXNoErr;
}

bool SXConduitHost::isModalWindowOpen() const {
    // The cast comes first so that no widget function is asked without a QApplication; the answer
    // is then simply false.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::activeModalWidget();
}

void SXConduitHost::bringToFront() {
    for (QMainWindow* w : mainWindows()) {
        // Windows hidden on purpose stay hidden. A minimised one has to be restored first, because
        // raising alone does not bring it back from the taskbar or dock.
        if (!w->isVisible()) continue;
        if (w->isMinimized()) w->showNormal();
        w->raise();
        w->activateWindow();
    }
}

void SXConduitHost::warning(const QString& title, const QString& text) {
    TessolMessageBox::warning(nullptr, title, text);
}

void SXConduitHost::quitApplication() {
    SXUtils::quitApplication();
}

// --- Catalog ---------------------------------------------------------------------

namespace {
// Folds "no service" and "shut down" into one null result, so the methods below need a single
// test.
VXExploreService* service() {
    VXExploreService* svc = VXExploreService::sharedInstance();
    return svc && !svc->isShutDown() ? svc : nullptr;
}

// Resets the record before filling it, since originalID and parent are set only under a condition
// and would otherwise keep values from an earlier read.
void fill(VXExploreBaseItem* it, SXConduitCatalogItem* item) {
    *item = SXConduitCatalogItem();
    item->key = it->key();
    item->id = it->guid();
    item->type = it->type();
    item->name = it->name();
    item->path = it->path();
    // The type check is what makes the static cast valid; for other types originalID stays at its
    // default.
    if (it->type() == kVXExploreItemVersion)
        item->originalID = static_cast<VXExploreVersion*>(it)->original();
    if (!it->parentGuid().isEmpty())
        item->parent = VXExploreKey(it->parentGuid(), VXExploreKey::kOriginCatalog);
    item->created = it->dateCreated();
    item->modified = it->dateModified();
    item->fileModified = it->fileModified();
}

// Takes over the item read (releases it) and fills the record from it.
VXResult readInto(VXResult err, VXExploreBaseItem* it, SXConduitCatalogItem* item) {
    // A read that reports success but hands back no item becomes kVXErrNotFound. On an error the
    // caller's record is left untouched, and an item that came along with the error is still
    // released.
    if (!err && !it) err = kVXErrNotFound;
    if (!err) fill(it, item);
    if (it) it->Release();
    return err;
}
} // namespace

bool SXConduitCatalog::available() const {
    return service() != nullptr;
}

bool SXConduitCatalog::isReady() const {
    // Stricter than available(): the service must also have completed its startup.
    VXExploreService* svc = service();
    return svc && svc->isStartupComplete();
}

VXResult SXConduitCatalog::discoverPhoto(const VXQtPath& path, bool* found) {
    VXExploreService* svc = service();
    return svc ? svc->discoverPhoto(path, found) : kVXErrCatalogUnavailable;
}

VXResult SXConduitCatalog::keyFromPath(const VXQtPath& path, VXExploreKey* key) {
    VXExploreService* svc = service();
    return svc ? svc->keyFromPath(path, key) : kVXErrCatalogUnavailable;
}

VXResult SXConduitCatalog::readItem(const VXExploreKey& key, SXConduitCatalogItem* item) {
    VXExploreService* svc = service();
    if (!svc) return kVXErrCatalogUnavailable;
    VXExploreBaseItem* it = nullptr;
    const VXResult err = svc->readCopy(key, 0, &it);
    return readInto(err, it, item);
}

VXResult SXConduitCatalog::readItemByID(const QString& id, SXConduitCatalogItem* item) {
    VXExploreService* svc = service();
    if (!svc) return kVXErrCatalogUnavailable;
    VXExploreBaseItem* it = nullptr;
    const VXResult err = svc->readCopy(id, 0, &it);
    return readInto(err, it, item);
}

VXResult SXConduitCatalog::keyFromID(const QString& id, VXExploreKey* key) {
    VXExploreService* svc = service();
    return svc ? svc->keyForGuid(id, key) : kVXErrCatalogUnavailable;
}

VXResult SXConduitCatalog::versionKeys(const VXExploreKey& photo, QList<VXExploreKey>* keys) {
    VXExploreService* svc = service();
    return svc ? svc->versionsOfPhoto(photo, keys) : kVXErrCatalogUnavailable;
}

// Serves both new and existing items, told apart by an empty id. A new version is created first
// and then goes through the same write as an existing one, so its dates are stored too. On failure
// the caller's record stays as it was passed in.
VXResult SXConduitCatalog::update(SXConduitCatalogItem* item, uint32_t) {
    VXExploreService* svc = service();
    if (!svc) return kVXErrCatalogUnavailable;
    VXExploreKey key = item->key;
    if (item->id.isEmpty()) {
        // A new item: the catalog makes versions of its photos only.
        if (item->type != SXConduitCatalogItem::kVersion) return kVXErrNotSupported;
        // The new version hangs on its photo, so originalID must resolve to a key before anything
        // is created.
        VXExploreKey photo;
        if (VXResult err = svc->keyForGuid(item->originalID, &photo)) return err;
        if (VXResult err = svc->createVersion(photo, item->name, &key)) return err;
    }
    VXExploreBaseItem* it = nullptr;
    VXResult err = svc->readCopy(key, 0, &it);
    if (!err && !it) err = kVXErrNotFound;
    if (!err) {
        it->setName(item->name);
        it->setDates(item->created, item->modified, item->fileModified);
        err = svc->update(it, kVXExploreWriteName | kVXExploreWriteDates, QStringLiteral("SXConduitMgr"));
    }
    // Refilling from the item just written gives the caller the id and key of a newly created
    // version; a later update() with that record then takes the existing-item path.
    if (!err) fill(it, item);
    if (it) it->Release();
    return err;
}

VXResult SXConduitCatalog::copyMetadata(const VXExploreKey& photo, const SXConduitCatalogItem& version,
                                        uint32_t) {
    VXExploreService* svc = service();
    if (!svc) return kVXErrCatalogUnavailable;
    // A record that carries only an id is accepted: its key is looked up when the stored one is
    // not valid.
    VXExploreKey versionKey = version.key;
    if (!versionKey.isValid())
        if (VXResult err = svc->keyForGuid(version.id, &versionKey)) return err;
    return svc->copyMetadataToVersion(photo, versionKey);
}

VXResult SXConduitCatalog::fastForwardMetafiles(const VXQtPath& sidecar, const QDateTime& modified) {
    VXExploreService* svc = service();
    return svc ? svc->fastForwardMetafiles(sidecar, modified) : kVXErrCatalogUnavailable;
}

VXResult SXConduitCatalog::metadataFiles(const VXExploreKey& photo, QList<VXQtPath>* files) {
    VXExploreService* svc = service();
    return svc ? svc->metadataFiles(photo, files) : kVXErrCatalogUnavailable;
}

VXResult SXConduitCatalog::updateFromSidecar(const VXExploreKey& photo, const QString& extension) {
    VXExploreService* svc = service();
    if (!svc) return kVXErrCatalogUnavailable;
    int32_t type = 0;
    // The extension is expected without its dot and in any case: "XMP" matches, while ".xmp"
    // matches neither name and ends in kVXErrBadArgument.
    if (extension.compare(QLatin1String("varnelx"), Qt::CaseInsensitive) == 0)
        type = kVXMetafileVarnelX;
    else if (extension.compare(QLatin1String("xmp"), Qt::CaseInsensitive) == 0)
        type = kVXMetafileXMP;
    else
        return VXLogEvent(kVXErrBadArgument, "sxconduitneighbours.qt", __LINE__);
    return svc->updateFromSidecar(photo, type);
}

VXResult SXConduitCatalog::mergeSidecarMetadata(const VXExploreKey& key, const VXQtPath& sidecar) {
    VXExploreService* svc = service();
    if (!svc) return kVXErrCatalogUnavailable;
    // Also refuses a folder, not just a missing path.
    if (!QFileInfo(sidecar.toString()).isFile())
        return VXLogEvent(kVXErrFileOpen, "sxconduitneighbours.qt", __LINE__);
    // The metadata layer reads the sidecar of an image ("<image>.xmp"): a
    // sidecar of another name is read through a copy under that name in a
    // private folder.
    QTemporaryDir scratch;
    if (!scratch.isValid() ||
        !QFile::copy(sidecar.toString(), scratch.filePath(QStringLiteral("sidecar.xmp"))))
        return VXLogEvent(kVXErrFileOpen, "sxconduitneighbours.qt", __LINE__);
    VXExploreMetadata fromSidecar;
    // No sidecar.jpg is ever created; the path only leads the reader to the sidecar.xmp copied
    // beside it. The private folder goes away with scratch on every return.
    VXResult err = VXExploreMetadataReadSidecar(scratch.filePath(QStringLiteral("sidecar.jpg")).toStdString(),
                                                &fromSidecar);
    if (err) return err;
    VXExploreBaseItem* item = nullptr;
    err = svc->readCopy(key, 0, &item);
    if (!err && !item) err = kVXErrNotFound;
    if (!err) {
        // Merges into a copy of the item's present metadata and sets the result back, so
        // isChanged() can tell whether the sidecar brought anything new. If not, the catalog is
        // not written and the call still succeeds.
        VXExploreMetadata m = item->metadata();
        VXExploreMetadataMergeSidecar(fromSidecar, &m);
        item->setMetadata(m);
        if (item->isChanged())
            err = svc->update(item, kVXExploreWriteProperties, QStringLiteral("SXConduitMgr"));
    }
    if (item) item->Release();
    return err;
}

// --- Migration cache ------------------------------------------------------------------

VXResult SXConduitMigrationCache::store(const VXQtPath& photo, const QString& versionID,
                                        const QByteArray& body) {
    // An empty versionID means the body belongs to the photo itself; otherwise it is stored for
    // that version.
    SXLrMigrationCacheMgr* cache = SXLrMigrationCacheMgr::instance();
    return versionID.isEmpty() ? cache->addMetadata(body, photo)
                               : cache->addVersionMetadata(body, photo, versionID);
}

// --- Albums ----------------------------------------------------------------------

bool SXConduitAlbums::available() const {
    return service() != nullptr;
}

// Any lookup error counts as "no such album", and so does an unavailable catalog; available()
// tells the two apart.
bool SXConduitAlbums::albumExists(const QString& name) const {
    VXExploreService* svc = service();
    VXExploreKey key;
    return svc && svc->albumForName(name, &key) == kVXNoErr;
}

VXResult SXConduitAlbums::createMigrationAlbum(const QString& name, const QList<VXExploreKey>& photos) {
    VXExploreService* svc = service();
    if (!svc) return kVXErrCatalogUnavailable;
    VXExploreKey album;
    return svc->createAlbum(name, VXExploreKey(), photos, &album);
}

VXResult SXConduitAlbums::moveMigrationAlbumToParent(const QString& name, const QString& parentName) {
    VXExploreService* svc = service();
    if (!svc) return kVXErrCatalogUnavailable;
    VXExploreKey album, parent;
    // Both names are resolved before the move, so a missing album or parent changes nothing.
    if (VXResult err = svc->albumForName(name, &album)) return err;
    if (VXResult err = svc->albumForName(parentName, &parent)) return err;
    return svc->moveAlbum(album, parent);
}

// --- Batch -----------------------------------------------------------------------

VXResult SXConduitBatch::run(const QList<File>& files, const QString& personaID,
                             const QByteArray& settingsData, const SXConduitFileOptions& options,
                             QList<VXQtPath>* written) {
    mCancelled = false;
    // Cleared before anything can fail, so an early error does not leave paths of a previous run
    // in the caller's list.
    if (written) written->clear();
    // The program-wide simple batch applies the module's settings to every
    // file in the background.
    SXSimpleBatchMgr* mgr = SXSimpleBatchMgr::instance();
    // Initialising before the file descriptions are allocated means this early return has nothing
    // to release.
    if (VXResult err = mgr->initialize(TessolApplication::dialogParent())) return err;
    QList<SXPluginWizardFileDesc*> items;
    for (const File& file : files)
        items.append(new SXPluginWizardFileDesc(file.source.toString(), file.output.toString()));
    SXSimpleBatchResult* result = nullptr;
    const VXResult err = mgr->run(items, personaID, settingsData, options, &result);
    // Gives up this method's reference to each description, whether the run succeeded or not.
    for (SXPluginWizardFileDesc* item : items)
        item->Release();
    // Tested apart from err: when a failed run still hands back a result, its paths reach the
    // caller together with the error code.
    if (result) {
        if (written) *written = result->paths();
        result->Release();
    }
    return err;
}

void SXConduitBatch::cancel() {
    // The flag stays set until the next run() clears it.
    mCancelled = true;
    SXSimpleBatchMgr::instance()->cancel();
}

// Refuses every request without looking at the paths. The callback is not called, so a caller must
// act on the returned code rather than wait for a key.
VXResult SXConduitHdrMerge::merge(const QStringList&, const std::function<void(const VXExploreKey&)>&) {
    VXLogWithParams(kVXLogError, "SXPluginWizard", kVXErrNotSupported, "No HDR merge in this program");
    return kVXErrNotSupported;
}
