#pragma once
// A change in the catalog as its listeners receive it: one record per item
// touched, gathered into batches. Records are sent after the change is
// committed, from the catalog's notifier thread (never on the thread that
// made the change and never while the catalog holds its lock), so a listener
// may call back into the catalog, update included.
//
// Types and flags live here, in one place; values not named here are free
// for later kinds of change.

#include <QList>
#include <QString>

#include <cstdint>

#include "vx/framework/VXExploreKey.h"

// What happened to the item.
enum EVXExploreChangeType : int32_t {
    kVXExploreChangeAdded = 1,   // a new item (photo, video, folder, album, version)
    kVXExploreChangeUpdated = 2, // stored fields changed; flags tell which
    kVXExploreChangeRemoved = 3, // the item left the catalog
    // A folder's cataloguing run (a sync with the disk), the key the folder
    // synced: started (progress 0), moved on (the fraction done, a step at
    // least every twentieth of the way, never per file) and ended (progress
    // 1, also when it failed or was cancelled).
    kVXExploreChangeCatalogingStarted = 4,
    kVXExploreChangeCatalogingProgress = 5,
    kVXExploreChangeCatalogingEnded = 6,
    kVXExploreChangeAlbumContents = 7,  // an album's members or order changed
    kVXExploreChangeGone = 8,           // a catalogued folder or photo went from the disk
    kVXExploreChangeKeyword = 12,       // the keyword list changed (flag kVXExploreFlagKeywordCreated)
    kVXExploreChangeMetadata = 100,     // metadata re-read from the file or its sidecar
    kVXExploreChangeNimbrelReset = 101, // the cloud-sync service was reset
    kVXExploreChangeSyncClient = 102,   // a computer of the cloud-sync account changed
    kVXExploreChangeRootsChanged = 105, // catalogued roots or watched folders changed
    kVXExploreChangeSmartAlbums = 106,  // smart-album definitions changed
    kVXExploreChangeSettings = 110,     // the photo's edit settings changed
    kVXExploreChangeLogout = 113,       // the cloud-sync account asks the application to log out and quit
    kVXExploreChangeCatalogReset = 120, // the catalog was opened, converted or shut down: read it anew
};

// What changed, for kVXExploreChangeUpdated and friends (bits, combined).
enum EVXExploreChangeFlag : uint32_t {
    kVXExploreFlagLocation = 0x1,            // path, parent folder or source photo
    kVXExploreFlagMetadata = 0x2,            // metadata properties, keywords, edit mask
    kVXExploreFlagDates = 0x4,               // creation, modification or file dates
    kVXExploreFlagFileFacts = 0x40,          // processing state, photo kind, raw tier or layer count
    kVXExploreFlagFromFile = 0x10,           // values read from the file or its sidecar
    kVXExploreFlagDeleted = 0x20,            // the deleted mark
    kVXExploreFlagNimbrel = 0x80,            // cloud-sync fields
    kVXExploreFlagPreview = 0x200,           // the stored rendering of the edit settings changed
    kVXExploreFlagOnline = 0x400,            // a folder's volume came or went
    kVXExploreFlagName = 0x800,              // the name shown to the user
    kVXExploreFlagDimensions = 0x1000,       // pixel size or lens
    kVXExploreFlagSidecarConflict = 0x4000,  // the sidecar and the catalog disagree
    kVXExploreFlagOrientation = 0x8000,      // the orientation changed
    kVXExploreFlagPreviewsStale = 0x10000,   // every cached rendering of the photo is stale
    kVXExploreFlagMemberAdded = 0x20000,     // an album gained members
    kVXExploreFlagContents = 0x40000,        // an album's members changed
    kVXExploreFlagFolderState = 0x80000,     // a folder's counters, preview policy or photo, favourite
    kVXExploreFlagKeywordCreated = 0x100000, // a keyword no item had before (context: the keyword)
    kVXExploreFlagPublished = 0x400000,
    kVXExploreFlagUnpublished = 0x1000000,
    kVXExploreFlagCatalogRoot = 0x2000000, // a folder became or stopped being a catalogued root
    kVXExploreFlagWatchedRoot = 0x4000000, // a folder became or stopped being a watched root
};

// The context texts of the records the catalog makes by itself.
// kVXExploreChangeGone, and the records of what the catalog then did:
// something went from a watched folder on disk, or a folder sync found it
// gone.
inline constexpr const char* kVXExploreContextDisk = "diskChange";
inline constexpr const char* kVXExploreContextSync = "catalogFolderSync";
// kVXExploreChangeMetadata of a photo catalogued without its file's metadata
// whose file was then read for the first time: nothing the user made
// changed.
inline constexpr const char* kVXExploreContextFirstRead = "firstMetadataRead";

struct VXExploreServiceChange {
    // Listener mask bits; a record answers its own with categories().
    enum Category : uint32_t {
        kItemsAdded = 1,
        kItemsUpdated = 2,
        kItemsRemoved = 4,
        kAlbumsChanged = 8,
        kCatalogReset = 16,
        kKeywords = 32,
        kOther = 0x80000000u,
    };

    int32_t type = 0;       // EVXExploreChangeType
    int32_t kind = 0;       // the item type (1 folder, 2 photo, 7 video, ...); 0 for none
    VXExploreKey key;       // the item; empty for catalog-wide records
    QString guid;           // the key's text
    VXExploreKey parent;    // the folder or album that holds it now, when known
    uint32_t flags = 0;     // EVXExploreChangeFlag bits
    VXExploreKey secondKey; // a second item the change involves (the version's photo, ...)
    QString context;        // who made the change ("user_rotate", ...), or the new keyword
    uint32_t fieldMask = 0; // the kVXExploreWrite* groups an update wrote
    double progress = -1.0; // 0 ... 1 during a long catalog run; -1 otherwise

    uint32_t categories() const;
};

using VXExploreServiceChanges = QList<VXExploreServiceChange>;

// The change flags that writing the given kVXExploreWrite* groups raises.
uint32_t VXExploreChangeFlagsForWrite(uint32_t fieldMask);
