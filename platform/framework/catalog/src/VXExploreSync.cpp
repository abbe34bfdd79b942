// Bringing a catalogued folder in step with the disk (catalogFolderSync).

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>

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

// The entries on disk; with a filter (asked in path order, so a walk is the
// same each time), those it refuses go into `refused` and `stopped` tells
// whether it ended the walk early.
VXResult listDisk(const QString& root, bool recursive, VXProgress* progress, Listing* disk,
                  const VXExploreEntryFilter& filter = {}, QSet<QString>* refused = nullptr,
                  bool* stopped = nullptr) {
    disk->clear();
    if (refused) refused->clear();
    if (stopped) *stopped = false;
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
    if (!filter) return kVXNoErr;
    qint64 looked = 0, taken = 0;
    QSet<QString> refusedDirs;
    for (auto entry = disk->begin(); entry != disk->end();) {
        const QString& path = entry.key();
        // Whatever lies inside a folder left out is left out with it.
        bool inside = false;
        for (QString up = parentOf(path); up.size() > root.size() && !inside; up = parentOf(up))
            inside = refusedDirs.contains(up);
        bool stop = false;
        const bool take = !inside && filter(path, ++looked, taken, &stop);
        if (stop) {
            // The rest is not reached.
            if (stopped) *stopped = true;
            if (take) ++entry;
            while (entry != disk->end())
                entry = disk->erase(entry);
            break;
        }
        if (!take) {
            if (refused) refused->insert(path);
            if (entry.value().dir) refusedDirs.insert(path);
            entry = disk->erase(entry);
            continue;
        }
        if (!entry.value().dir) ++taken;
        ++entry;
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

// What lies directly inside a folder, by name: the size of each file (-1
// when not known), kFolderEntry for a folder.
using Contents = QMap<QString, qint64>;
constexpr qint64 kFolderEntry = -2;

// As the catalog has it, whatever part of the tree the sync lists.
Contents catalogContents(VXSQLiteDatabase& db, const QString& folder) {
    Contents names;
    VXSQLiteStatement s = db.prepare("SELECT path, type, file_size FROM items WHERE path > ? AND path < ? "
                                     "AND type IN (1, 2, 7)");
    s.bind(1, VXExploreInsideLower(folder)).bind(2, VXExploreInsideUpper(folder));
    while (s.next()) {
        const QString path = s.text(0);
        if (parentOf(path) != folder) continue;
        names.insert(path.mid(folder.size() + 1), s.int32(1) == kVXExploreItemFolder ? kFolderEntry
                                                  : s.isNull(2)                      ? qint64(-1)
                                                                                     : s.int64(2));
    }
    return names;
}

// As the disk has it, with the entries the sync takes.
Contents diskContents(const QString& folder) {
    Contents names;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& info : entries) {
        if (info.isDir())
            names.insert(info.fileName(), kFolderEntry);
        else if (VXExploreIsCatalogFile(info.fileName()))
            names.insert(info.fileName(), info.size());
    }
    return names;
}

// Whether a folder found on disk is a gone one under a new name or place:
// everything the catalog held in it is there, files of the same size (a
// folder of folders only: the very same names). Answers how many entries
// the new one has beyond those (the fewer, the likelier), or -1 when it is
// not the same folder.
qsizetype sameFolderScore(const Contents& gone, const Contents& fresh) {
    if (gone.isEmpty()) return -1;
    bool files = false;
    for (auto it = gone.cbegin(); it != gone.cend(); ++it) {
        auto there = fresh.constFind(it.key());
        if (there == fresh.cend()) return -1;
        const bool folder = it.value() == kFolderEntry;
        if (folder != (there.value() == kFolderEntry)) return -1; // a folder and a file
        if (it.value() >= 0 && there.value() >= 0 && it.value() != there.value()) return -1;
        files = files || !folder;
    }
    if (!files && fresh.size() != gone.size()) return -1;
    return fresh.size() - gone.size();
}

} // namespace

bool VXExploreRelinkGoneFolder(VXExploreService& service, const QString& folder, const QString& context) {
    QList<QPair<VXExploreKey, QString>> gone; // key and path
    QList<Contents> contents;
    {
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (service.lockDatabase(&lock, &db)) return false;
        const QString parent = parentOf(folder);
        // Its siblings and its namesakes, each set bounded: the look costs
        // a few queries and file checks, whatever the catalog holds.
        VXSQLiteStatement siblings = db->prepare(
            "SELECT guid, path FROM items WHERE parent_guid = (SELECT guid FROM items WHERE path = ? "
            "AND type = 1) AND type = 1 AND deleted = 0 LIMIT 256");
        siblings.bind(1, parent);
        VXSQLiteStatement namesakes =
            db->prepare("SELECT guid, path FROM items WHERE type = 1 AND name = ? AND deleted = 0 LIMIT 64");
        namesakes.bind(1, QFileInfo(folder).fileName());
        for (VXSQLiteStatement* s : {&siblings, &namesakes}) {
            while (s->next()) {
                const QString path = s->text(1);
                if (path == folder || (s == &siblings && parentOf(path) != parent)) continue;
                if (QFileInfo::exists(path)) continue;
                if (std::any_of(gone.begin(), gone.end(), [&](const auto& g) { return g.second == path; }))
                    continue;
                gone.append({VXExploreKeyOf(s->text(0), kVXExploreItemFolder), path});
            }
        }
        for (const auto& g : std::as_const(gone))
            contents.append(catalogContents(*db, g.second));
    }
    if (gone.isEmpty()) return false;
    const Contents here = diskContents(folder);
    qsizetype best = -1;
    int chosen = -1;
    for (int i = 0; i < gone.size(); ++i) {
        const qsizetype score = sameFolderScore(contents.at(i), here);
        if (score >= 0 && (best < 0 || score < best)) {
            best = score;
            chosen = i;
        }
    }
    return chosen >= 0 &&
           service.moveItem(gone.at(chosen).first, VXQtPath(folder, true), context) == kVXNoErr;
}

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
                                      VXExploreSyncResult* result, VXProgress* progress, bool metadataLater,
                                      const VXExploreEntryFilter& filter) {
    VXExploreSyncResult done;
    if (result) *result = done;
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString root = QDir::cleanPath(QFileInfo(folder.toString()).absoluteFilePath());
    if (!QFileInfo(root).isDir()) {
        VXLogWithParams(kVXLogError, "VXExploreService", kVXErrNotFound,
                        "The folder %s to sync does not exist.", qPrintable(root));
        return kVXErrNotFound;
    }
    const QString context = QString::fromLatin1(kVXExploreContextSync);
    VXExploreKey rootKey;
    if (VXResult err = discoverFolder(VXQtPath(root, true), &rootKey)) return err;

    Listing disk;
    Listing catalog;
    auto listBoth = [&]() -> VXResult {
        QSet<QString> refused;
        bool stopped = false;
        if (VXResult err = listDisk(root, recursive, progress, &disk, filter, &refused, &stopped)) return err;
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        if (VXResult err = listCatalog(*db, root, recursive, &catalog)) return err;
        // What the filter left out, or the walk did not reach once it was
        // stopped, stays as the catalog has it: never taken for gone.
        for (auto it = catalog.begin(); it != catalog.end();)
            it = refused.contains(it.key()) || (stopped && !disk.contains(it.key())) ? catalog.erase(it)
                                                                                     : std::next(it);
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

    // A folder found again under another name or place: everything the
    // catalog held in it is in the new one. The catalog's side is read from
    // the catalog and the disk's from the disk, whatever part of the tree
    // this sync lists (a sync of the folder above lists neither). Moving it
    // takes everything inside along, so the listings are read again after
    // each move.
    for (bool moved = true; moved;) {
        moved = false;
        QList<QPair<QString, Contents>> freshFolders;
        for (auto fresh = disk.cbegin(); fresh != disk.cend(); ++fresh)
            if (fresh.value().dir && !catalog.contains(fresh.key()))
                freshFolders.append({fresh.key(), diskContents(fresh.key())});
        for (auto gone = catalog.cbegin(); gone != catalog.cend() && !moved && !freshFolders.isEmpty();
             ++gone) {
            if (!gone.value().dir || disk.contains(gone.key())) continue;
            Contents names;
            {
                std::unique_lock<std::recursive_mutex> lock;
                VXSQLiteDatabase* db = nullptr;
                if (VXResult err = lockDatabase(&lock, &db)) return err;
                names = catalogContents(*db, gone.key());
            }
            qsizetype best = -1;
            QString bestPath;
            for (const QPair<QString, Contents>& fresh : std::as_const(freshFolders)) {
                const qsizetype score = sameFolderScore(names, fresh.second);
                if (score >= 0 && (best < 0 || score < best)) {
                    best = score;
                    bestPath = fresh.first;
                }
            }
            if (bestPath.isEmpty()) continue;
            if (moveItem(VXExploreKeyOf(gone.value().guid, gone.value().type), VXQtPath(bestPath, true),
                         context) == kVXNoErr) {
                ++done.renamed;
                moved = true;
            }
        }
        if (moved)
            if (VXResult err = listBoth()) return err;
        if (VXResult err = VXProgressCheck(progress)) return err;
    }

    // A file found again: the same size, modification time and extension,
    // and no other gone or new file alike. Files alike (copies made in one
    // moment, empty files) cannot be told apart: following one would as
    // likely give a photo another photo's record, so they are removed and
    // added instead.
    const auto alike = [](const QString& path, const Entry& e) {
        return QStringLiteral("%1 %2 %3").arg(e.size).arg(e.mtime).arg(QFileInfo(path).suffix().toLower());
    };
    QHash<QString, QStringList> goneAlike;
    QHash<QString, QStringList> freshAlike;
    for (auto gone = catalog.cbegin(); gone != catalog.cend(); ++gone) {
        const Entry& g = gone.value();
        if (g.dir || disk.contains(gone.key()) || g.size < 0 || g.mtime == 0) continue;
        goneAlike[alike(gone.key(), g)].append(gone.key());
    }
    if (!goneAlike.isEmpty())
        for (auto fresh = disk.cbegin(); fresh != disk.cend(); ++fresh)
            if (!fresh.value().dir && !catalog.contains(fresh.key()))
                freshAlike[alike(fresh.key(), fresh.value())].append(fresh.key());
    for (auto it = goneAlike.cbegin(); it != goneAlike.cend(); ++it) {
        const auto fresh = freshAlike.constFind(it.key());
        if (it.value().size() != 1 || fresh == freshAlike.cend() || fresh->size() != 1) continue;
        const Entry g = catalog.value(it.value().first());
        if (moveItem(VXExploreKeyOf(g.guid, g.type), VXQtPath(fresh->first()), context) == kVXNoErr)
            ++done.renamed;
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
        // Gone folders of the listing were matched above.
        VXExploreKey key;
        if (VXResult err = discoverFolder(VXQtPath(fresh.key(), true), &key, false)) {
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
                "SELECT i.guid, i.path FROM items i WHERE i.path > ? AND i.path < ? AND i.type IN (?, ?) "
                "AND i.processing_state = ? AND NOT EXISTS (SELECT 1 FROM metadata m WHERE m.item_guid = "
                "i.guid)");
            s.bind(1, VXExploreInsideLower(root)).bind(2, VXExploreInsideUpper(root));
            s.bind(3, int32_t(kVXExploreItemPhoto)).bind(4, int32_t(kVXExploreItemVideo));
            s.bind(5, int32_t(kVXExploreProcessingNew));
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
