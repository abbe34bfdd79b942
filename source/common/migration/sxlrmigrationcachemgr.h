#pragma once
// The catalog application's migration cache: what Lightroom hands over with
// "send_meta" (the metadata body as received, and the image it rendered)
// waits here until the photo is first built or previewed, when the
// develop-settings migration consumes the entry.
//
// On disk, in the product's application-data folder:
//   MigrationCache/Files/mapping.xml      the entries (key -> attributes)
//   MigrationCache/Files/mapping.journal  the changes since mapping.xml was
//                                          last written, one line each
//   MigrationCache/Files/<uuid>/           one folder per entry: the meta file
//                                          "<base>[-<lrId>].varnelmeta" and the
//                                          rendered image, under its own name
//   VarnelMigrationLog.xml                 the migration's log (deleted by
//                                          clearCache only)
// An entry's key is the photo's path text, or for a Lightroom virtual copy
// the GUID of the catalog version that stands for it.
//
// The mapping lives in memory behind one recursive read-write lock: the
// browse and preview loaders ask about every photo they show, so a lookup
// costs a map search and no disk access. A change is appended to the
// journal and synced before it counts, so a store costs the same at any
// size of the cache; the mapping file is rewritten (whole, through a
// temporary file) once the journal holds a share of the entries, and at
// start. A crash loses no change that was reported done: the next start
// reads the mapping file, then the journal's whole lines (a torn last line
// is dropped).

#include <QByteArray>
#include <QMap>
#include <QReadWriteLock>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

// One photo's cached metadata: the dictionaries "crs" (develop settings),
// "exif" and "xmp" of its meta file, each empty when the file lacks it.
struct SXLrMetadata {
    QVariantMap crs;
    QVariantMap exif;
    QVariantMap xmp;

    // From "crs" (sxmigrationstackfactory.cpp): the EXIF orientation code of
    // Lightroom's orientation letters ("BC" 6, "CD" 3, "DA" 8, else 1); the
    // Kelvin temperature ("Temperature", else "IncrementalTemperature",
    // integers) and tint ("Tint" truncated, else "IncrementalTint"), 0
    // when missing.
    int32_t orientation() const;
    int32_t temperature() const;
    int32_t tint() const;
};

class SXLrMigrationCacheMgr {
public:
    using Attributes = QMap<QByteArray, QByteArray>;

    // The shared manager, made (and initialised for the host configuration's
    // product) on first use from any thread.
    static SXLrMigrationCacheMgr* instance();

    SXLrMigrationCacheMgr() = default;
    // Sets up the folders under the application data folder and reads the
    // mapping. Tests pass their own folder.
    VXResult initialize(const QString& productName);
    VXResult initializeAt(const VXQtPath& appDataFolder);

    bool isPathCached(const VXQtPath& photo) const;
    bool isCached(const QString& key) const;
    VXQtPath metaFilePath(const QString& key) const;
    VXQtPath renderedFilePath(const QString& key) const;
    // The entry's meta file as dictionaries; null when there is no entry or
    // its file is missing, empty or not a property list. The caller owns it.
    SXLrMetadata* metadataFor(const QString& key) const;
    SXLrMetadata* metadataFor(const VXQtPath& photo) const { return metadataFor(photo.toString()); }
    // A send_meta body (an XML property list) as dictionaries; null for one
    // that is not a dictionary or larger than kMaxBodyBytes.
    static SXLrMetadata* metadataFromBody(const QByteArray& body);
    static constexpr qint64 kMaxBodyBytes = 64 * 1024 * 1024;

    // Files an entry for the photo (keyed by its path, or by the given key).
    // A key that has an entry gets the newer data (the old files are
    // deleted once the new ones are written). 1005 for a body that would name
    // files outside the entry's folder; the failing step's code otherwise
    // (and no entry is made).
    VXResult storeMetadata(const QByteArray& body, const VXQtPath& photo);
    VXResult storeMetadata(const QByteArray& body, const VXQtPath& photo, const QString& key);
    // The names the conduit manager uses for the two stores.
    VXResult addMetadata(const QByteArray& body, const VXQtPath& photo) { return storeMetadata(body, photo); }
    VXResult addVersionMetadata(const QByteArray& body, const VXQtPath& photo, const QString& versionGuid) {
        return storeMetadata(body, photo, versionGuid);
    }

    // Drops an entry, with its files when deleteFiles is set (the folder
    // stays). 1202 when the change could not be written (the entry is
    // gone now but returns at the next start), else 0.
    VXResult removeEntry(const QString& key, bool deleteFiles);
    VXResult removeEntry(const VXQtPath& photo, bool deleteFiles) {
        return removeEntry(photo.toString(), deleteFiles);
    }
    // Told of each entry filed (its key: the photo's path text or the
    // version's GUID), after its files are written, on the storing thread
    // and outside the cache's lock: a photo shown already is previewed
    // again so it converts. `owner` names the listener for its removal.
    using StoredListener = std::function<void(const QString& key)>;
    void addStoredListener(const void* owner, StoredListener listener);
    void removeStoredListener(const void* owner);

    // Drops every entry with its files and folder, and the migration log.
    VXResult clearCache();
    // The entries folder again after it vanished; the mapping starts empty.
    VXResult recreateCache();

    VXQtPath entriesFolder() const;
    VXQtPath mappingFilePath() const;
    VXQtPath migrationLogPath() const;

private:
    VXResult storeEntry(const QByteArray& body, const VXQtPath& photo, const QString& key);
    bool containsKey(const QByteArray& key) const { return mMapping.contains(key); }
    // The change of one key as it is now (an entry, or none) made lasting:
    // appended to the journal, or the mapping rewritten when the journal
    // is long enough. False when neither reached the disk.
    bool persist(const QByteArray& key);
    // The whole mapping into mapping.xml, then an empty journal. False when
    // the mapping file could not be written (the journal stays).
    bool compact();
    bool writeMapping();
    void readMapping();
    // The journal's whole lines replayed onto the mapping; false when a
    // line was torn or damaged (the rest is not read).
    bool replayJournal(int64_t* records);
    VXQtPath journalPath() const { return mEntriesFolder.append(QStringLiteral("mapping.journal")); }
    // True when the path names a file inside the entries folder: only such
    // files are deleted, whatever the mapping file says.
    bool isInsideEntries(const QString& path) const;

    QMap<QByteArray, Attributes> mMapping;
    mutable QReadWriteLock mLock{QReadWriteLock::Recursive};
    VXQtPath mEntriesFolder;
    // Lines in the journal since the mapping file was written.
    int64_t mJournalRecords = 0;
    VXQtPath mMigrationLogPath;
    std::mutex mListenersLock;
    std::vector<std::pair<const void*, StoredListener>> mStoredListeners;
};
