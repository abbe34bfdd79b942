#pragma once
// Turns the catalog's cloud-sync changes into work for browse: published
// folders that changed are scanned again in the folders pane, photos whose
// metadata or dates changed get their previews rendered again (or dropped
// from the preview service when the grid does not show them), and a change
// of another computer of the account rebuilds the browse sources.
//
// The catalog delivers its batches on its notifier thread. There the
// listener reads only what the catalog and the cloud-sync service answer
// from any thread; everything that touches browse (grid, folders pane,
// reprocess list, preview service, the plug-in's signals) is queued to the
// GUI thread as one call per batch, and dropped when the controller is gone
// or shutting down by the time it runs.
//
// The browse controller makes one (startFor) when cloud sync is enabled and
// stops it at shutdown.

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

#include "vx/framework/VXExploreService.h"

class BRController;
class VXNimbrel;
class VXPreviewSvc;

class BRNimbrelListener : public IVXExploreServiceListener {
public:
    // What the listener did on the GUI thread (tests and diagnostics).
    enum class Action { FolderScan, PreviewReprocess, PreviewInvalidate, RefreshSources };
    using Observer = std::function<void(Action action, const QString& what)>;

    // Holds the shared cloud-sync object, preview service and catalog.
    explicit BRNimbrelListener(BRController* controller);

    // Makes a listener for the controller and registers it with the catalog
    // (after the controller's own listener), when cloud sync is enabled
    // (the service's configuration says so) and a catalog runs. Answers the
    // call that unregisters and drops it, or an empty function when none
    // was made.
    static std::function<void()> startFor(BRController* controller);

    // ---- Catalog thread
    void messageReceived(const VXExploreServiceChange& change) override { message({change}); }
    void messagesReceived(const VXExploreServiceChanges& changes) override { message(changes); }
    // Handles a batch in order; a batch that arrives while the controller
    // shuts down is dropped from there on.
    void message(const VXExploreServiceChanges& changes);
    // A photo's metadata or dates changed (kind 100 with flag bits 0x2 or
    // 0x4 set).
    void handlePhotoChange(const QString& globalID);
    // A computer of the account changed (kind 102).
    void handleClientChange(const QString& globalID);

    // The controller is going: nothing is queued to it from now on.
    void detachController();

    // One observer for the whole process; an empty one removes it.
    static void setObserver(Observer observer);

protected:
    ~BRNimbrelListener() override;

private:
    bool shuttingDown();
    void scheduleFolderScan(const VXExploreServiceChange& change, bool useParent);
    // Queues work for the GUI thread (nothing once detached).
    void post(std::function<void(BRController*)> work);

    QMutex mMutex;
    BRController* mController; // not owned; cleared by detachController
    VXNimbrel* mNimbrel = nullptr;
    VXPreviewSvc* mPreviewSvc = nullptr;
    VXExploreService* mExploreService = nullptr;
};
