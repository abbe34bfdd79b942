/*
 * Keeps what the catalog knows about files across a change to them, and passes it on to copies of
 * them. One path is capture() and later restore(): capture() holds references to the records at a
 * location and notes their settings, album places and folder covers, and restore() writes back
 * what the catalog has lost, records first because albums and covers refer to them. The other path
 * needs no object: carry() gives one photo's data to its copy, and carryFolder() walks a folder
 * tree and calls carry() for the photos and videos in it. Both carry functions find the copy by
 * its path, so the copy has to be catalogued before its data can be carried.
 */
#include "sxexploreitemanddescendants.h"

#include <QDir>
#include <QMap>
#include <QStringList>

#include <algorithm>

#include "sxfileop.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"

namespace {

// Goes along with the catalog and settings writes of restore(), and with those of carryFields()
// when a copy is filled.
const char kRestoreContext[] = "fileop-restore";

// Hands the code back unchanged, so it can wrap a return value. A cancellation is the caller's
// wish and stays out of the log.
VXResult logged(VXResult err) {
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

// The types for which capture() asks for settings and a cover; other items, such as folders, only
// have their album places noted.
bool isPhotoLikeType(int32_t type) {
    return type == kVXExploreItemPhoto || type == kVXExploreItemVideo || type == kVXExploreItemVersion;
}

} // namespace

// Clears previewKey before reading, so an object used again cannot keep the cover of another
// folder. When the read succeeds but gives no folder, the result is still kVXNoErr and previewKey
// stays invalid.
VXResult SXPreserveContainerPreview::load(VXExploreService* catalog, const VXExploreKey& key) {
    container = key;
    previewKey = VXExploreKey();
    VXExploreFolder* folder = nullptr;
    if (const VXResult err = catalog->readFolderCopy(key, &folder)) return logged(err);
    if (folder) {
        previewKey = folder->previewPhoto();
        folder->Release();
    }
    return kVXNoErr;
}

// Both objects then point at the same records, not at copies of them. Each needs a reference of
// its own because each destructor releases its list.
SXExploreItemAndDescendants::SXExploreItemAndDescendants(const SXExploreItemAndDescendants& other)
    : mItems(other.mItems), mSettings(other.mSettings), mMemberships(other.mMemberships),
      mPreviews(other.mPreviews) {
    for (VXExploreBaseItem* item : mItems)
        item->AddRef();
}

SXExploreItemAndDescendants&
SXExploreItemAndDescendants::operator=(const SXExploreItemAndDescendants& other) {
    // Without this return, releaseItems() would empty the very list that is to be copied.
    if (this == &other) return *this;
    // The new references are taken before the old ones are dropped: a record in both lists might
    // otherwise lose its last reference in between.
    for (VXExploreBaseItem* item : other.mItems)
        item->AddRef();
    releaseItems();
    mItems = other.mItems;
    mSettings = other.mSettings;
    mMemberships = other.mMemberships;
    mPreviews = other.mPreviews;
    return *this;
}

SXExploreItemAndDescendants::~SXExploreItemAndDescendants() {
    releaseItems();
}

// Clearing the list makes a second call harmless, which matters as capture(), assignment and the
// destructor all come through here.
void SXExploreItemAndDescendants::releaseItems() {
    for (VXExploreBaseItem* item : mItems)
        item->Release();
    mItems.clear();
}

// Has to run while the catalog still has the records. A location the catalog does not know counts
// as success with no items. An error part way leaves what was gathered so far in the members, so
// the result must be checked before restore() is relied on.
VXResult SXExploreItemAndDescendants::capture(const VXQtPath& location) {
    if (location.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    releaseItems();
    mSettings.clear();
    mMemberships.clear();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrNoCatalogService);
    VXResult err = catalog->getExploreItemAndDescendants(location, &mItems);
    if (err == kVXErrNotFound) return kVXNoErr; // not catalogued: nothing to keep
    if (err) return logged(err);
    VXNDService* settings = VXNDService::sharedInstance();
    for (VXExploreBaseItem* item : mItems) {
        QList<QPair<VXExploreKey, int32_t>> albums;
        if ((err = catalog->albumMembership(item->key(), &albums))) return logged(err);
        // Noted by guid, not by key: restore() looks the key up again once the record is back.
        for (const auto& [album, position] : albums)
            mMemberships.append({item->guid(), album, position});
        if (isPhotoLikeType(item->type())) {
            // Without a settings service the capture goes on and simply holds no settings.
            if (settings) {
                QMap<QString, QByteArray> byKey;
                if ((err = settings->getAllSettingsForPhoto(item->guid(), &byKey))) return logged(err);
                if (!byKey.isEmpty()) mSettings.insert(item->guid(), byKey);
            }
            // The folder that shows this photo as its cover.
            if (!item->parentGuid().isEmpty()) {
                VXExploreKey parent;
                // A parent that cannot be found costs only the cover; it does not fail the
                // capture.
                if (catalog->keyForGuid(item->parentGuid(), &parent) == kVXNoErr && parent.isValid()) {
                    SXPreserveContainerPreview preview;
                    // A cover that cannot be read is logged; the capture goes on.
                    if (preview.load(catalog, parent) == kVXNoErr &&
                        preview.previewKey.value() == item->guid())
                        mPreviews.append(preview);
                }
            }
        }
    }
    return kVXNoErr;
}

// A record that cannot be put back, or whose settings cannot, ends the call at once, before albums
// and covers. Failures in those two later steps are logged and passed over, and the last of them
// is returned.
VXResult SXExploreItemAndDescendants::restore() {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrNoCatalogService);
    // Folders before the photos they hold, photos before their versions.
    QList<VXExploreBaseItem*> ordered = mItems;
    // Relies on the numeric order of the type constants, so a new type must be numbered after
    // whatever has to exist before it. The stable sort keeps the captured order within one type.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](VXExploreBaseItem* a, VXExploreBaseItem* b) { return a->type() < b->type(); });
    VXNDService* settings = VXNDService::sharedInstance();
    for (VXExploreBaseItem* item : ordered) {
        // The catalog's watch may have found the file again on its own: the
        // record found that way gives way to the one that was kept.
        VXExploreKey found;
        if (!item->path().isEmpty() && catalog->keyFromPath(item->path(), &found) == kVXNoErr &&
            found.isValid() && found.value() != item->guid())
            catalog->removeItem(found, QString::fromLatin1(kRestoreContext));
        // Asked only after a differing record at the same path has been removed. An item still
        // known is skipped whole, so its settings are not touched either.
        if (catalog->exists(item->key()) == kVXNoErr) continue; // still known
        if (const VXResult err = catalog->restoreItem(item, QString::fromLatin1(kRestoreContext)))
            return logged(err);
        // Settings of every module are put back only where they went
        // missing, so a settings sidecar that came back with its photo
        // keeps its bytes.
        const auto kept = mSettings.constFind(item->guid());
        if (settings && kept != mSettings.constEnd())
            if (const VXResult err = settings->setAllSettingsForPhoto(
                    item->guid(), *kept, QString::fromLatin1(kRestoreContext), true))
                return logged(err);
    }
    VXResult result = kVXNoErr;
    // Members return to their places, lowest place first, so later places
    // count the members before them.
    QList<Membership> memberships = mMemberships;
    // With captured places 4 and 1, the member for place 1 goes in first; the other way round, its
    // insertion would push the one already at 4 on to 5.
    std::stable_sort(memberships.begin(), memberships.end(),
                     [](const Membership& a, const Membership& b) { return a.position < b.position; });
    for (const Membership& m : memberships) {
        VXExploreKey item;
        VXResult err = catalog->keyForGuid(m.itemGuid, &item);
        if (!err) err = catalog->insertIntoAlbum(m.album, item, m.position);
        if (err) result = logged(err); // an album deleted meanwhile: the others still get theirs
    }
    for (const SXPreserveContainerPreview& preview : mPreviews) {
        VXExploreFolder* folder = nullptr;
        VXResult err = catalog->readFolderCopy(preview.container, &folder);
        // The cover is set on a copy of the folder's record and reaches the catalog only through
        // update(); a folder that already shows the right cover is not written.
        if (!err && folder && folder->previewPhoto() != preview.previewKey) {
            folder->setPreviewPhoto(preview.previewKey);
            err = catalog->update(folder, kVXExploreWriteFolder, QString::fromLatin1(kRestoreContext));
        }
        if (folder) folder->Release();
        if (err) result = logged(err); // the other covers are still set
    }
    return result;
}

namespace {

// The copy's record takes the source's fields and edit settings.
VXResult carryFields(VXExploreService* catalog, VXExploreBaseItem* from, const VXExploreKey& to) {
    VXExploreBaseItem* target = nullptr;
    VXResult err = catalog->readCopy(to, 0, &target);
    if (err || !target) return err ? err : kVXErrNotFound;
    if (from->hasMetadata()) target->setMetadata(from->metadata());
    target->setNdeSettings(from->ndeSettings());
    err = catalog->update(target, kVXExploreWriteProperties, QString::fromLatin1(kRestoreContext));
    // Read before Release(), since the record may be gone afterwards and the guid is still needed
    // to store the settings.
    const QString guid = target->guid();
    target->Release();
    if (err) return err;
    if (VXNDService* settings = VXNDService::sharedInstance()) {
        // Each module's settings, not only the default ones, each with
        // edit-stack identities of its own: the copy's edits and what the
        // photo-settings cache keeps for them must not be the source's.
        QMap<QString, QByteArray> byKey;
        if ((err = settings->getAllSettingsForPhoto(from->guid(), &byKey))) return err;
        // A module's settings that are no edit stack travel as they are.
        for (QByteArray& archive : byKey)
            if ((err = SXFileOp::makeSettingsUnique(&archive)) && err != kVXErrUnreadable) return err;
        // The loop may end with kVXErrUnreadable from its last archive, which is accepted there
        // and must not be returned as a failure.
        err = kVXNoErr;
        if (!byKey.isEmpty())
            err = settings->setAllSettingsForPhoto(guid, byKey, QString::fromLatin1(kRestoreContext), false);
    }
    return err;
}

} // namespace

// A source outside the catalog has nothing to pass on and counts as success, but a copy without an
// entry is an error. Fields go first, then versions, then albums; an error skips the steps after
// it, and what was already carried stays.
VXResult SXExploreItemAndDescendants::carry(const VXQtPath& source, const VXQtPath& copy) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return kVXNoErr;
    VXExploreKey from, to;
    if (catalog->keyFromPath(source, &from) != kVXNoErr || !from.isValid()) return kVXNoErr;
    if (const VXResult err = catalog->keyFromPath(copy, &to)) return logged(err);
    VXExploreBaseItem* original = nullptr;
    VXResult err = catalog->readCopy(from, 0, &original);
    if (err || !original) return logged(err);
    err = carryFields(catalog, original, to);
    // Released before the result is looked at, so the failing path gives the reference back too.
    original->Release();
    QList<VXExploreKey> versions;
    if (!err) err = catalog->versionsOfPhoto(from, &versions);
    // Each version under a name no entry of the copy's folder has (a
    // duplicate beside its source: "Edit copy" next to "Edit").
    QStringList names;
    if (!err && !versions.isEmpty()) {
        VXExploreKey folder;
        if (catalog->keyFromPath(VXQtPath(copy.pathOnly().toString(), true), &folder) == kVXNoErr)
            names = SXFileOp::folderEntryNames(folder);
    }
    for (const VXExploreKey& v : versions) {
        if (err) break;
        VXExploreBaseItem* version = nullptr;
        if ((err = catalog->readCopy(v, 0, &version)) || !version) break;
        const QString name = SXFileOp::uniqueCopyName(version->name(), names);
        // Adding each chosen name to the list keeps two versions of the photo from being given the
        // same one.
        names << name.toLower();
        VXExploreKey made;
        err = catalog->createVersion(to, name, &made);
        if (!err) err = carryFields(catalog, version, made);
        version->Release();
    }
    QList<QPair<VXExploreKey, int32_t>> albums;
    if (!err) err = catalog->albumMembership(from, &albums);
    // A photo at place 4 of an album has its copy inserted at place 5, directly behind it.
    for (const auto& [album, position] : albums)
        if (!err) err = catalog->insertIntoAlbum(album, to, position + 1);
    return logged(err);
}

namespace {

// A copied folder's entry takes its source's colour label and, for a copy
// (not a duplicate), the user's order of its children: each child's copy
// takes the child's place, a child without one place 0. A source without an
// order of its own leaves the copy without one.
VXResult carryFolderEntry(VXExploreService* catalog, const VXExploreKey& source, const QString& sourcePath,
                          const QString& copyPath, bool childOrder) {
    VXExploreKey copy;
    if (VXResult err = catalog->keyFromPath(VXQtPath(copyPath, true), &copy)) return err;
    if (VXResult err = SXFileOp::copyDisplayColor(source, copy)) return err;
    if (!childOrder) return kVXNoErr;
    QMap<VXExploreKey, int32_t> order;
    {
        VXExploreFolder* folder = nullptr;
        if (VXResult err = catalog->readFolderCopy(source, &folder)) return err;
        if (!folder) return kVXErrNotFound;
        {
            // The inner block ends the lock before Release(), as the locker must not outlive the
            // folder it holds.
            VXExploreItemLocker lock(folder);
            folder->getChildrenOrder(order);
        }
        folder->Release();
    }
    if (order.isEmpty()) return kVXNoErr;
    QList<VXExploreKey> children;
    if (VXResult err = catalog->getChildren(source, &children)) return err;
    VXExploreFolder* target = nullptr;
    if (VXResult err = catalog->readFolderCopy(copy, &target)) return err;
    if (!target) return kVXErrNotFound;
    VXResult err = kVXNoErr;
    {
        VXExploreItemLocker lock(target);
        for (const VXExploreKey& child : children) {
            VXQtPath path;
            if (catalog->pathForKey(child, &path) != kVXNoErr || path.isEmpty()) continue;
            const QString text = path.toString();
            // The slash keeps out neighbours that merely begin alike: with source "/p/trip", the
            // path "/p/trip 2/a.jpg" does not match.
            if (!text.startsWith(sourcePath + QLatin1Char('/'))) continue;
            VXExploreKey copied;
            const bool folder = child.itemType() == kVXExploreItemFolder;
            // A child whose copy has no entry is passed over, so the others still get their
            // places.
            if (catalog->keyFromPath(VXQtPath(copyPath + text.mid(sourcePath.size()), folder), &copied) !=
                    kVXNoErr ||
                !copied.isValid())
                continue;
            target->setChildOrder(copied, order.value(child, 0));
        }
    }
    // Spares the catalog a write when the places set above changed nothing.
    if (target->childOrderChanged()) err = catalog->update(target, kVXExploreWriteFolder, QString());
    target->Release();
    return err;
}

} // namespace

// Goes on after a failure in a single folder or photo and returns the first such error, so an
// error here can still mean that most of the tree was carried. Only a failure to catalogue the
// copy ends it early.
VXResult SXExploreItemAndDescendants::carryFolder(const VXQtPath& sourceFolder, const VXQtPath& copyFolder,
                                                  bool childOrder) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return kVXNoErr;
    VXExploreKey from;
    if (catalog->keyFromPath(sourceFolder, &from) != kVXNoErr || !from.isValid()) return kVXNoErr;
    const QString sourceRoot = sourceFolder.toString();
    const QString copyRoot = copyFolder.toString();
    VXExploreKey made;
    if (const VXResult err = catalog->discoverFolder(VXQtPath(copyRoot, true), &made)) return logged(err);
    // Must come before the walk, which looks up the copied folders and photos by path.
    if (const VXResult err = catalog->catalogFolderSync(VXQtPath(copyRoot, true), true)) return logged(err);
    // Breadth first through the source's catalogued tree; versions travel
    // with their photo.
    VXResult first = kVXNoErr;
    QList<VXExploreKey> folders{from};
    while (!folders.isEmpty()) {
        const VXExploreKey folder = folders.takeFirst();
        VXQtPath folderPath;
        if (catalog->pathForKey(folder, &folderPath) == kVXNoErr) {
            // A folder's place below the source root is appended to the copy's root: from
            // "/p/trip" to "/p/trip 2", the folder "/p/trip/day1" becomes "/p/trip 2/day1", and
            // the root itself adds an empty rest.
            const QString text = QDir::cleanPath(folderPath.toString());
            if (text == sourceRoot || text.startsWith(sourceRoot + QLatin1Char('/')))
                if (const VXResult err = carryFolderEntry(catalog, folder, text,
                                                          copyRoot + text.mid(sourceRoot.size()), childOrder))
                    if (!first) first = logged(err);
        }
        // Runs even if the folder's own entry could not be carried, so its photos and subfolders
        // still get their turn.
        QList<VXExploreKey> children;
        if (const VXResult err = catalog->childKeys(folder, &children)) {
            if (!first) first = logged(err);
            continue;
        }
        for (const VXExploreKey& child : children) {
            int32_t type = 0;
            if (catalog->typeFromKey(child, &type) != kVXNoErr) continue;
            if (type == kVXExploreItemFolder) {
                folders.append(child);
                continue;
            }
            if (type != kVXExploreItemPhoto && type != kVXExploreItemVideo) continue;
            VXQtPath path;
            if (catalog->pathForKey(child, &path) != kVXNoErr) continue;
            const QString text = path.toString();
            if (!text.startsWith(sourceRoot + QLatin1Char('/'))) continue;
            const VXQtPath copy(copyRoot + text.mid(sourceRoot.size()), false);
            const VXResult err = carry(path, copy); // logged inside
            if (err && !first) first = err;
        }
    }
    return first;
}
