#pragma once
// The application's module plug-in base, shared by the edit and the resize
// modules: a module framework plug-in (KMFPluginBase) with the operations
// the module's controller, panes and the host's services ask of whichever
// module is active. Every operation has the answer of a module without the
// part, so a module overrides only what it has.
//
// GUI thread only.

#include <QString>

#include "vx/core/VXResult.h"
#include "vx/moduleframework/KMFPluginBase.h"

class IVXPresetBrowser;
class QWidget;
class VXCoreViewController;

class IVXPlugin : public KMFPluginBase {
    Q_OBJECT
public:
    explicit IVXPlugin(QObject* parent = nullptr) : KMFPluginBase(parent) {}
    ~IVXPlugin() override = default;

    // The host's "Presets" and "Filters" browsers while the module is
    // active (null otherwise, or when the host has none).
    virtual IVXPresetBrowser* presetsBrowser() { return nullptr; }
    virtual IVXPresetBrowser* filtersBrowser() { return nullptr; }
    // The widget of the host's main view, taken at activation.
    virtual QWidget* mainWidget() { return nullptr; }
    // The host's main and secondary-display view controllers.
    virtual VXCoreViewController* viewController() { return nullptr; }
    virtual VXCoreViewController* secondViewController() { return nullptr; }
    // Documents handed to the module whose loads have not finished.
    virtual int pendingLoadCount() const { return 0; }
    virtual bool isRunningInSuite() const { return false; }
    // The run was handed over by an outside host (an image editor's filter
    // plug-in or the catalog application's stub).
    virtual bool isHostRun() const { return false; }
    // The filmstrip re-reads the shown photo's metadata.
    virtual void refreshFilmstripMetadata() {}
    // The preset and filmstrip previews follow a settings change: `full`
    // asks for a full refresh, `now` skips the quiet time.
    virtual void schedulePreviewUpdate(bool /*full*/, bool /*now*/) {}
    // A preset applied while set lands in an effects group at the target.
    virtual void setInsertEffectsGroupAtTarget(bool) {}
    // Renders the shown photo and writes it with the quick-export preset.
    virtual VXResult quickExport() { return kVXErrNotSupported; }
    // The shown photo may be opened in another editor as it is: the run is
    // the application's own, the photo no Photoshop document.
    virtual bool isEditableOutsideHost() const { return false; }
    virtual void refreshPreviews() {}
    // The catalog GUID of the shown photo (empty without one).
    virtual QString docGuid() const { return QString(); }
    // The module's greeting, shown even when the user turned it off.
    virtual void showEditGreeting() {}

    // The names the resize module's callers use for the same operations.
    IVXPresetBrowser* presetBrowser() { return presetsBrowser(); }
    QWidget* documentWidget() { return mainWidget(); }
    bool isConduitRun() const { return isHostRun(); }
    bool isStandaloneNonPsd() const { return isEditableOutsideHost(); }
    QString documentCatalogId() const { return docGuid(); }
    void showForcedGreeting() { showEditGreeting(); }
};
