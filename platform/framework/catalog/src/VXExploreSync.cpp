// Bringing a catalogued folder in step with the disk (catalogFolderSync).

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <algorithm>

#include "VXExploreBrowse.h"
#include "VXExploreFields.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXSQLiteDatabase.h"

namespace {

struct Entry {
    bool dir = false;
    qint64 size = -1;
    qint64 mtime = 0; // ms since the epoch; 0 unknown
    QString guid;     // catalogued entries
    int32_t type = 0;
};

using Listing = QMap<QString, Entry>; // by path, so a folder comes before what it holds

// New photos catalogued per transaction: large enough that the transaction
// costs nothing next to the reads, small enough for the progress to move.
constexpr qsizetype kPhotosPerStep = VXExploreService::kNewPhotosReadAtOnce;

QString parentOf(const QString& path) {
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

VXResult listDisk(const QString& root, bool recursive, VXProgress* progress, Listing* disk) {
    disk->clear();
    // Hidden entries and links are left out: links could lead in circles or
    // out of the folder.
    QDirIterator it(root, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    int n = 0;
    while (it.hasNext()) {
        const QString path = QDir::cleanPath(it.next());
        const QFileInfo info = it.fileInfo();
        if ((++n & 255) == 0)
            if (VXResult err = VXProgressCheck(progress)) return err;
        Entry e;
        e.dir = info.isDir();
        if (!e.dir) {
            if (!VXExploreIsCatalogFile(info.fileName())) continue;
            e.size = info.size();
            e.mtime = info.lastModified().toMSecsSinceEpoch();
        }
        disk->insert(path, e);
    }
    return kVXNoErr;
}

VXResult listCatalog(VXSQLiteDatabase& db, const QString& root, bool recursive, Listing* catalog) {
    catalog->clear();
    VXSQLiteStatement s = db.prepare("SELECT path, guid, type, file_size, file_modified FROM items "
                                     "WHERE path > ? AND path < ? AND type IN (1, 2, 7)");
    s.bind(1, VXExploreInsideLower(root)).bind(2, VXExploreInsideUpper(root));
    while (s.next()) {
        const QString path = s.text(0);
        if (!recursive && parentOf(path) != root) continue;
        Entry e;
        e.guid = s.text(1);
        e.type = s.int32(2);
        e.dir = e.type == kVXExploreItemFolder;
        e.size = s.isNull(3) ? -1 : s.int64(3);
        const QDateTime modified = QDateTime::fromString(s.text(4), Qt::ISODateWithMs);
        e.mtime = modified.isValid() ? modified.toMSecsSinceEpoch() : 0;
        catalog->insert(path, e);
    }
    return s.error();
}

// The names directly inside a folder of a listing.
QSet<QString> namesInside(const Listing& listing, const QString& folder) {
    QSet<QString> names;
    for (auto it = listing.lowerBound(VXExploreInsideLower(folder));
         it != listing.end() && it.key() < VXExploreInsideUpper(folder); ++it)
        if (parentOf(it.key()) == folder) names.insert(it.key().mid(folder.size() + 1));
    return names;
}

} // namespace

VXResult VXExploreService::countNewFiles(const VXQtPath& folder, uint32_t options, qsizetype* count) {
    if (!count) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *count = 0;
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString root = QDir::cleanPath(QFileInfo(folder.toString()).absoluteFilePath());
    const bool recursive = (options & kVXExploreOptionRecursive) != 0;
    // Names only: no file is looked at beyond its directory entry.
    qsizetype onDisk = 0;
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        if (VXExploreIsCatalogFile(it.fileName())) ++onDisk;
    }
    std::unique_lock<std::recursive_mutex> lock;
    VXSQLiteDatabase* db = nullptr;
    if (VXResult err = lockDatabase(&lock, &db)) return err;
    VXSQLiteStatement s =
        db->prepare(recursive ? "SELECT COUNT(*) FROM items WHERE path > ? AND path < ? AND type IN (2, 7)"
                              : "SELECT COUNT(*) FROM items WHERE parent_guid = (SELECT guid FROM items "
                                "WHERE path = ? AND type = 1) AND type IN (2, 7)");
    if (recursive)
        s.bind(1, VXExploreInsideLower(root)).bind(2, VXExploreInsideUpper(root));
    else
        s.bind(1, root);
    if (!s.next()) return s.error();
    *count = std::max<qsizetype>(0, onDisk - s.int64(0));
    return kVXNoErr;
}

VXResult VXExploreService::catalogFolderSync(const VXQtPath& folder, bool recursive,
                                             VXExploreSyncResult* result, VXProgress* progress) {
    return syncFolder(folder, recursive, false, result, progress);
}

VXResult VXExploreService::syncFolder(const VXQtPath& folder, bool recursive, bool foldersOnly,
                                      VXExploreSyncResult* result, VXProgress* progress, bool metadataLater) {
    VXExploreSyncResult done;
    if (result) *result = done;
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString root = QDir::cleanPath(QFileInfo(folder.toString()).absoluteFilePath());
    if (!QFileInfo(root).isDir()) {
        VXLogWithParams(kVXLogError, "VXExploreService", kVXErrNotFound,
                        "The folder %s to sync does not exist.", qPrintable(root));
        return kVXErrNotFound;
    }
    VXExploreKey rootKey;
    if (VXResult err = discoverFolder(VXQtPath(root, true), &rootKey)) return err;
    const QString context = QString::fromLatin1(kVXExploreContextSync);

    Listing disk;
    Listing catalog;
    auto listBoth = [&]() -> VXResult {
        if (VXResult err = listDisk(root, recursive, progress, &disk)) return err;
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        if (VXResult err = listCatalog(*db, root, recursive, &catalog)) return err;
        if (foldersOnly) {
            // The photos stay as the catalog has them: only folders take part.
            for (Listing* l : {&disk, &catalog})
                for (auto it = l->begin(); it != l->end();)
                    it = it.value().dir ? std::next(it) : l->erase(it);
        }
        return kVXNoErr;
    };
    // The sub-folders-only read of the folder tree catalogues nothing: it
    // stays quiet.
    ScanProgressScope scanning(*this, root, rootKey, !foldersOnly);
    if (VXResult err = listBoth()) return err;
    scanning.set(10);

    // A folder found again under another name or place: the same entries.
    // Moving it takes everything inside along, so the listings are read
    // again after each move.
    for (bool moved = true; moved;) {
        moved = false;
        for (auto gone = catalog.cbegin(); gone != catalog.cend() && !moved; ++gone) {
            if (!gone.value().dir || disk.contains(gone.key())) continue;
            const QSet<QString> names = namesInside(catalog, gone.key());
            if (names.isEmpty()) continue;
            for (auto fresh = disk.cbegin(); fresh != disk.cend(); ++fresh) {
                if (!fresh.value().dir || catalog.contains(fresh.key())) continue;
                if (namesInside(disk, fresh.key()) != names) continue;
                if (moveItem(VXExploreKeyOf(gone.value().guid, gone.value().type),
                             VXQtPath(fresh.key(), true), context) == kVXNoErr) {
                    ++done.renamed;
                    moved = true;
                }
                break;
            }
        }
        if (moved)
            if (VXResult err = listBoth()) return err;
        if (VXResult err = VXProgressCheck(progress)) return err;
    }

    // A file found again: the same size, modification time and extension.
    QSet<QString> taken;
    for (auto gone = catalog.cbegin(); gone != catalog.cend(); ++gone) {
        const Entry& g = gone.value();
        if (g.dir || disk.contains(gone.key()) || g.size < 0 || g.mtime == 0) continue;
        const QString ext = QFileInfo(gone.key()).suffix().toLower();
        for (auto fresh = disk.cbegin(); fresh != disk.cend(); ++fresh) {
            const Entry& f = fresh.value();
            if (f.dir || catalog.contains(fresh.key()) || taken.contains(fresh.key())) continue;
            if (f.size != g.size || f.mtime != g.mtime || QFileInfo(fresh.key()).suffix().toLower() != ext)
                continue;
            if (moveItem(VXExploreKeyOf(g.guid, g.type), VXQtPath(fresh.key()), context) == kVXNoErr) {
                taken.insert(fresh.key());
                ++done.renamed;
            }
            break;
        }
    }
    if (done.renamed)
        if (VXResult err = listBoth()) return err;
    if (VXResult err = VXProgressCheck(progress)) return err;

    // Gone: the top-most of each gone subtree is removed with what it holds.
    QSet<QString> goneFolders;
    scanning.set(40);
    int checked = 0;
    for (auto gone = catalog.cbegin(); gone != catalog.cend(); ++gone) {
        if ((++checked & 63) == 0)
            if (VXResult err = VXProgressCheck(progress)) {
                if (result) *result = done;
                return err;
            }
        if (disk.contains(gone.key())) continue;
        ++done.removed;
        if (goneFolders.contains(parentOf(gone.key()))) {
            if (gone.value().dir) goneFolders.insert(gone.key());
            continue;
        }
        if (gone.value().dir) goneFolders.insert(gone.key());
        if (VXResult err = removeGone(VXExploreKeyOf(gone.value().guid, gone.value().type), context)) {
            if (result) *result = done;
            return err;
        }
    }

    // New: folders first (parents before children), then the files in one
    // transaction.
    QList<VXQtPath> files;
    for (auto fresh = disk.cbegin(); fresh != disk.cend(); ++fresh) {
        if (catalog.contains(fresh.key())) continue;
        if (!fresh.value().dir) {
            files.append(VXQtPath(fresh.key()));
            continue;
        }
        if ((++checked & 63) == 0)
            if (VXResult err = VXProgressCheck(progress)) {
                if (result) *result = done;
                return err;
            }
        VXExploreKey key;
        if (VXResult err = discoverFolder(VXQtPath(fresh.key(), true), &key)) {
            if (result) *result = done;
            return err;
        }
        ++done.added;
    }
    scanning.set(70);
    // The files in slices, each one transaction, so the run's progress
    // moves on and a cancel is heard between them. More than a slice of
    // new photos may have their files read afterwards: their items come
    // first, so what shows the folder can show them sooner.
    const bool later = metadataLater && files.size() > kPhotosPerStep;
    for (qsizetype first = 0; first < files.size(); first += kPhotosPerStep) {
        int32_t added = 0;
        VXResult err = addPhotoItems(files.mid(first, kPhotosPerStep), &added,
                                     later ? NewFileReads::Later : NewFileReads::Now);
        done.added += added;
        const qsizetype through = std::min<qsizetype>(files.size(), first + kPhotosPerStep);
        scanning.set(70 + int32_t(29 * through / files.size()));
        if (!err && through < files.size()) err = VXProgressCheck(progress);
        if (err) {
            if (result) *result = done;
            return err;
        }
    }
    if (result) *result = done;
    // Photos whose file a run before this one did not get to read (it
    // ended first) are read now.
    if (metadataLater) {
        QList<QPair<QString, QString>> unread;
        {
            std::unique_lock<std::recursive_mutex> lock;
            VXSQLiteDatabase* db = nullptr;
            if (VXResult err = lockDatabase(&lock, &db)) return err;
            VXSQLiteStatement s = db->prepare(
                "SELECT i.guid, i.path FROM items i WHERE i.path > ? AND i.path < ? AND i.type = ? AND "
                "i.processing_state = ? AND NOT EXISTS (SELECT 1 FROM metadata m WHERE m.item_guid = "
                "i.guid)");
            s.bind(1, VXExploreInsideLower(root)).bind(2, VXExploreInsideUpper(root));
            s.bind(3, int32_t(kVXExploreItemPhoto)).bind(4, int32_t(kVXExploreProcessingNew));
            while (s.next()) {
                const QString path = s.text(1);
                if (recursive || parentOf(path) == root) unread.append({s.text(0), path});
            }
            if (VXResult err = s.error()) return err;
        }
        readMetadataLater(unread);
    }
    return kVXNoErr;
}
