#pragma once
// Ties one thumbnail browser to the file-operation service both ways. As a
// delegate of the service (order 3) it brings the browser up to date after
// each operation: catalog entries follow a rename, removed items leave the
// selection (which moves on to a neighbour when all selected items go), the
// model is read again after a folder was made or items were restored, and
// the first result of a copy or move is selected and shown. As the
// receiver of the browser's drops it turns files dropped on the grid into a
// copy or, with the move modifier, a move through the service (undoable
// there), and hands dropped preset packages and preset files to their
// importers.
//
// A drop is taken whole or not at all: a source that is not a local path,
// that no longer exists, that is neither a photo or video, a folder nor a
// preset, a folder dropped onto itself or into one of its own folders, or a
// target that is not an existing folder refuse the drop and change nothing.
//
// GUI thread (the service runs its hooks there; drops arrive directly).
// The owner registers the delegate with the service and removes it before
// deleting it.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

#include "sxfileopitems.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/browser/TessolBrowserController.h"

class SXGridControllerFileOpDelegate : public QObject, public SXFileOpServiceDelegate {
    Q_OBJECT
public:
    // A drop refused as a whole (nothing was changed).
    static constexpr VXResult kDropRefused = 1005;

    explicit SXGridControllerFileOpDelegate(TessolBrowserController* controller);
    ~SXGridControllerFileOpDelegate() override;

    TessolBrowserController* controller() const { return mController; }

    // Drops from the controller reach onBrowserDropSignal while connected.
    void connectDrops();
    void disconnectDrops();

    // --- The service's delegate ---------------------------------------------
    int32_t order() const override { return 3; }
    // Before a recycle or delete: notes the catalog keys of the items, which
    // the catalog forgets with the files.
    VXResult fileOpWillRun(SXFileOpMsg& message) override;
    VXResult fileOpDidRun(SXFileOpMsg& message) override;
    VXResult fileOpDidFinish(SXFileOpMsg& message) override;

    // --- After-operation hooks (subclasses override them) -------------------
    virtual VXResult didCopyItems(SXFileOpMsg& message);
    virtual VXResult didRename(SXFileOpMsg& message);
    virtual VXResult didCreateFolder(SXFileOpMsg& message);
    virtual VXResult didCopyOrMove(SXFileOpMsg& message);
    virtual VXResult didRemove(SXFileOpMsg& message);
    virtual VXResult didRestore(SXFileOpMsg& message);
    virtual VXResult updateItemPath(const SXFileOpItem& item);

    // --- Drops ------------------------------------------------------------------
    // Files dropped on the target folder: code 0 copies, 1 moves; other
    // codes do nothing. Preset packages and preset files go to their
    // importers instead (packages first; the files 30 ms later). 0 when the
    // drop was handed on, kDropRefused when it was refused as a whole.
    virtual VXResult dropPaths(int32_t code, const QList<VXQtPath>& sources, const VXQtPath& target);
    // The local paths of dropped URLs; false (and no paths) when any URL is
    // not a local file (another scheme, a remote host, a relative path).
    static bool localPathsFromUrls(const QList<QUrl>& urls, QList<VXQtPath>* paths);

    // Where preset packages and preset files go; the preset-package manager
    // and the module manager by default. Tests put their own.
    using PathsHandler = std::function<void(const QList<VXQtPath>& paths)>;
    static void setPresetImporters(PathsHandler packages, PathsHandler files);

    // The path whose photo is to be selected once the grid shows it
    // (empty when none waits).
    VXQtPath pendingSelection() const { return mPendingSelection; }

public slots:
    // The controller's drop: its message's code, sources and target.
    virtual void onBrowserDropSignal(const TessolFileOpMsg& message);
    void onImportPresets();

protected:
    // Selects the photo at the path alone and shows it once the grid holds
    // it (the grid learns of a new copy a moment after the operation).
    void selectPathWhenShown(const VXQtPath& path);

private:
    void trySelectPending();

    VXExploreKey removedKeyOf(const SXFileOpLocation& location) const;

    QPointer<TessolBrowserController> mController;
    QHash<QString, VXExploreKey> mRemovedKeys; // by path, for the operation running
    QList<VXQtPath> mPendingPresetFiles;
    QMetaObject::Connection mDropConnection;
    VXQtPath mPendingSelection;
    int32_t mSelectionTries = 0;
    QTimer mSelectionTimer;
};
