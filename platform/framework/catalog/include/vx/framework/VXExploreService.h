#pragma once
// The catalog service: the photos, folders, versions and albums the
// application knows, kept in a SQLite database in the folder
// "ExploreService" of the application-data folder. One shared object per
// process, installed by initialize (or by whoever starts a catalog); callers
// treat "none installed" as "no catalog service".
//
// Start-up: initialize opens the database (creating a new one when there is
// none) and reports whether an older schema needs converting; the caller then
// converts it (upgradeDatabase, on a worker thread under its progress) and
// starts the loader (runLoaderThread). A damaged file is refused with 1070
// and an unreadable one with 1201, each with a log line naming the file; the
// file is never replaced or emptied. A file from a newer version is refused
// with 1071.
//
// Every operation is safe to call from any thread. Operations on items
// answer 1063 while the catalog is closed, shut down or waiting for its
// conversion. Changes reach the listeners as batches of change records
// (VXExploreServiceChange) after they are committed, on the catalog's
// notifier thread: never inside the caller's update, never under the
// catalog's lock, so a listener may call the catalog back. flushMessages
// waits until what was changed before has been delivered.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXExploreParams.h"

class IExplorePreviewBridge;

// A photo's histogram: one array of `bins` counts per colour plane.
struct VXExplorePhotoHistogram {
    int32_t bins = 0;
    std::vector<std::vector<float>> planes;
};
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreServiceChange.h"
#include "vx/framework/VXMessageBus.h"
#include "vx/framework/VXQtPath.h"

class IVXPreferences;
class IVXExploreWatcher;
class IVXExploreToolsForUpgrade;
class IVXExploreToolsForFilterFactory;
class VXExploreSmartAlbum;
class VXSQLiteDatabase;

class VXConfig;

using IVXExploreServiceListener = IVXMessageBusListener<VXExploreServiceChange>;

// Told when a volume that holds catalogued folders comes or goes. Not
// retained: remove it before it goes away.
class IVXExploreDataSourceOnlineListener {
public:
    virtual ~IVXExploreDataSourceOnlineListener() = default;
    virtual void dataSourceOnline(const VXQtPath& root) = 0;
    virtual void dataSourceOffline(const VXQtPath& root) = 0;
};

// The kinds of metadata file beside a photo ("<base name>.<extension>").
enum VXExploreMetafileType : int32_t {
    kVXMetafileVarnelX = 0, // "varnelx": the product's own XMP sidecar
    kVXMetafileXMP = 1,     // "xmp"
    kVXMetafileVarnel = 2,  // "varnel": the settings sidecar (the settings service's)
};

// What a menu asks of an item, read without a copy of it: its type, path,
// cloud-sync mark and state, and a folder's catalog-root flag.
struct VXExploreItemFacts {
    int32_t type = 0; // EVXExploreItemType
    VXQtPath path;    // empty without one
    bool nimbrelObject = false;
    int32_t nimbrelState = 0;
    bool catalogRoot = false;
};

// What catalogFolderSync did.
struct VXExploreSyncResult {
    int32_t added = 0;   // photos, videos and folders catalogued
    int32_t removed = 0; // items gone from disk and taken out of the catalog
    int32_t renamed = 0; // items found again under a new name or place (keys kept)
};

// Read flags of readCopy (bits; the others are accepted and change nothing).
enum EVXExploreReadFlag : uint32_t {
    // The item without its children: a folder of many photos reads in
    // constant time (getChildren lists them when needed).
    kVXExploreReadWithoutChildren = 0x10000,
    // The item without its metadata record (hasMetadata false): many items
    // read fast when only what they are, where and their state count. Only
    // the list form of readCopy honours it.
    kVXExploreReadWithoutMetadata = 0x20000,
};

// explore options.
enum EVXExploreOption : uint32_t {
    kVXExploreOptionRecursive = 1, // sync the folders inside too
    // Only the sub-folders are brought in step with the disk; the photos and
    // videos the catalog holds stay as they are (a folder tree's rescan).
    kVXExploreOptionFoldersOnly = 2,
    // A folder of many new photos gets their items first (a slice per
    // transaction) and the metadata of their files afterwards, read on the
    // cataloger's thread (each slice read is told as a metadata change read
    // from the file). Photos of the folder whose file was never read (a run
    // that ended before it got to them) are read then too.
    kVXExploreOptionMetadataLater = 4,
};

// An explore's test of each entry it finds on disk, in the walk's order:
// the entry's path, how many entries the walk has looked at so far (this
// one counted), how many photos and videos it has taken so far, and a stop
// flag. True takes the entry; false leaves it as the catalog has it
// (neither added nor removed). Setting the stop flag ends the walk there:
// what was taken is explored and nothing the walk did not reach is taken
// for gone.
using VXExploreEntryFilter =
    std::function<bool(const QString& path, qint64 looked, qint64 taken, bool* stop)>;

class VXExploreService : public CBaseCore {
public:
    static constexpr const char* kConfigExploreService = "ExploreService";
    static constexpr const char* kConfigExploreService_LogLevel = "log_level";
    // The database file inside the datastore folder.
    static constexpr const char* kDatabaseFileName = "ExploreService.db";

    // The shared service, not retained; null when none is installed.
    static VXExploreService* sharedInstance();
    // The shared service with a reference for the caller, or null.
    static VXExploreService* sharedInstanceAddRef();
    // Installs a service (retained) in place of the previous one (released);
    // null removes it.
    static void setSharedInstance(VXExploreService* service);

    // Opens the catalog in the params' datastore folder (made when missing)
    // and installs it as the shared service. upgradeNeeded tells whether an
    // older schema waits for upgradeDatabase. 1005 without a datastore
    // folder, 1202 when it cannot be made; the codes of open.
    static VXResult initialize(IVXPreferences* preferences, const VXExploreParams& params, bool readOnly,
                               bool* upgradeNeeded);
    // Re-reads the diagnostics switches (log level); nothing to read without
    // a configuration.
    static VXResult loadConfig(VXConfig* config);
    // Checks the database in a folder without changing it (a read-only
    // connection, every statement under a time limit): passed is true when
    // it opens, passes SQLite's quick check, has a schema this version
    // reads and holds every table and column of that schema as a table
    // (VXSQLiteDatabase::verify). version receives its schema version, why
    // the reason in words when it did not pass. 1016 when the folder or
    // database is missing.
    static VXResult verifyDatabase(const VXQtPath& folder, bool* passed);
    static VXResult verifyDatabase(const VXQtPath& folder, bool* passed, int32_t* version, QString* why);
    // The schema version this build writes.
    static int32_t latestVersion();
    // Builds a new catalog database at an older schema version in a folder
    // (conversion tests and tools). 1202 when a database is already there.
    static VXResult buildDatabaseAtVersion(const VXQtPath& folder, int32_t version);

    VXExploreService();

    // Opens (creating when missing) the catalog in a folder; the folder must
    // exist (1016). Codes: 1070 damaged, 1071 newer, 1201 unreadable.
    virtual VXResult open(const VXQtPath& folder, bool* upgradeNeeded);
    VXResult open(const VXExploreParams& params, bool readOnly, bool* upgradeNeeded);
    bool isOpen() const;
    VXQtPath databasePath() const;
    // The schema version of the file as it was opened (before conversion).
    int32_t currentVersion() const;
    // True when this run created the database.
    bool newDatabase() const;
    // True when the database was recovered from a backup at open.
    bool wasDatabaseRestored() const;
    // Converts an older schema to the latest with the numbered migrations,
    // in one transaction: on failure nothing changes and the answer is 1069.
    // keysToSync receives the items the conversion touched (may be null).
    // With tools, the photos, videos and versions among them are only those
    // whose edit settings the tools say wait for their own conversion, or
    // changed after the catalog last wrote the item; folders and albums
    // are all listed.
    VXResult upgradeDatabase(QList<VXExploreKey>* keysToSync, IVXExploreToolsForUpgrade* tools = nullptr);
    // Starts serving: after open (and the conversion, when one was needed).
    VXResult runLoaderThread();
    bool isStartupComplete() const;
    VXResult loadSmartAlbums();
    // The identifier of this catalog, made when it was created.
    QString getDatabaseGuid() const;

    void setPreferences(IVXPreferences* preferences);
    // Compares names for sorting (natural order); without one, QString's.
    void setStringComparer(std::function<int(const QString&, const QString&, bool caseSensitive)> comparer);
    void setToolsForFilterFactory(IVXExploreToolsForFilterFactory* factory); // retained
    IVXExploreToolsForFilterFactory* toolsForFilterFactory() const;
    void setNimbrel(CBaseCore* nimbrel); // retained; null releases
    // --- Previews of catalogued photos (VXExplorePreviews.cpp)
    // The generator that renders them (retained; null removes it). The
    // catalog sets the generator's completion callback: a photo whose
    // preview is ready is marked as having one (kVXExploreProcessingPreview).
    void setPreviewGenerator(IExplorePreviewBridge* generator);
    // The installed generator (a new reference) or null.
    IExplorePreviewBridge* previewGeneratorCopy() const;
    // Asks the generator for the preview of a photo (on the caller's
    // thread); 0 with nothing done when none is installed or the key names
    // no photo. cached and again as the generator answers them.
    VXResult requestPreview(const VXExploreKey& photo, bool* cached = nullptr, bool* again = nullptr);
    // Asks the generator for the previews of the photos under a folder (and
    // the folders inside it when recursive) that have none yet, on the
    // caller's thread, until `stop` (may be null) is set; asked counts the
    // requests. 0 with nothing done without a generator.
    VXResult requestPreviewsUnder(const VXExploreKey& folder, bool recursive, const std::atomic<bool>* stop,
                                  int32_t* asked);
    // The generator drops or invalidates a photo's stored previews.
    VXResult invalidatePhotoPreview(const VXExploreKey& photo);
    VXResult removePhotoPreview(const VXExploreKey& photo);
    // The nearest catalogued folder's preview policy for an item (the
    // folder itself or the folder a photo lies in, then their parents);
    // kVXExploreCatalogPreviewNone outside every catalogued folder.
    VXResult previewPolicyFor(const VXExploreKey& item, int32_t* policy, bool* cataloged);
    // A photo's histogram (one array of bins per colour plane): written by
    // the preview generator, read by whoever shows it. 1016, not logged,
    // for a photo without one.
    VXResult setPhotoHistogram(const VXExploreKey& photo, const VXExplorePhotoHistogram& histogram,
                               const QString& context);
    VXResult photoHistogram(const VXExploreKey& photo, VXExplorePhotoHistogram* histogram);

    VXResult pause();
    VXResult resume();
    bool isPaused() const;
    VXResult shutdownDataSources();
    VXResult shutdownCataloger();
    VXResult flushMessagesAndShutdownBus();
    // Closes the database; the service answers 1063 afterwards.
    VXResult shutdown();
    // True once the service has been shut down; it answers nothing then.
    virtual bool isShutDown() const;
    VXResult makeAnalytics(int32_t* rootFolderCount, int32_t* folderCount, int32_t* photoCount);

    // --- Photos and folders
    // Makes sure the catalog knows the photo at a path (and its folder);
    // found tells whether the path gave an item.
    virtual VXResult discoverPhoto(const VXQtPath& path, bool* found);
    // Adds many photos in one transaction (their folders too); added counts
    // the new ones. Paths need not exist (the catalog keeps offline photos).
    VXResult addPhotos(const QList<VXQtPath>& paths, int32_t* added);
    // The same; with readFiles false the new photos' files are not read for
    // their metadata: for a caller that writes each new photo's whole
    // record itself at once (an import, in the same WriteBatch).
    VXResult addPhotos(const QList<VXQtPath>& paths, int32_t* added, bool readFiles);
    // A new photo or video and the whole record it is to carry (null for
    // none: a video, a file whose metadata could not be read).
    struct NewPhotoRecord {
        VXQtPath path;
        std::optional<VXExploreMetadataProperties> metadata;
    };
    // Adds many new photos with their records at once, their files not
    // read: one statement per table for the whole list (items, metadata,
    // the master keyword list; their folders are made as addPhotos makes
    // them), in one transaction (a savepoint inside a WriteBatch), and one
    // message for the list: each new item added, with its folder, and each
    // keyword new to the catalog. A path the catalog holds already is left
    // as it is (its key is answered, added false: the caller updates it).
    // keys and added follow the list (an empty path: an invalid key).
    VXResult addPhotosWithMetadata(const QList<NewPhotoRecord>& photos, const QString& context,
                                   QList<VXExploreKey>* keys, QList<bool>* added = nullptr);
    // Many writes as one transaction: while a WriteBatch lives, the writes
    // made on its thread (discoverPhoto, update, moveItem...) are savepoints
    // of one transaction committed at its end, each failed write still
    // undone alone. It holds the catalog's lock meanwhile, so other threads
    // wait: a batch stays short (the rows of a few hundred photos) and
    // waits for no other thread. No batch on a catalog that is not usable.
    class WriteBatch {
    public:
        explicit WriteBatch(VXExploreService* service);
        ~WriteBatch();
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;
        // Commits now: 0, or the code of a failed commit, which undid the
        // whole batch (logged).
        VXResult commit();

    private:
        VXExploreService* mService;
        std::unique_lock<std::recursive_mutex> mLock;
        bool mOpen = false;
    };
    // The folder item of a path, made when missing (with its parents up to
    // the root the caller names by the first call). 1016 for a missing
    // folder on disk.
    VXResult discoverFolder(const VXQtPath& folder, VXExploreKey* key);
    // The key of the item at a path (1016 when the catalog has none).
    virtual VXResult keyFromPath(const VXQtPath& path, VXExploreKey* key);
    // The path of the item of a key; 1016 when it has none.
    virtual VXResult pathForKey(const VXExploreKey& key, VXQtPath* path);
    // The file of a photo-like item. A version has no file of its own:
    // with kVXExplorePhotoPathOfSource it answers the file of the photo it
    // derives from, without it 1016. 1005 for an invalid key or an item
    // that is not photo-like (a folder, an album).
    static constexpr uint32_t kVXExplorePhotoPathOfSource = 64;
    VXResult makePhotoPath(const VXExploreKey& key, uint32_t flags, VXQtPath* path);
    // A photo or a video (as opposed to a folder or an album).
    virtual bool isPhotoAnalog(const VXExploreKey& key) const;
    // Whether a file of that name is one the catalog keeps (a photo or a
    // video by its extension; not a hidden file or a metadata file).
    static bool isCatalogFile(const QString& fileName);
    VXResult guidForKey(const VXExploreKey& key, QString* guid);
    VXResult keyForGuid(const QString& guid, VXExploreKey* key);
    // The keys of many GUIDs, read in batches of a few hundred bound at
    // once (keyForGuid for each would be a statement a GUID): each found
    // GUID with its key in `keys`; a GUID the catalog lacks is left out.
    VXResult keysForGuids(const QStringList& guids, QHash<QString, VXExploreKey>* keys);

    // A copy of the item (1005 for an empty key or GUID; 0 with a null item
    // when there is none). fromCache is accepted for callers that allow an
    // answer from memory; the database is always read.
    VXResult readCopy(const VXExploreKey& key, uint32_t flags, VXExploreBaseItem** item,
                      bool fromCache = false);
    VXResult readCopy(const QString& guid, uint32_t flags, VXExploreBaseItem** item, bool fromCache = false);
    // Copies of many items at once (photos, videos and versions read in a
    // few statements), in the keys' order; a key with no item is left out.
    // The caller releases each item.
    VXResult readCopy(const QList<VXExploreKey>& keys, uint32_t flags, QList<VXExploreBaseItem*>* items);
    // What many items are, as readCopy of the list would tell (a key with no
    // item is left out, a photo listed twice is visited once), handed to
    // visit one at a time in no particular order. Photos, videos and
    // versions are read five columns at a time, no copy made: by their
    // bound GUIDs, or in one pass over the table when they are a large part
    // of it; other keys take the single read.
    VXResult readItemFacts(const QList<VXExploreKey>& keys,
                           const std::function<void(const VXExploreItemFacts&)>& visit);
    // The keyword lists of many photos, videos and versions (other items and
    // items without a metadata record are left out; a key listed twice is
    // visited once), in batches of a few hundred bound as one value: each
    // item's key, type, flat keywords and hierarchical keywords handed to
    // visit, in no particular order. The lock is held one batch at a time;
    // visit answering false stops the read (0 is still the answer).
    VXResult
    readKeywordLists(const QList<VXExploreKey>& keys,
                     const std::function<bool(const VXExploreKey& key, int32_t type, const QStringList& flat,
                                              const QStringList& hierarchical)>& visit);
    // The capture dates of many photos, videos and versions, read alone and
    // batched as readKeywordLists reads (items without a capture date are
    // left out): each item's key and capture date handed to visit, in no
    // particular order. visit answering false stops the read.
    VXResult
    readCaptureDates(const QList<VXExploreKey>& keys,
                     const std::function<bool(const VXExploreKey& key, const QDateTime& taken)>& visit);
    // A photo, video or version; 0 with null when the item is none of them.
    VXResult readPhotoCopy(const VXExploreKey& key, VXExplorePhoto** photo);
    VXResult readPhotoCopy(const QString& guid, VXExplorePhoto** photo, bool fromCache);
    // The metadata records of photos (those that have one), read in one
    // statement; mergedMetadata merges them with mixed markers.
    VXResult readMetadataCopies(const QList<VXExploreKey>& keys, QList<VXExploreMetadataProperties>* records);
    VXResult mergedMetadata(const QList<VXExploreKey>& keys, VXExploreMetadataProperties* merged);
    // Writes the item's fields of the groups in fieldMask (kVXExploreWrite*);
    // an item not yet stored is added whole. 1016 when a stored item has
    // gone meanwhile. A mask with kVXExploreWriteSidecar (a metadata edit,
    // not kVXExploreWriteAll) also writes a photo's XMP sidecar after the
    // catalog; a sidecar that cannot be written answers its code (the
    // catalog keeps the edit).
    VXResult update(VXExploreBaseItem* item, uint32_t fieldMask, const QString& context);
    // The same; catalogWritten tells whether the catalog took the write
    // (also when only the sidecar failed afterwards).
    VXResult update(VXExploreBaseItem* item, uint32_t fieldMask, const QString& context,
                    bool* catalogWritten);
    // Removes an item: a photo with its versions, a folder with what it
    // holds, an album with its sub-albums; album memberships go too. A
    // virtual folder is forgotten (the items it lists stay).
    VXResult removeItem(const VXExploreKey& key, const QString& context);
    // The records removeItem would take for the item at a path: the item,
    // a folder's contents (folders, photos, videos) and every photo's
    // versions, parents before what they hold; one reference each for the
    // caller. 1016 (not logged) when the catalog has no item at the path.
    VXResult getExploreItemAndDescendants(const VXQtPath& path, QList<VXExploreBaseItem*>* items);
    // Writes back, whole and under its own GUID, a record that was read
    // before removeItem took it, so that settings and albums that name the
    // GUID find it again. 1005 when its GUID or path is in use.
    VXResult restoreItem(VXExploreBaseItem* item, const QString& context);
    // True for an item whose file is on this machine (not a cloud item).
    VXResult isLocal(const QString& guid, bool* local);

    VXResult photosInFolder(const VXExploreKey& folder, QList<VXExploreKey>* keys);
    // Sub-folders of a folder; for an empty key the root folders.
    VXResult childFolders(const VXExploreKey& folder, QList<VXExploreKey>* keys);
    // Follows a move or a new name on disk: a photo or video gets its new
    // path, name and folder (the folder is catalogued when new); a folder
    // takes everything under it along. Keys stay the same, so albums and
    // settings keep their photos. 1005 for an empty path or a path the
    // catalog already has for another item, 1016 for an unknown item.
    VXResult moveItem(const VXExploreKey& key, const VXQtPath& newPath, const QString& context);
    // Every item of one kind (kVXExploreItemFolder, kVXExploreItemStaticAlbum,
    // ...), by path then name; deleted items are left out.
    VXResult itemsOfType(int32_t type, QList<VXExploreKey>* keys);
    // Everything directly inside a folder: sub-folders, photos, videos and
    // versions, by name.
    VXResult childKeys(const VXExploreKey& folder, QList<VXExploreKey>* keys);
    // A folder's copy; 0 with null when the key names no folder.
    VXResult readFolderCopy(const VXExploreKey& key, VXExploreFolder** folder);
    // The top folders and the catalogued roots whose folder is gone from
    // disk.
    VXResult missingFolders(QList<VXExploreKey>* folders);
    // Photos whose name contains the text (case-insensitive).
    VXResult findPhotos(const QString& nameContains, QList<VXExploreKey>* keys);
    // The items of the kinds and file type asked for, in the order of
    // their names; deleted items are left out; no kinds, no items. The
    // search of a node with these criteria. Runs on the caller's thread.
    VXResult searchAdvancedSync(const VXExploreSearchParams& params, QList<VXExploreKey>* keys);
    // The items a search node finds, sorted, in a new result view (one
    // reference for the caller; null on failure). The node is compiled into
    // one SQL statement with every text bound as a value. The progress is
    // checked between rows (1007 when cancelled). Runs on the caller's
    // thread.
    VXResult searchAdvancedSync(VXExploreSearchNode* node, const VXExploreSortParams& sort,
                                VXExploreResultView** view, VXProgress* progress = nullptr,
                                VXExploreServiceSession* session = nullptr);
    // The capture dates of the items a search node finds, each distinct
    // stored date once, in no particular order (items without one are left
    // out): one statement over the catalog's metadata, no item read. visit
    // answering false stops the run (0); the progress is checked between
    // rows (1007 when cancelled). Runs on the caller's thread.
    VXResult searchCaptureDates(VXExploreSearchNode* node,
                                const std::function<bool(const QDateTime& taken)>& visit,
                                VXProgress* progress = nullptr);
    // Whether one item belongs to a node's search: the same statement as
    // searchAdvancedSync, for the one item.
    VXResult matchesSearchNode(VXExploreSearchNode* node, const VXExploreKey& key, bool* matches);
    // The database's own words ("no such table: search_text", "database
    // disk image is malformed") for the most recent search or membership
    // test whose statement failed, so a window can say more than a code;
    // empty when the last failure had none to give. Any thread.
    QString lastSearchFailure() const;
    // The option lists of the criteria rows: aperture, ISO and shutter-speed
    // texts as the catalog stores them.
    static QStringList apertureOptions();
    static QStringList isoOptions();
    static QStringList shutterSpeedOptions();
    // The statement a node compiles to with its values, for diagnostics and
    // the benchmark (values in binding order).
    VXResult compileSearch(VXExploreSearchNode* node, const VXExploreSortParams& sort, QString* sql,
                           QVariantList* values);
    // Gives rows (by their keys' GUIDs) the catalog's values of a sort
    // column (when sort is given) and their names (when names is set),
    // read in one statement; rows the catalog no longer has keep theirs.
    VXResult readRowValues(std::vector<VXExploreResultRow>* rows, const VXExploreSortParams* sort,
                           bool names);
    // A session handle for a series of calls (one reference for the caller).
    VXExploreServiceSession* makeSession();
    // Tests: asked before every update ("update"), single readCopy
    // ("readCopy"), removal ("remove"), membership test of a search
    // ("matchesSearchNode") and the write of what a photo's file or sidecar
    // gave once it is read ("storeFileRead", where a test may change the
    // photo as a user would meanwhile) with the item's GUID, and before a
    // search's statement runs ("searchRows", no GUID); a non-zero
    // answer is the operation's result (logged) and nothing is done. Null
    // removes it. Called on the caller's thread.
    using FaultHook = std::function<VXResult(const char* operation, const QString& guid)>;
    void setFaultHookForTesting(FaultHook hook);

    // --- Smart albums: a name and a stored search node
    // 1005 for an empty name or no node; the parent may be empty or an album.
    VXResult createSmartAlbum(const QString& name, const VXExploreKey& parent, VXExploreSearchNode* node,
                              VXExploreKey* album);
    // 0 with null when the key names no smart album. A stored node that
    // cannot be read leaves the album without one (logged).
    VXResult readSmartAlbumCopy(const VXExploreKey& key, VXExploreSmartAlbum** album);
    // 0 with null when no smart album has the name.
    VXResult getSmartAlbumByNameCopy(const QString& name, VXExploreSmartAlbum** album);
    // Replaces a smart album's stored node (the smart album is not
    // evaluated).
    VXResult setSmartAlbumSearchNode(const VXExploreKey& key, VXExploreSearchNode* node);
    // Stores a node that comes from outside (settings, an older catalog) as
    // a smart album's: refused with loadJson's codes, the album unchanged.
    VXResult setSmartAlbumSearchData(const VXExploreKey& key, const QByteArray& data);
    // Creates or replaces a smart album by its GUID: one the catalog lacks
    // is added whole (a deleted one comes back under its own key); one it
    // has takes the name, parent and search of the given one and keeps its
    // own published mark. A virtual album is kept in memory for the life
    // of the process (never written to the catalog file) with its name,
    // parent, search, children and kind. 1005 for an empty name or no
    // album.
    VXResult saveSmartAlbum(VXExploreSmartAlbum* album);
    // Removes a smart album; 1016 when the key names none (gone meanwhile),
    // 1005 for a key of another kind of item.
    VXResult deleteSmartAlbum(const VXExploreKey& key);
    // Every smart album the catalog keeps, in the order of their names
    // (one reference each for the caller).
    VXResult getSmartAlbumsCopy(QList<VXExploreSmartAlbum*>* albums);
    int32_t photoCount() const;

    // --- Versions
    // Makes a version of a photo (or of a version's source photo) with a
    // name; answers its key. 1016 for an unknown photo.
    VXResult createVersion(const VXExploreKey& photo, const QString& name, VXExploreKey* version);
    VXResult versionsOfPhoto(const VXExploreKey& photo, QList<VXExploreKey>* versions);

    // --- Albums
    // 1005 for an empty name; the parent may be empty (top level) or an album.
    VXResult createAlbum(const QString& name, const VXExploreKey& parent, const QList<VXExploreKey>& items,
                         VXExploreKey* album);
    VXResult albums(QList<VXExploreKey>* keys);
    // 1016 when no album has the name.
    VXResult albumForName(const QString& name, VXExploreKey* album);
    VXResult addItemsToAlbum(const VXExploreKey& album, const QList<VXExploreKey>& items);
    VXResult removeItemsFromAlbum(const VXExploreKey& album, const QList<VXExploreKey>& items);
    VXResult albumItems(const VXExploreKey& album, QList<VXExploreKey>* items);
    // The static albums an item is a member of, each with the item's
    // position among the album's members (0 first).
    VXResult albumMembership(const VXExploreKey& item, QList<QPair<VXExploreKey, int32_t>>* albums);
    // Puts an item into a static album at a position among its members
    // (past the end: last); nothing changes when it is a member already.
    VXResult insertIntoAlbum(const VXExploreKey& album, const VXExploreKey& item, int32_t position);
    // Moves an album under another (empty: top level); 1005 for a move under
    // itself or one of its own sub-albums.
    VXResult moveAlbum(const VXExploreKey& album, const VXExploreKey& parent);

    // --- Metadata files
    // Records a metadata file's modification time so the next scan does not
    // read it again.
    VXResult fastForwardMetafiles(const VXQtPath& metafile, const QDateTime& modified);
    // Reads a photo's metadata from its XMP sidecar of a kind (varnelx or
    // xmp) into the catalog: the sidecar's orientation, camera and lens
    // texts replace the catalog's, other fields stay. 1201 when there is no
    // such sidecar, 1209 when it does not parse, 1005 for the settings
    // sidecar (not metadata).
    VXResult updateFromSidecar(const VXExploreKey& key, int32_t metafileType);
    // Reads a photo's metadata again from its file (EXIF, IPTC-IIM, XMP) and
    // its XMP sidecar over it, into the catalog: every field the file gives
    // replaces the catalog's; the ICC name the preview service noted stays.
    // Photos are read this way once when they are catalogued. 1016 for a
    // key the catalog does not have, 1201 when the file cannot be read.
    VXResult readMetadataFromFile(const VXExploreKey& key);
    // The metadata a photo's file holds (a raw photo's XMP sidecar over its
    // blocks), read without writing anything. 1016 for a key the catalog
    // does not have, 1201 when the file is missing or cannot be opened, 1209
    // when its metadata blocks (or a raw photo's sidecar) do not parse. Safe
    // on any thread.
    VXResult extractFileMetadata(const VXExploreKey& key, VXExploreMetadataProperties* metadata);
    // The same for any image file, catalogued or not (an import's copy
    // before it is registered): 1201 when it is missing or cannot be
    // opened, 1209 when its blocks do not parse.
    static VXResult extractFileMetadata(const VXQtPath& file, VXExploreMetadataProperties* metadata);
    // The same for a photo the catalog keeps no metadata record for yet,
    // stored only while it still has none: a record written meanwhile (an
    // edit of the photo) is never replaced. 0 when it has one already.
    VXResult fillMissingMetadata(const VXExploreKey& key);
    // The metadata files beside a photo (its base name, or its base name
    // followed by "-version", with a metadata extension), sorted.
    VXResult metadataFiles(const VXExploreKey& photo, QList<VXQtPath>* files);
    // Copies a photo's metadata properties onto one of its versions. 1016 for
    // a photo or version the catalog does not have, 1005 when the second key
    // is not a version.
    VXResult copyMetadataToVersion(const VXExploreKey& photo, const VXExploreKey& version);
    // The camera bodies of the catalog's photos and versions that name a
    // model: (model, serial number; empty when the photo gives none), each
    // once, texts trimmed, in model then serial order.
    VXResult cameraBodies(QList<QPair<QString, QString>>* bodies);
    // The texts the catalog's photos and versions hold in one field, each
    // once, trimmed, empty ones dropped, in no particular order: authors
    // (every artist), camera models, lens models or keywords (every
    // keyword; hierarchical ones as their "A|B" path).
    enum MetadataTextField : int32_t { kTextAuthors, kTextCameras, kTextLenses, kTextKeywords };
    VXResult metadataTexts(MetadataTextField field, QStringList* texts);
    // Every keyword of the catalog's photos and versions, each once (ignoring
    // case; the first spelling met is kept), in case-insensitive order (the
    // keyword texts of metadataTexts).
    VXResult keywordList(QStringList* keywords);
    // Each keyword (trimmed; empty ones and repeats ignoring case dropped)
    // in the form the master keyword list holds it when the list holds it in
    // another case (a closing "|" stays), else unchanged.
    QStringList normalizeKeywordsToMKL(const QStringList& keywords) const;

    // --- The master keyword list: every keyword path the catalog knows,
    // carried by a photo or not (levels joined by "|", stored condensed with
    // no closing "|", compared exactly). Keywords that photos bring when they
    // are written join it.
    VXResult masterKeywords(QStringList* paths) const;
    // Adds one path (condensed; an empty one is refused with 1005); with
    // notify a path new to the list raises the "keyword created" change.
    VXResult addKeyword(const QString& path, bool notify);
    // Takes one path out of the list (its sub-keywords stay); with notify
    // the keyword change is raised. A path the list lacks is no failure.
    VXResult removeKeyword(const QString& path, bool notify);
    // The photos, versions and videos (not deleted) that carry a keyword
    // path or one below it, as a path of their hierarchical keywords or as
    // a flat keyword; exact (case-sensitive) whole levels. Each key once, in
    // catalog order.
    VXResult photosWithKeywords(const QStringList& paths, QList<VXExploreKey>* keys);

    // --- Listeners
    // A listener (retained) hears the records whose categories its mask
    // shares; listeners are told in the order of their priority values
    // (lower first, then in the order they came). Once removeListener
    // returns the listener is not called again.
    void addListener(IVXExploreServiceListener* listener,
                     uint32_t mask = VXMessageBus<VXExploreServiceChange>::kAllCategories,
                     int32_t priority = 0);
    void removeListener(IVXExploreServiceListener* listener);
    // Waits until every change made before the call has reached the
    // listeners; from inside a listener it returns at once.
    void flushMessages();
    // The folder watcher of this service (not retained; lives as long as the
    // service).
    IVXExploreWatcher* dataSourceWatcher();
    // While it has data-source listeners the service follows the mount
    // table on a thread of its own and tells them, from that thread, of
    // every volume that comes or goes (lookForNewSources). A listener that
    // was removed is not called again.
    void addDataSourceStateListener(IVXExploreDataSourceOnlineListener* listener);
    void removeDataSourceStateListener(IVXExploreDataSourceOnlineListener* listener);
    // Compares the mounted volumes with those seen last time and tells the
    // data-source listeners of each that came or went.
    VXResult lookForNewSources();

    // --- Browsing: lookups, folder state, folder sync, sessions, dumps
    // (VXExploreFolders.cpp, VXExploreSync.cpp, VXExploreDump.cpp)
    VXResult pathFromKey(const VXExploreKey& key, VXQtPath* path) { return pathForKey(key, path); }
    bool isShutdown() const { return isShutDown(); }
    bool isVideoAnalog(const VXExploreKey& key) const { return key.itemType() == kVXExploreItemVideo; }
    // The GUID of the item at a path (1016, not logged, when none).
    VXResult guidFromPath(const VXQtPath& path, QString* guid);
    // The GUIDs of keys, in order; 1016 when one of them names nothing.
    VXResult guidsForKeys(const QList<VXExploreKey>& keys, QStringList* guids);
    // 0 when the catalog holds the key's item, 1016 (not logged) when not.
    VXResult exists(const VXExploreKey& key);
    // The stored item type of a key (1016 when none).
    VXResult typeFromKey(const VXExploreKey& key, int32_t* type);
    bool isKeyFolderType(const VXExploreKey& key) const { return key.itemType() == kVXExploreItemFolder; }
    // A photo or a version of one (not a video, folder or album); a key
    // that does not say its type is looked up.
    bool isKeyPhotoType(const VXExploreKey& key) {
        int32_t type = key.itemType();
        if (type == 0 && key.isValid() && typeFromKey(key, &type) != kVXNoErr) return false;
        return type == kVXExploreItemPhoto || type == kVXExploreItemVersion;
    }
    // A catalog root that lies inside no other catalog root.
    VXResult isToplevelCatalogedFolder(const VXExploreKey& key, bool* toplevel);
    // Whether a folder is a catalog root or lies inside one (by whole path
    // components): what it holds is what the user catalogued, as the
    // searches' catalog scope counts it. Folders only browsed are not.
    VXResult isInsideCatalogedFolder(const VXQtPath& folder, bool* inside);
    // The catalog roots by path, one reference each for the caller.
    VXResult getRootCatalogedFolders(QList<VXExploreFolder*>* folders);
    // The watched roots' paths.
    VXResult watchedRootPaths(QList<VXQtPath>* paths);
    // An album or smart album; 0 with null when the key names none.
    VXResult readAlbumCopy(const VXExploreKey& key, VXExploreAlbum** album);
    // Every album and smart album by name, one reference each.
    VXResult getAllAlbums(QList<VXExploreAlbum*>* albums);
    // A folder's sub-folders then its photos in natural name order, or an
    // album's sub-albums then its members (a session's snapshot when given).
    VXResult getChildren(const VXExploreKey& container, QList<VXExploreKey>* keys,
                         VXExploreServiceSession* session = nullptr);
    // Makes a folder known and brings its entries in step with the disk
    // (kVXExploreOptionRecursive: the folders inside too), then answers its
    // children in display order. The progress is checked between steps
    // (1007 when it cancels; what was done stays). An entry filter decides
    // which entries on disk take part.
    VXResult explore(const VXQtPath& folder, uint32_t options, QList<VXExploreKey>* results,
                     VXProgress* progress = nullptr, const VXExploreEntryFilter& filter = {});
    // New photos a folder sync catalogues with their files' metadata at
    // once; with kVXExploreOptionMetadataLater more than these get theirs
    // afterwards.
    static constexpr qsizetype kNewPhotosReadAtOnce = 128;
    // How many more photos and videos a folder holds on disk than the
    // catalog has in it (kVXExploreOptionRecursive: the folders inside
    // too): what its sync would catalogue, from the names alone (a rename
    // counts as nothing new).
    VXResult countNewFiles(const VXQtPath& folder, uint32_t options, qsizetype* count);
    // Brings the catalogued items under a folder in step with the disk:
    // new photos, videos and folders are catalogued; items whose file has
    // gone are reported gone (kVXExploreChangeGone) and removed; an item
    // found again under another name (the same size and modification time
    // for a file, the same entries for a folder) keeps its key and moves.
    // 1016 for a folder missing on disk; 1007 when the progress cancels
    // (what was done stays).
    VXResult catalogFolderSync(const VXQtPath& folder, bool recursive, VXExploreSyncResult* result = nullptr,
                               VXProgress* progress = nullptr);
    // Watches the watched roots on disk through dataSourceWatcher and
    // applies what changes under them (catalogued, moved, gone, re-read),
    // on a thread of its own; follows roots added or dropped later.
    VXResult watchCatalogedFolders(bool on);
    // Waits until the disk changes reported so far have been applied (tests
    // and shutdown).
    void flushCatalogWatch();
    // Photos whose XMP sidecar changed outside the catalog and disagrees
    // with it: checkSidecarConflict compares one photo and marks it
    // (kVXExploreFlagSidecarConflict); sidecarConflicts lists the marked;
    // resolveSidecarConflict takes the sidecar's values (useSidecar) or
    // writes the catalog's into the sidecar, and clears the mark.
    VXResult checkSidecarConflict(const VXExploreKey& photo, bool* conflict);
    VXResult sidecarConflicts(QList<VXExploreKey>* photos);
    // The publish records of an item, oldest first (empty for an item never
    // published or not in the catalog).
    VXResult publishRecords(const VXExploreKey& item, QList<VXExplorePublishData>* records);
    VXResult resolveSidecarConflict(const VXExploreKey& photo, bool useSidecar);
    // Writes a photo's catalog metadata into its XMP sidecar.
    VXResult writeXmpSidecar(const VXExploreKey& photo);
    // The cloud-sync service was reset: every item's cloud-sync fields are
    // cleared and one catalog-wide record tells the listeners.
    VXResult resetNimbrel(const QString& context);
    // Writes a readable text dump of the catalog (schema, counts, every
    // item with its fields, albums with members) to a file, through a
    // temporary file. 1202 when it cannot be written.
    VXResult dumpDatabase(const VXQtPath& file);
    // A read session: every read through it sees the catalog as it was
    // when the session began, whatever is committed meanwhile (one
    // reference for the caller; release it to end the snapshot).
    VXResult beginReadSession(VXExploreServiceSession** session);
    // readCopy in a session's snapshot (a session without one reads now).
    VXResult readCopy(const VXExploreKey& key, uint32_t flags, VXExploreBaseItem** item,
                      VXExploreServiceSession* session);

    // --- Folder-tree support: scan progress, pausing, volumes, lookups
    // (VXExploreBrowse.cpp)
    // The progress of the catalog's scan of a watched folder in percent: the
    // running sync of that folder or of a folder that holds it, else 100
    // for a folder the catalog holds and 0 for one it does not.
    VXResult getWatchedFolderScanProgress(const VXQtPath& folder, int32_t* percent);
    // Holds the catalog's following of the disk: reports of the folder
    // watcher wait (none is lost) until as many resumeWatchers as there were
    // pauses; resuming with refresh also looks at the watched roots again.
    // Resuming what is not paused answers 1005.
    VXResult pauseWatchers();
    VXResult resumeWatchers(bool refresh);
    // Whether the watcher's reports for a folder are held now.
    bool isWatcherPaused(const VXQtPath& folder) const;
    // How many pauses of the watchers are not resumed yet (a holder that
    // must not share the catalog with another waits for this).
    int32_t watcherPauseCount() const;
    // Holds the cataloger: files queued by catalogFileAsync and the watched
    // roots' changes wait until it is resumed as often as it was paused.
    VXResult pauseCataloger();
    VXResult resumeCataloger();
    bool isCatalogerPaused() const;
    // Catalogues one photo or video on the cataloger's thread (queued in
    // order); flushCataloger waits for what was queued before the call.
    // With kVXExploreCatalogReread a photo the catalog has already is read
    // again from its file (the file was rewritten).
    static constexpr uint32_t kVXExploreCatalogReread = 2048;
    // With kVXExploreCatalogForce as well, it is read again even when it is
    // still the file the catalog took (a reader that gave less before).
    static constexpr uint32_t kVXExploreCatalogForce = 8192;
    // With kVXExploreCatalogWriteSidecar as well (the user keeps metadata in
    // sidecars), the photo's XMP sidecar is rewritten from the record once
    // it is read: the read takes the sidecar's values over the file's, the
    // record then goes back into the sidecar, which keeps what the catalog
    // does not hold, and the sidecar's new time is noted so that the watch
    // does not read the catalog's own write back as a change from outside.
    // A photo without a file of its own (a version) is left alone.
    static constexpr uint32_t kVXExploreCatalogWriteSidecar = 16384;
    VXResult catalogFileAsync(const VXQtPath& file, uint32_t flags = 0);
    // The same for a catalogued photo by its key; 1016 for a key without a
    // file.
    VXResult catalogFileAsync(const VXExploreKey& key, uint32_t flags);
    // Brings a photo's record up to what the catalog keeps of a photo before
    // its preview is made: a photo catalogued without its file being read
    // (added without reads, or by an older build that kept no metadata) has
    // its file's metadata read now, or is marked read when the file gives
    // none; a record that holds metadata is left as it is. 0 for a key of
    // no photo or a photo whose file is gone.
    VXResult upgradePhoto(const VXExploreKey& key);
    void flushCataloger();
    // Photos whose file metadata waits for the cataloger's thread
    // (kVXExploreOptionMetadataLater).
    int32_t metadataWaitingCount() const;
    // Whether the volume of a path is mounted: a path that exists is on a
    // mounted volume; a missing one is offline only when it lies on a volume
    // this service saw mounted that has gone since.
    bool isVolumeOnline(const VXQtPath& path);
    // The key of the folder or album that holds an item; an empty key for a
    // top-level one; 1016 (not logged) for an item the catalog does not have.
    VXResult getParentKey(const VXExploreKey& key, VXExploreKey* parent);
    // The folder item of a path, made when missing (discoverFolder).
    VXResult makeFolder(const VXQtPath& folder, VXExploreKey* key) { return discoverFolder(folder, key); }
    // The photo or video item of a file, made when missing; 1016 for a file
    // the catalog does not keep (not a photo or video, or missing).
    VXResult makePhoto(const VXQtPath& file, VXExploreKey* key);
    // removeItem with the caller's source text. The flag and the session
    // are accepted for the callers that pass them: a removal is always
    // written at once.
    VXResult remove(const VXExploreKey& key, const QString& context, bool flag = false,
                    VXExploreServiceSession* session = nullptr);

protected:
    ~VXExploreService() override;

private:
    // Virtual folders, kept in memory (VXExploreFolder::setVirtual): a new
    // copy of the one with the GUID (one reference for the caller), or null
    // when the GUID names none; and the alternate name a virtual folder
    // gives an item among its children (empty when none does).
    VXExploreFolder* virtualFolderCopy(const QString& guid) const;
    QString alternateNameOf(const QString& guid) const;
    VXResult storeVirtualFolder(VXExploreFolder* folder);
    // Forgets the virtual folder of the GUID; false when there is none.
    bool removeVirtualFolder(const QString& guid);
    // Virtual smart albums, kept in memory the same way (saveSmartAlbum or
    // update of an album marked virtual stores it; readCopy, keyForGuid,
    // albumMembership and removeItem answer for it).
    VXExploreSmartAlbum* virtualSmartAlbumCopy(const QString& guid) const;
    VXResult storeVirtualSmartAlbum(VXExploreSmartAlbum* album);
    bool removeVirtualSmartAlbum(const QString& guid);
    // Queues records for the listeners and lets the folder watch follow
    // root changes.
    void postChanges(const VXExploreServiceChanges& records);
    // The record of metadata read again from a photo's file or sidecar.
    void postMetadataReread(const VXExploreKey& key, const QString& context);
    bool isReadOnly() const;
    VXResult injectedFault(const char* operation, const QString& guid);
    void noteSearchFailure(const QString& text);
    // Something went from disk: a gone record for it, then it leaves the
    // catalog (with what it holds). A cataloged folder, or a folder that
    // holds one, stays (shown as missing until located or removed).
    VXResult removeGone(const VXExploreKey& key, const QString& context);
    friend class VXExploreCatalogWatch;
    friend class ScanProgressScope;
    friend bool VXExploreRelinkGoneFolder(VXExploreService& service, const QString& folder,
                                          const QString& context);
    // discoverFolder; relink: a folder new to the catalog may first take
    // over the items of a catalogued one gone from disk with the same
    // contents (renamed or moved while nobody watched).
    VXResult discoverFolder(const VXQtPath& folder, VXExploreKey* key, bool relink);
    // The database under its lock for the search code; 1063 while the
    // catalog is not usable (logged).
    VXResult lockDatabase(std::unique_lock<std::recursive_mutex>* lock, VXSQLiteDatabase** db);
    // The metadata records of photos (those that have one) in the order
    // the statement gives them, each handed over as soon as it is read.
    VXResult readMetadataRows(const QList<VXExploreKey>& keys,
                              const std::function<void(VXExploreMetadataProperties&)>& each);
    // The rows of a node's search in their order.
    VXResult searchRows(VXExploreSearchNode* node, const VXExploreSortParams& sort, VXProgress* progress,
                        VXExploreSearchRows* rows);
    // The virtual folders among the node's virtual parents' children, as
    // rows after those of the database.
    void appendVirtualChildren(VXExploreSearchNode* node, VXExploreSearchRows* rows);
    // The write of a photo's metadata read from its file or sidecar. `base`
    // is the photo's record as it stood when the read began, `read` the
    // record the read made of it. The record is read again and written in
    // one transaction: fields changed in the catalog since `base` (an edit
    // made while the file was read) keep their values, the others take the
    // read's. *changed says whether the record changed (may be null). 1016
    // when the photo left the catalog meanwhile.
    VXResult storeFileRead(const VXExploreKey& key, const VXExploreMetadataProperties& base,
                           const VXExploreMetadataProperties& read, const QString& context, bool* changed);
    // update for a metadata edit (kVXExploreWriteSidecar): the properties,
    // then the photo's XMP sidecar.
    VXResult updateWithSidecar(VXExploreBaseItem* item, uint32_t fieldMask, const QString& context,
                               bool* catalogWritten);
    // The completion of a generated preview: the photo is marked as having
    // one.
    void markPreviewReady(const VXExploreKey& photo);
    // Stores the file metadata of photos just catalogued (GUID, path).
    // Photos that have a record by the time it is written keep it; written
    // lists the GUIDs that were stored.
    VXResult fillNewPhotoMetadata(const QList<QPair<QString, QString>>& photos,
                                  QStringList* written = nullptr, int maxThreads = 8);
    // catalogFolderSync, with only the sub-folders when foldersOnly.
    VXResult syncFolder(const VXQtPath& folder, bool recursive, bool foldersOnly, VXExploreSyncResult* result,
                        VXProgress* progress, bool metadataLater = false,
                        const VXExploreEntryFilter& filter = {});
    // addPhotos: the new photos' files read for their metadata now, on the
    // cataloger's thread afterwards (readMetadataLater), or not at all.
    enum class NewFileReads { Now, Later, None };
    VXResult addPhotoItems(const QList<VXQtPath>& paths, int32_t* added, NewFileReads reads);
    // Queues photos (GUID, path) for the cataloger's thread to read their
    // files' metadata; a photo queued already is not queued twice.
    void readMetadataLater(const QList<QPair<QString, QString>>& photos);
    // The cataloger's thread: queued files, then queued metadata reads.
    void runCataloger();
    // One slice of queued metadata reads: stored, marked read, told.
    void readQueuedMetadata(const QList<QPair<QString, QString>>& photos);
    // The sidecar rewrite of kVXExploreCatalogWriteSidecar for a photo just
    // read again.
    VXResult rewriteSidecar(const VXExploreKey& key);
    struct BrowseState; // VXExploreBrowse.cpp
    BrowseState& browseState() const;
    // Ends the cataloger's thread (shutdown and destruction).
    void stopBrowseState();
    // Holds or releases the catalog's own watch of its roots; with refresh
    // it only queues a fresh look at the roots.
    void holdCatalogWatch(bool held, bool refresh = false);
    void noteMountedVolumes(const QSet<QString>& roots);
    struct Impl;
    std::unique_ptr<Impl> d;
};
