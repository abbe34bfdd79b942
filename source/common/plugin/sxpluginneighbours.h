#pragma once
// What the plug-in manager asks of its neighbours: the main window, the
// document manager, and the batch, host-proxy, conduit and wizard managers.
// Each is an interface with neutral answers, so the manager runs (and tests
// run) before every neighbour exists; the application installs the real
// ones through SXPluginMgr::setWindow, setDocs and setRunState.
//
// SXPluginDocs is the document manager's face to the module switch: until
// the document manager exists it stands in for it, and by default it opens
// nothing (a switch that needs photos then does not happen) rather than
// pretend that photos were opened.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFRunInfo.h"

class KMFDoc;
class KMFDocContextMap;
class KMFPreset;
class SXOpenInfo;
class SXPluginSwitchInfo;
class VXCoreViewController;
class VXPhotoLocation;

// The main window's operations that the switch and activation use.
class SXPluginWindow {
public:
    virtual ~SXPluginWindow() = default;
    virtual bool isClosing() const { return false; }
    // The application was started with "--one-plugin".
    virtual bool isOnePluginMode() const { return false; }
    // The main window's consent to a switch to a module that needs a photo.
    virtual bool shouldSwitchToPlugin(SXPluginSwitchInfo&) { return true; }
    virtual void enableDocumentActions(bool) {}
    virtual QString environmentType() const { return QString(); }
    virtual void setEnvironment(const QString&) {}
    virtual void setApplyCancelTexts(const QString& cancelText, const QString& applyText,
                                     const QString& cancelToolTip, const QString& applyToolTip) {}
    virtual void setResetAllButtonVisible(bool) {}
    virtual void setResetSyncButtonsVisible(bool sync, bool reset) {}
    virtual void setSaveCloseVisible(bool) {}
    virtual void setRightBumperVisible(bool) {}
    virtual bool isFilmstripVisible() const { return false; }
    virtual void setFilmstripVisible(bool) {}
    virtual void updateDocumentButtons() {}
    virtual void onUpdateRightBottomUtilityToolWellButtons() {}
    virtual void verifyUnregisteredAboutToTriggerShortcuts() {}
    // The preview widget given to a document that has none.
    virtual QWidget* viewWidget() const { return nullptr; }
};

// An open document as the switch sees it.
class SXPluginDoc {
public:
    virtual ~SXPluginDoc() = default;
    // The module to return to when the document's edit run ends.
    virtual QString returnPluginID() const = 0;
    virtual int32_t runMode() const { return kKMFRunModeStandalone; }
    virtual bool closeOnLeave() const = 0;
    virtual void setCloseOnLeave(bool close) = 0;
    // The catalog GUID of the document's photo; empty outside the catalog.
    virtual QString photoGuid() const { return QString(); }
    virtual VXExploreKey exploreKey() const { return VXExploreKey(); }
    virtual VXQtPath path() const = 0;
    virtual VXQtPath openedPath() const = 0;
    virtual void setOpenedPath(const VXQtPath& path) = 0;
    virtual void setDocState(int32_t) {}
    // Whether the underlying document's options value is 2, and its
    // original bit depth.
    virtual bool extendedDataFlag() const { return false; }
    virtual int32_t originalDepth() const { return 16; }
    virtual bool hasViewWidget() const { return true; }
    virtual void attachView(QWidget* viewWidget, VXCoreViewController* controller) {}
    // A framework message (four-character code, value).
    virtual void message(uint32_t code, int32_t value) {}
    // The framework document (for batch applies); null when none.
    virtual KMFDoc* kmfDoc() { return nullptr; }
};

// The document manager's operations that the switch uses.
class SXPluginDocs {
public:
    virtual ~SXPluginDocs() = default;
    virtual SXPluginDoc* targetDocument() { return nullptr; }
    virtual int docCount() { return 0; }
    // Opens the photos of the request and makes them documents of the main
    // window; the number opened (0 when cancelled or nothing could be
    // opened). The request is the caller's own object: the document manager
    // reads it as it was set and records on it what it settled.
    virtual int loadDocs(SXOpenInfo& request);
    // 0 closes the target document without saving; 1 saves and closes it
    // (true when saved); 2 asks the user.
    virtual bool saveTargetDocIfNeeded(int mode) { return false; }
    virtual VXResult saveDocument(SXPluginDoc*) { return kVXErrNotSupported; }
    virtual void closeMarkedDocuments() {}
    virtual SXPluginDoc* docForPhotoLocation(VXPhotoLocation*) { return nullptr; }
    // The settings stored with a catalog photo for a module (the photo
    // settings service's copy); empty when none are stored.
    virtual VXResult settingsForPhotoCopy(const QString& photoGuid, const QString& pluginID,
                                          QByteArray* data) {
        data->clear();
        return kVXNoErr;
    }
};

// The state of the batch, host-proxy, conduit and wizard managers.
class SXPluginRunState {
public:
    virtual ~SXPluginRunState() = default;
    virtual bool isBatchRunning() const { return false; }
    // A run for an image-editor host (the proxy manager's current run).
    virtual bool hasProxyRun() const { return false; }
    virtual QString proxyModuleID() const { return QString(); }
    // 2 to 5: which image-editor host.
    virtual int32_t proxyConduitHost() const { return kKMFConduitHostPhotoshop; }
    virtual bool proxyTargetsSmartObject() const { return false; }
    virtual bool proxyAppliesToTargetLayer() const { return false; }
    virtual bool proxyIsAutomation() const { return false; }
    virtual bool proxyHostSupportsResize() const { return true; }
    virtual bool proxyHasSessionSettings() const { return false; }
    virtual void storeSessionSettings(KMFPreset*) {}
    virtual void finishProxySession(KMFPreset*, int32_t exitMode) {}
    // A run of the catalog application or Capture One (conduit status not 0).
    virtual bool conduitRunActive() const { return false; }
    // kKMFConduitHostLightroom, kKMFConduitHostCaptureOne or none.
    virtual int32_t conduitHost() const { return kKMFConduitHostNone; }
    virtual bool conduitMigrationInvoked() const { return false; }
    virtual bool wizardRunning() const { return false; }
    // A conduit run was cancelled.
    virtual void documentConduitCancel() {}
    // The host's run is over: quit (or stay open, as the settings say).
    virtual void quitApplication() {}
};
