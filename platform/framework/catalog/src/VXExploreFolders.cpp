// The catalog's browsing calls: lookups by path, key and GUID, the
// catalogued and watched roots, albums, children in display order, read
// sessions, sidecar conflicts and the cloud-sync reset.

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "VXExploreCatalogScope.h"
#include "VXExploreFields.h"
#include "VXExploreMessages.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "vx/imageformats/VXMetaDataIO.h"

namespace {

// A read session: its own read-only connection holding one read
// transaction, so every read sees the catalog as it was when it began
// (the catalog's write-ahead log keeps that snapshot while writers commit).
class VXExploreReadSession final : public VXExploreServiceSession {
public:
    // Reads made through a session take this connection's own mutex, not the service's, so they do
    // not go through lockDatabase.
    VXSQLiteDatabase db;

protected:
    // Protected, so a session is given up through Release rather than delete. Rolling back ends
    // the read transaction and with it the snapshot; the connection only reads, so there is
    // nothing to lose. A session whose database did not open has no transaction to end.
    ~VXExploreReadSession() override {
        std::lock_guard<std::recursive_mutex> lock(db.mutex());
        if (db.isOpen()) db.rollback();
    }
};

// Null for a null session, for one of another class and for one whose database is not open.
// getChildren and readCopy take null to mean the service's own connection.
VXSQLiteDatabase* sessionDatabase(VXExploreServiceSession* session) {
    auto* read = dynamic_cast<VXExploreReadSession*>(session);
    return read && read->db.isOpen() ? &read->db : nullptr;
}

} // namespace

// ---------------------------------------------------------------- lookups

VXResult VXExploreService::guidFromPath(const VXQtPath& path, QString* guid) {
    if (!guid) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    guid->clear();
    if (path.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXExploreKey key;
    if (VXResult err = keyFromPath(path, &key)) return err;
    *guid = key.value();
    return kVXNoErr;
}

// The GUIDs come back in the order of the keys, a repeated key giving a repeated GUID. It is all
// or nothing: the first key that fails empties the list, so a caller can't mistake a partial list
// for a full one.
VXResult VXExploreService::guidsForKeys(const QList<VXExploreKey>& keys, QStringList* guids) {
    if (!guids) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    guids->clear();
    for (const VXExploreKey& k : keys) {
        QString g;
        if (VXResult err = guidForKey(k, &g)) {
            guids->clear();
            return err;
        }
        guids->append(g);
    }
    return kVXNoErr;
}

// The answer is the result code, not a flag: kVXNoErr when the item is there, kVXErrNotFound when
// it is not, anything else when the lookup itself failed. The lookup does not test the deleted
// column, so a row marked deleted still counts as existing.
VXResult VXExploreService::exists(const VXExploreKey& key) {
    int32_t type = 0;
    return typeFromKey(key, &type);
}

// Tries the key as a path (other origins only), then as a virtual folder, then as a virtual smart
// album, and last as a GUID in the items table. The first match decides the type.
VXResult VXExploreService::typeFromKey(const VXExploreKey& key, int32_t* type) {
    if (!type) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *type = 0;
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // Keys of another origin name a path here, else (client folders,
    // cloud-sync items) a GUID.
    if (key.origin() != VXExploreKey::kOriginCatalog) {
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        VXSQLiteStatement s = db->prepare("SELECT type FROM items WHERE path = ?");
        // The comparison is exact text, so the path is normalized first: "/photos/x/../2021/" is
        // looked up as "/photos/2021".
        s.bind(1, QDir::cleanPath(key.value()));
        if (s.next()) {
            *type = s.int32(0);
            return kVXNoErr;
        }
        // next() returns false both for no row and for a failed read; only error() tells them
        // apart. No row is no failure here, as the value may still be a GUID.
        if (VXResult err = s.error()) return err;
    }
    // The copy is fetched only to learn that the folder exists, and the reference it brings must
    // be released at once.
    if (VXExploreFolder* virtualFolder = virtualFolderCopy(key.value())) {
        virtualFolder->Release();
        *type = kVXExploreItemFolder;
        return kVXNoErr;
    }
    if (VXExploreSmartAlbum* virtualAlbum = virtualSmartAlbumCopy(key.value())) {
        virtualAlbum->Release();
        *type = kVXExploreItemSmartAlbum;
        return kVXNoErr;
    }
    std::unique_lock<std::recursive_mutex> lock;
    VXSQLiteDatabase* db = nullptr;
    if (VXResult err = lockDatabase(&lock, &db)) return err;
    VXSQLiteStatement s = db->prepare("SELECT type FROM items WHERE guid = ?");
    s.bind(1, key.value());
    if (!s.next()) return s.error() ? s.error() : kVXErrNotFound;
    *type = s.int32(0);
    return kVXNoErr;
}

// ---------------------------------------------------------------- roots

VXResult VXExploreService::isToplevelCatalogedFolder(const VXExploreKey& key, bool* toplevel) {
    if (!toplevel) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *toplevel = false;
    QString guid;
    if (VXResult err = guidForKey(key, &guid)) return err;
    std::unique_lock<std::recursive_mutex> lock;
    VXSQLiteDatabase* db = nullptr;
    if (VXResult err = lockDatabase(&lock, &db)) return err;
    VXSQLiteStatement s = db->prepare("SELECT path, catalog_root FROM items WHERE guid = ? AND type = 1");
    s.bind(1, guid);
    if (!s.next()) return s.error() ? s.error() : kVXErrNotFound;
    const QString path = s.text(0);
    // A folder that is no root, or has no path, is a valid question with the answer false, not an
    // error. A GUID that is unknown or not a folder's has already returned kVXErrNotFound.
    if (s.int32(1) == 0 || path.isEmpty()) return kVXNoErr;
    // Another root holds it when the path lies strictly inside that root's
    // (whole components: "/a/b" holds "/a/b/c", not "/a/bc").
    VXSQLiteStatement outer =
        db->prepare("SELECT 1 FROM items WHERE type = 1 AND catalog_root <> 0 AND deleted = 0 AND guid <> ? "
                    "AND ? > path || '/' AND ? < path || '0' LIMIT 1");
    // The path is bound twice, once for each end of the range. With a root "/a/b" the bounds are
    // "/a/b/" and "/a/b0": "/a/b/c" falls between them, while "/a/bc" sorts after "/a/b0" because
    // 'c' is greater than '0'.
    outer.bind(1, guid).bind(2, path).bind(3, path);
    *toplevel = !outer.next();
    // A failed query also ends without a row, so the flag means something only when this result is
    // kVXNoErr.
    return outer.error();
}

VXResult VXExploreService::isInsideCatalogedFolder(const VXQtPath& folder, bool* inside) {
    if (!inside) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *inside = false;
    const QString path = QDir::cleanPath(folder.toString());
    if (path.isEmpty()) return kVXNoErr;
    std::unique_lock<std::recursive_mutex> lock;
    VXSQLiteDatabase* db = nullptr;
    if (VXResult err = lockDatabase(&lock, &db)) return err;
    return VXExplorePathInsideCatalog(*db, path, inside);
}

// Gives the caller one reference for each folder in the list, to be released by the caller. The
// GUIDs are gathered under the lock first and the items copied after it is let go, so the
// statement is finished before other reads begin.
VXResult VXExploreService::getRootCatalogedFolders(QList<VXExploreFolder*>* folders) {
    if (!folders) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    folders->clear();
    QStringList guids;
    {
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        VXSQLiteStatement s = db->prepare(
            "SELECT guid FROM items WHERE type = 1 AND catalog_root <> 0 AND deleted = 0 ORDER BY path");
        while (s.next())
            guids << s.text(0);
        if (s.error()) return s.error();
    }
    for (const QString& g : guids) {
        VXExploreBaseItem* item = nullptr;
        // On failure the references gathered so far are released before the list is cleared, since
        // the caller gets an error and an empty list and could not release them.
        if (VXResult err = readCopy(g, 0, &item)) {
            for (VXExploreFolder* f : *folders)
                f->Release();
            folders->clear();
            return err;
        }
        // The lock was let go after the query, so an item can be gone by now; it is skipped rather
        // than reported.
        if (item) folders->append(static_cast<VXExploreFolder*>(item)); // the query named folders only
    }
    return kVXNoErr;
}

// Folders without a path are left out. A read that fails midway leaves the paths found so far in
// the list, so check the result before using them.
VXResult VXExploreService::watchedRootPaths(QList<VXQtPath>* paths) {
    if (!paths) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    paths->clear();
    std::unique_lock<std::recursive_mutex> lock;
    VXSQLiteDatabase* db = nullptr;
    if (VXResult err = lockDatabase(&lock, &db)) return err;
    VXSQLiteStatement s = db->prepare(
        "SELECT path FROM items WHERE type = 1 AND watched_root <> 0 AND deleted = 0 AND path IS NOT NULL "
        "ORDER BY path");
    while (s.next())
        paths->append(VXQtPath(s.text(0), true));
    return s.error();
}

// ---------------------------------------------------------------- albums and children

VXResult VXExploreService::readAlbumCopy(const VXExploreKey& key, VXExploreAlbum** album) {
    if (!album) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *album = nullptr;
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = readCopy(key, 0, &item)) return err;
    // The type is checked before the cast below, which does no check of its own. A key that names
    // something other than an album gives kVXNoErr and a null album, so callers must test the
    // pointer as well as the result.
    if (item && item->type() != kVXExploreItemStaticAlbum && item->type() != kVXExploreItemSmartAlbum) {
        item->Release();
        return kVXNoErr;
    }
    *album = static_cast<VXExploreAlbum*>(item);
    return kVXNoErr;
}

// Works as getRootCatalogedFolders does: GUIDs under the lock, copies after it, and the caller
// owns a reference to each album. Albums of the same name are ordered by id, which keeps their
// order stable between calls.
VXResult VXExploreService::getAllAlbums(QList<VXExploreAlbum*>* albums) {
    if (!albums) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    albums->clear();
    QStringList guids;
    {
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        VXSQLiteStatement s =
            db->prepare("SELECT guid FROM items WHERE type IN (3, 5) AND deleted = 0 ORDER BY name, id");
        while (s.next())
            guids << s.text(0);
        if (s.error()) return s.error();
    }
    for (const QString& g : guids) {
        VXExploreBaseItem* item = nullptr;
        if (VXResult err = readCopy(g, 0, &item)) {
            for (VXExploreAlbum* a : *albums)
                a->Release();
            albums->clear();
            return err;
        }
        if (item) albums->append(static_cast<VXExploreAlbum*>(item));
    }
    return kVXNoErr;
}

// Lists children as the session's snapshot has them, or as the service's connection sees them now
// when there is no usable session. Virtual folders carry their own child list and are answered
// before either database is asked.
VXResult VXExploreService::getChildren(const VXExploreKey& container, QList<VXExploreKey>* keys,
                                       VXExploreServiceSession* session) {
    if (!keys) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    keys->clear();
    QString guid;
    if (VXResult err = guidForKey(container, &guid)) return err;
    if (VXExploreFolder* virtualFolder = virtualFolderCopy(guid)) {
        *keys = virtualFolder->getChildren();
        virtualFolder->Release();
        return kVXNoErr;
    }
    VXSQLiteDatabase* db = sessionDatabase(session);
    std::unique_lock<std::recursive_mutex> lock;
    if (db) {
        // With a session only its own mutex is held. Without one, lockDatabase fills in both the
        // lock and the database pointer.
        lock = std::unique_lock<std::recursive_mutex>(db->mutex());
    } else if (VXResult err = lockDatabase(&lock, &db)) {
        return err;
    }
    // The type is read first because childrenOf orders a folder's children differently from an
    // album's.
    VXSQLiteStatement s = db->prepare("SELECT type FROM items WHERE guid = ?");
    s.bind(1, guid);
    if (!s.next()) return s.error() ? s.error() : kVXErrNotFound;
    return VXExploreFieldsAccess::childrenOf(*db, guid, s.int32(0), keys);
}

// Three steps in a fixed order: make the folder known and get its key, bring the catalog in step
// with the disk, then read the children back from the catalog. A null results list asks for the
// sync alone. A recursive run still lists only the folder's direct children, and a failed
// discovery or sync leaves the list empty.
VXResult VXExploreService::explore(const VXQtPath& folder, uint32_t options, QList<VXExploreKey>* results,
                                   VXProgress* progress, const VXExploreEntryFilter& filter) {
    if (results) results->clear();
    VXExploreKey key;
    if (VXResult err = discoverFolder(folder, &key)) return err;
    if (VXResult err = syncFolder(folder, (options & kVXExploreOptionRecursive) != 0,
                                  (options & kVXExploreOptionFoldersOnly) != 0, nullptr, progress,
                                  (options & kVXExploreOptionMetadataLater) != 0, filter))
        return err;
    return results ? getChildren(key, results) : kVXNoErr;
}

// ---------------------------------------------------------------- read sessions

VXResult VXExploreService::beginReadSession(VXExploreServiceSession** session) {
    if (!session) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *session = nullptr;
    QString file;
    {
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        // Only the file's path is needed from the service's connection, so the lock is let go
        // before the session opens its own.
        file = db->path();
    }
    auto* read = new VXExploreReadSession();
    // The service's own connection checked the file already.
    VXResult err = read->db.openReader(file);
    // The snapshot starts with the first read of the transaction.
    if (!err) err = read->db.execScript("BEGIN");
    if (!err) {
        // The count itself is not used. BEGIN alone takes no snapshot in SQLite, so this read
        // fixes it now; otherwise commits made between this call and the caller's first read would
        // show up in the session. A COUNT query gives one row even for an empty table, so no row
        // means a failure.
        VXSQLiteStatement s = read->db.prepare("SELECT COUNT(*) FROM catalog_info");
        if (!s.next()) err = s.error() ? s.error() : kVXErrUnknown;
    }
    if (err) {
        // Releasing the half-made session lets its destructor end the transaction if the database
        // got as far as opening.
        read->Release();
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    *session = read;
    return kVXNoErr;
}

// With a usable session the item comes from its snapshot under its mutex; otherwise the call is
// handed to the overload that uses the service's own connection.
VXResult VXExploreService::readCopy(const VXExploreKey& key, uint32_t flags, VXExploreBaseItem** item,
                                    VXExploreServiceSession* session) {
    VXSQLiteDatabase* db = sessionDatabase(session);
    if (!db) return readCopy(key, flags, item, false);
    if (!item) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *item = nullptr;
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    QString guid = key.value();
    if (key.origin() != VXExploreKey::kOriginCatalog) {
        VXSQLiteStatement s = db->prepare("SELECT guid FROM items WHERE path = ?");
        s.bind(1, QDir::cleanPath(key.value()));
        // A path with no row returns kVXNoErr with a null item, as error() reports only a failed
        // read.
        if (!s.next()) return s.error();
        guid = s.text(0);
    }
    return VXExploreReadItem(*db, guid, item);
}

// ---------------------------------------------------------------- sidecar conflicts

namespace {

QString sidecarOf(const VXQtPath& image) {
    return QString::fromStdString(VXMetaDataSidecarPathForImage(image.toString().toStdString()));
}

} // namespace

// Compares the sidecar on disk with the catalog's metadata and stores the outcome as the item's
// conflict mark. An item without a path, or one that is no photo, reports no conflict and keeps
// its stored mark.
VXResult VXExploreService::checkSidecarConflict(const VXExploreKey& photo, bool* conflict) {
    if (!conflict) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *conflict = false;
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = readCopy(photo, 0, &item)) return err;
    if (!item) return kVXErrNotFound;
    VXExploreBaseItemOwner owner(item);
    if (item->path().isEmpty() || !isPhotoAnalog(item->key())) return kVXNoErr;
    const QString sidecar = sidecarOf(item->path());
    const QFileInfo info(sidecar);
    bool differs = false;
    // With no sidecar file differs stays false, so a mark left from an earlier check is cleared
    // below.
    if (info.isFile()) {
        // A sidecar already read at this modification time is in step.
        QDateTime recorded;
        {
            // The lock covers just this lookup, so it is not held while the sidecar is read and
            // parsed.
            std::unique_lock<std::recursive_mutex> lock;
            VXSQLiteDatabase* db = nullptr;
            if (VXResult err = lockDatabase(&lock, &db)) return err;
            VXSQLiteStatement s = db->prepare("SELECT modified FROM metafiles WHERE path = ?");
            s.bind(1, QDir::cleanPath(info.absoluteFilePath()));
            if (s.next()) recorded = QDateTime::fromString(s.text(0), Qt::ISODateWithMs);
        }
        // Times are compared to the millisecond: 12:30:00.000 recorded against 12:30:00.250 on
        // disk sends the check on to the contents. No recorded time does the same. A newer time
        // alone is not a conflict.
        if (!recorded.isValid() || recorded.toMSecsSinceEpoch() != info.lastModified().toMSecsSinceEpoch()) {
            VXExploreMetadataProperties fromSidecar;
            if (VXExploreMetadataReadSidecar(item->path().toString().toStdString(), &fromSidecar) ==
                kVXNoErr) {
                // The sidecar is merged into a copy of the catalog's metadata, and it conflicts
                // only if that changes the copy. A sidecar that can't be read leaves differs
                // false.
                VXExploreMetadataProperties merged = item->metadata();
                VXExploreMetadataMergeSidecar(fromSidecar, &merged);
                differs = merged != item->metadata();
            }
        }
    }
    *conflict = differs;
    // The item is written only when the mark flips, so repeated checks with the same outcome cause
    // no updates. The caller's flag is set before this and holds even if the update fails.
    if (differs == item->sidecarConflict()) return kVXNoErr;
    item->setSidecarConflict(differs);
    return update(item, kVXExploreWriteConflict, QStringLiteral("sidecarConflict"));
}

VXResult VXExploreService::sidecarConflicts(QList<VXExploreKey>* photos) {
    if (!photos) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    photos->clear();
    std::unique_lock<std::recursive_mutex> lock;
    VXSQLiteDatabase* db = nullptr;
    if (VXResult err = lockDatabase(&lock, &db)) return err;
    VXSQLiteStatement s = db->prepare(
        "SELECT guid, type FROM items WHERE sidecar_conflict <> 0 AND deleted = 0 ORDER BY path, id");
    while (s.next())
        photos->append(VXExploreKeyOf(s.text(0), s.int32(1)));
    return s.error();
}

// The key's value is matched as a GUID directly, without guidForKey, so a key that names a path
// finds nothing. An item with no records gives an empty list and kVXNoErr.
VXResult VXExploreService::publishRecords(const VXExploreKey& item, QList<VXExplorePublishData>* records) {
    if (!records) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    records->clear();
    std::unique_lock<std::recursive_mutex> lock;
    VXSQLiteDatabase* db = nullptr;
    if (VXResult err = lockDatabase(&lock, &db)) return err;
    VXSQLiteStatement s = db->prepare(
        "SELECT service, remote_id, web_address, published_at FROM publish_records WHERE item_guid = ? "
        "ORDER BY id");
    s.bind(1, item.value());
    while (s.next()) {
        VXExplorePublishData record;
        record.service = s.int32(0);
        record.remoteId = s.text(1);
        record.webAddress = s.text(2);
        const QString date = s.text(3);
        // A record without a stored date keeps an invalid QDateTime, which callers can test for.
        if (!date.isEmpty()) record.date = QDateTime::fromString(date, Qt::ISODateWithMs);
        records->append(record);
    }
    return s.error();
}

VXResult VXExploreService::writeXmpSidecar(const VXExploreKey& photo) {
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = readCopy(photo, 0, &item)) return err;
    if (!item) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    VXExploreBaseItemOwner owner(item);
    if (item->path().isEmpty() || !isPhotoAnalog(item->key()))
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (VXResult err = VXExploreMetadataWriteSidecar(item->path().toString().toStdString(), item->metadata()))
        return err;
    // The catalog wrote it: its new time is the one the catalog is in step with.
    const QString sidecar = sidecarOf(item->path());
    // The time is read from disk only after the write has succeeded; taken earlier, it would be
    // the old file's, and the next checkSidecarConflict would see a mismatch.
    return fastForwardMetafiles(VXQtPath(sidecar), QFileInfo(sidecar).lastModified());
}

VXResult VXExploreService::resolveSidecarConflict(const VXExploreKey& photo, bool useSidecar) {
    // One side wins whole: the sidecar is read into the catalog, or the catalog's metadata is
    // written over the sidecar. If that fails the mark stays, so the conflict remains listed.
    if (VXResult err = useSidecar ? updateFromSidecar(photo, kVXMetafileXMP) : writeXmpSidecar(photo))
        return err;
    VXExploreBaseItem* item = nullptr;
    // Read only after the step above, so the copy passed to update holds the metadata as that step
    // left it.
    if (VXResult err = readCopy(photo, 0, &item)) return err;
    if (!item) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    VXExploreBaseItemOwner owner(item);
    if (!item->sidecarConflict()) return kVXNoErr;
    item->setSidecarConflict(false);
    return update(item, kVXExploreWriteConflict, QStringLiteral("resolveSidecarConflict"));
}

// ---------------------------------------------------------------- cloud sync

VXResult VXExploreService::resetNimbrel(const QString& context) {
    {
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        // Tested under the lock and before the update, so a read-only catalog returns an error
        // with no row touched and no change posted.
        if (isReadOnly()) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
        // One statement without a WHERE clause, so rows marked deleted are reset too, and SQLite
        // applies it to all rows or to none.
        if (VXResult err = db->execScript("UPDATE items SET nimbrel_state = 0, nimbrel_policy = 0, "
                                          "nimbrel_client = NULL, nimbrel_root = 0"))
            return VXLogEvent(err, __FILE__, __LINE__);
    }
    // Posted after the block above has let go of the lock, and only when the update succeeded. One
    // change with an empty key stands for the whole catalog instead of one for each item.
    postChanges(
        {VXExploreMakeChange(kVXExploreChangeNimbrelReset, VXExploreKey(), kVXExploreFlagNimbrel, context)});
    return kVXNoErr;
}
