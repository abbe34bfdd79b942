#pragma once
// The items of one file operation as the application's file-operation
// service hands them to its delegates: groups of items, one group per photo
// the user chose, each holding the chosen file (kind 1) and the companion
// files that travel with it (kind 2: its XMP sidecar, its own settings
// sidecar). An item is a plain value: the location it had before the
// operation (path and catalog key, whether it is a file, a raw photo, a
// video or a version) and what the operation made of it (the destination
// path and the destination's catalog key).
//
// The operations and the service that run them live in source/common/fileops
// (SXFileOp, SXFileOpService); these records are what they, their undo
// commands, their delegates and the item-group builder share. Records are
// values: an undo command keeps a copy of what the forward run did.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class QWidget;
class SXExploreItemAndDescendants; // source/common/fileops

// Operation types of a file operation.
enum SXFileOpType : int32_t {
    kSXFileOpCopy = 1,
    kSXFileOpMove = 2,
    kSXFileOpRecycle = 3,
    kSXFileOpRestore = 4,
    kSXFileOpDelete = 5,
    kSXFileOpCreateFolder = 6,
    kSXFileOpRename = 7,
    kSXFileOpDuplicate = 8,
};

// Where an item is: a photo, video, version, sidecar or folder.
struct SXFileOpLocation {
    VXQtPath path;
    VXExploreKey key;
    bool isFile = true; // false for a folder or album
    bool isRaw = false;
    bool isVideo = false;
    bool isVersion = false;

    // A location for a path on disk: a folder when the path names one, a
    // raw photo by its extension; its key is the client-folder key of the path.
    static SXFileOpLocation forPath(const VXQtPath& path);
};

struct SXFileOpItem {
    enum Kind : int32_t { kChosen = 1, kCompanion = 2 };
    int32_t kind = kChosen;
    SXFileOpLocation location; // before the operation
    VXQtPath sourcePath;
    VXQtPath destinationPath; // empty: the group's destination
    VXExploreKey key;         // after the operation: the destination's key
    // Leave the source where it is: a move copies it, a recycle or delete skips it.
    bool keepSource = false;
    // The operation acted on this item; undo acts only on such items.
    bool done = false;
    // What a Replace set aside at the target (its place in the trash, or a
    // temporary name removed once the operation succeeded); empty when none.
    VXQtPath replacedPath;
    // A folder moved across file systems whose source could not be removed
    // whole: the paths (below the folder) of the source entries that stayed.
    // Their copies at the target are copies, not moved files: undo moves
    // back only the rest.
    QStringList leftBehind;
    // A copy's size and modification time as it was written: its undo
    // deletes only a copy nobody changed since.
    qint64 copiedSize = -1;
    qint64 copiedTime = 0; // ms since the epoch
    // The catalog records (with settings, albums and covers) the item had
    // before a recycle or a Replace took them; shared by copies of the item,
    // so an undo command's groups still find them. Null when none.
    std::shared_ptr<SXExploreItemAndDescendants> catalogState;
};

struct SXFileOpItemGroup {
    QList<SXFileOpItem> items;
    VXQtPath destination;
    VXExploreKey pairedKey; // the partner of a raw+JPEG pair; empty when none
    // How a name conflict is settled: 0 not decided, 1 keep both, 2 replace.
    int32_t mode = 0;
    bool conflict = false; // an item would land on an existing path
    bool skip = false;     // "Don't Replace": left out of the operation

    void addItem(const SXFileOpLocation& location, const VXQtPath& destination, bool keepSource,
                 int32_t kind = SXFileOpItem::kChosen);
    // The first item of kind 1; null when there is none.
    const SXFileOpItem* firstPrimaryItem() const;
    bool allItemsAreFiles() const;
};

struct SXFileOpItemGroups {
    QList<SXFileOpItemGroup> groups;
    // The items of one kind of every group, in order.
    QList<SXFileOpItem> allItems(int32_t kind) const;
    int count() const { return groups.size(); }
};

// One operation as the delegates see it.
struct SXFileOpMsg {
    int32_t type = 0;
    int32_t options = 0; // a rename's caller's value, passed through
    SXFileOpItemGroups groups;
    bool isUndo = false; // the operation undoes an earlier one
    VXResult result = 0; // set once the operation ran
};

// A delegate of the file-operation service: told before an operation, after
// a successful one and after every one that was allowed to start. Results
// are logged by the service (unless 0 or 1007); no hook can stop or undo an
// operation.
class SXFileOpServiceDelegate {
public:
    virtual ~SXFileOpServiceDelegate() = default;
    // Delegates run in ascending order.
    virtual int32_t order() const { return 100; }
    virtual VXResult fileOpWillRun(SXFileOpMsg& message) = 0;
    virtual VXResult fileOpDidRun(SXFileOpMsg& message) = 0;
    virtual VXResult fileOpDidFinish(SXFileOpMsg& message) = 0;
    // The widget progress windows are parented to (the active main window).
    virtual QWidget* parentWidget() const;
};
