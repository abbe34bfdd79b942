#pragma once
// What the album commands share: running a command's thread under the
// shared modal progress, logging a failure at its source, writing an item
// back with the fields it changed, and the neighbours the commands reach
// (the browse undo stack, the grid refresh, the cloud-sync service).

#include <QList>
#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRController;
class QThread;
class VXExploreBaseItem;
class VXExploreService;

namespace BRAlbumCmd {

// 1030: an album to write is missing; 1031: no catalog session.
inline constexpr VXResult kErrAlbumMissing = 1030;
inline constexpr VXResult kErrNoSession = 1031;
// 1009: an undo with nothing to take back.
inline constexpr VXResult kErrNothingToUndo = 1009;

// GUI thread: begins the shared progress over the active main window with
// the title (cancelling off), begins stage 0 with the text and count,
// starts the thread, runs the progress until the thread ends it, ends it and
// waits for the thread. The thread's run ends the progress as its last step.
void runUnderProgress(QThread* thread, const QString& title, const QString& stageText, int count);

// Logs a failure with the command's source (1007 is not logged); answers
// the code.
VXResult logFailure(VXResult code, const char* source, int line);

// Holds one catalog item's reference and releases it at the end of its
// scope.
struct ItemRef {
    VXExploreBaseItem* item = nullptr;
    ItemRef() = default;
    ItemRef(const ItemRef&) = delete;
    ItemRef& operator=(const ItemRef&) = delete;
    ~ItemRef();
};

// Writes an item back with the groups its setters changed.
VXResult writeItem(VXExploreService* service, VXExploreBaseItem* item, const QString& context);

bool isAlbum(const VXExploreBaseItem* item);
// A photo or a video (versions included), by the item read.
bool isMedia(VXExploreService* service, const VXExploreBaseItem* item);

// The browse plug-in's undo stack, cleared after a failed redo or undo;
// nothing without the plug-in.
void clearBrowseUndoStack();
// Asks the controller to refresh its grid after `delayMs` when the album is
// the view shown (or held by the album shown with sub-album contents); true
// when it did. Nothing without a controller.
bool refreshGridIfShowing(BRController* controller, const VXExploreKey& album, int delayMs);

// The cloud-sync service when it is there and in use.
bool isNimbrelOn();
VXResult nimbrelPublish(const QString& globalID, int32_t policy);
VXResult nimbrelUnpublish(const QString& globalID);

} // namespace BRAlbumCmd
