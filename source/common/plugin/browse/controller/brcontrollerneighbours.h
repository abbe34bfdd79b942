#pragma once
// What the browse controller asks of neighbours that are built elsewhere or
// that a test replaces: the grid controller's part in the catalog and
// settings handlers, and a few seams (the verified disk-cache folder, its
// free space, the out-of-space notice, closing the main window, the preview
// service's render mode, the export of the selection).
//
// Defaults never answer success for work they did not do: an operation that
// has no real neighbour yet answers 1025 and logs once.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRController;
class BRGridController;
class KMFHost;
class QWidget;
struct VXExploreServiceChange;

// The grid controller as the controller's message handlers see it. The
// grid controller implements it; until it exists the controller has none
// and every grid reaction is skipped. GUI thread only.
class IBRGridLink {
public:
    virtual ~IBRGridLink() = default;
    // The grid's own handling of a catalog record; true when the grid
    // changed.
    virtual bool handleCatalogRecord(const VXExploreServiceChange& record) = 0;
    virtual bool containsKey(const VXExploreKey& key) = 0;
    virtual int32_t itemCount() = 0;
    virtual VXExploreKey lastSelectedKey() = 0;
    virtual VXExploreKey mostSelectedKey() = 0;
    virtual QList<VXExploreKey> selectedPhotoKeys() = 0;
    // The grid item's metadata is read again soon.
    virtual void scheduleMetadataUpdate(const VXExploreKey& key) = 0;
    // The grid is rebuilt after the delay.
    virtual void scheduleRefreshGrid(int32_t delayMs) = 0;
    virtual void moveItem(const VXExploreKey& key, const VXExploreKey& newParent) = 0;
    // A new grid preview of the photo is asked for.
    virtual void processPreview(const VXExploreKey& key) = 0;
};

struct BRControllerNeighbours {
    // The browse disk-cache folder after the main window's check (the
    // configured folder, or the default one when that cannot be found).
    // Default: the configured folder when it exists, else the default one.
    std::function<QString()> verifiedDiskCacheFolder;
    // Free bytes of the volume holding a folder; -1 when unknown.
    // Default: statvfs of the folder.
    std::function<int64_t(const QString& folder)> freeBytes;
    // Shows the out-of-space message modally over the window (default: the
    // application's message box with its one "Quit" button).
    std::function<void(QWidget* parent, const QString& title, const QString& text, const QString& button)>
        showDiskFullNotice;
    // Asks the main window to close the normal way (save prompts and the
    // shutdown order included). Default: a queued QWidget::close.
    std::function<void(QWidget* window)> closeMainWindow;
    // Switches the preview service's render mode ("fast", "accurate"); flush
    // drops what was rendered in the old mode. Default: the previews held
    // by the service are dropped on a flush; the render mode itself is not
    // selectable in our preview service yet (1025, logged once).
    std::function<VXResult(const QString& from, const QString& to, bool flush)> changePreviewMode;
    // Exports the selected photos through the export dialog (current: the
    // key the dialog shows first). Default: the export manager's dialog
    // over the photos' locations, with the host's window as parent.
    std::function<VXResult(KMFHost* host, const VXExploreKey& current, const QList<VXExploreKey>& keys)>
        exportSelection;
    // The main grid was made at start-up, or is about to go at shutdown: the
    // application attaches what lives above the browse module (files dropped
    // on the grid become file operations) and takes it away again. Default:
    // nothing (a drop of files on the grid is then refused).
    std::function<void(BRGridController* grid)> gridMade;
    std::function<void(BRGridController* grid)> gridGoing;
    // Plays a video file (an absolute path, handed over as one argument,
    // never through a shell). Default: the desktop's program for the file.
    std::function<VXResult(const QString& path)> openVideo;
    // ---- Cloud sync
    // Makes and registers the controller's cloud-sync listener when cloud
    // sync is enabled (BRNimbrelListener::startFor), answering the call that
    // stops it (empty when none was made). Default: none is made.
    std::function<std::function<void()>(BRController* controller)> startNimbrelListener;
    // Publishes (true) or takes back the folder or album of a GUID: the
    // album-name check over the parent, then the run under the shared
    // progress (BRNimbrelPublishCmd); its result. Default: none (1025,
    // logged once).
    std::function<VXResult(BRController* controller, const QString& guid, bool publish, QWidget* parent)>
        publishToNimbrel;
    // Syncs the items of the GUIDs under the shared progress
    // (BRNimbrelSyncCmd); its result. Default: none (1025, logged once).
    std::function<VXResult(BRController* controller, const QStringList& guids)> syncWithNimbrel;
    // Whether the main window runs a share job now (the file commands wait
    // for it). Default: none runs.
    std::function<bool()> shareJobRunning;
};
