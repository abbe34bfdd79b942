#pragma once
// The module plug-in interface: what every module of the application (and a
// module in a plug-in library) implements, and all the plug-in manager and
// the main window ever call on a module. The operations keep their table
// order, which a plug-in library built against this header relies on.
//
// Results are result codes (0 success, 1007 cancelled). Every operation but
// pluginInfo has the framework's default here, so a module overrides only
// what it does; an operation a module does not do answers 1025.
//
// A plug-in library ("*.kmfplugin") exports two C functions:
//   int32_t GetAPIVersion(void)              -> kKMFPluginAPIVersion
//   KMFPluginInterface* CreateInstance(void) -> the module (never deleted)
// The manager asks the version first and refuses any other.
//
// Header only, so plug-in libraries need not link the framework.

#include <QList>
#include <QMap>
#include <QPointF>
#include <QSize>
#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/moduleframework/KMFRunInfo.h"

class KMFApplyInterface;
class KMFDocContextMap;
class KMFHost;
class KMFSettings;
class VXExploreKey;
class VXQtPath;
class VXPhotoLocation;
struct KMFBatchInfo;
struct VXColorProfile;
struct VXDoc;
struct VXImage;
struct VXProgress;

constexpr int32_t kKMFPluginAPIVersion = 321;
using KMFGetAPIVersionProc = int32_t (*)();
using KMFCreateInstanceProc = class KMFPluginInterface* (*)();

// A menu command of the main window the current module decides on.
using VXNDMenuItemId = int32_t;
struct KMFMenuItemStatus {
    bool enabled = true;
    bool visible = true;
    QString text;   // replaces the item's text when not empty
    QString whyOff; // why the item is off, in the user's words (its tooltip)
};

// What a module is told after a document was saved.
struct KMFDocSaveMsg {
    QString path;
    QString displayName;
    KMFDocContextMap* docContext = nullptr; // lent for the call
};

class KMFPluginInterface {
public:
    virtual ~KMFPluginInterface() = default;

    // The catalog key of the module's photo.
    virtual int photoExploreKey(VXExploreKey&) { return kVXErrNotSupported; }
    // Fills the description; called once when the module's record is made.
    // A library module must answer 0 with a plug-in id.
    virtual int pluginInfo(KMFPluginInfo& info) = 0;
    // Once at start-up with the module host and the module's settings store
    // (owned by the module from then on). 0: the module is usable and gets
    // its buttons.
    virtual int startup(KMFHost*, KMFSettings*) { return kVXNoErr; }
    // At quit, for modules whose description asks for it.
    virtual int shutdown() { return kVXNoErr; }
    // False for a module of the host configuration whose code is not built
    // yet: it has its buttons, but the manager never makes it current.
    virtual bool isAvailable() const { return true; }
    // The module became current; the run description is filled.
    virtual int activate(KMFRunInfo&) { return kVXNoErr; }
    // The module is left with the exit mode; non-zero turns the exit into a
    // cancel.
    virtual int deactivate(KMFRunInfo&, KMFExitMode) { return kVXNoErr; }
    // False refuses a switch away.
    virtual bool shouldDeactivate(KMFRunInfo&, KMFExitMode) { return true; }
    // Batch apply of the module's settings to one document.
    virtual int apply(KMFBatchInfo&) { return kVXErrNotSupported; }
    virtual int openDoc(KMFRunInfo&) { return kVXErrNotSupported; }
    // Closes the target document; exit mode 3 keeps its edits.
    virtual int closeDoc(KMFRunInfo&, KMFExitMode) { return kVXErrNotSupported; }
    // Opens another photo in the current module (fast switch).
    virtual int openDoc2(VXPhotoLocation*, KMFRunInfo&) { return kVXErrNotSupported; }
    // Closes the target document for a fast switch; 1059 counts as success.
    virtual int closeDoc2(KMFRunInfo&, KMFExitMode) { return kVXErrNotSupported; }
    // 0 with allowed true lets the personality change.
    virtual int canSwitchPersonality(bool& allowed) {
        allowed = false;
        return kVXNoErr;
    }
    // The run description holds the new personality id, settings store and
    // stack path.
    virtual int switchPersonality(KMFRunInfo&) { return kVXErrNotSupported; }
    // The current photo's settings as data (one reference for the caller).
    virtual int makeCurrentNonDestructiveSettings(CFDataRef& data) {
        data = nullptr;
        return kVXErrNotSupported;
    }
    // Stores the current photo's settings before a switch; 1007 when the
    // user cancelled.
    virtual int save() { return kVXNoErr; }
    virtual int deleteModelInstance(int) { return kVXNoErr; }
    virtual QSize canvasSize() { return QSize(); }
    virtual QPointF pixelDensity() { return QPointF(); }
    virtual int createCompositeImage(bool, VXImage**, VXColorProfile**, QSize&, VXProgress*) {
        return kVXErrNotSupported;
    }
    virtual KMFApplyInterface* createApplyInterface() { return nullptr; }
    // The photos a switch takes along, and optionally a context map (one
    // reference for the caller).
    virtual int filesToOpenOnSwitch(QList<VXExploreKey>&, KMFDocContextMap*& contextMap) {
        contextMap = nullptr;
        return kVXNoErr;
    }
    // Files of a switch request, after every switch that enters the module.
    virtual void handleFiles(const QList<VXQtPath>&) {}
    // A resized image of the batch document.
    virtual int createResizeImage(KMFBatchInfo&) { return kVXErrNotSupported; }
    virtual int inputFilePath(VXExploreKey&, VXQtPath&) { return kVXErrNotSupported; }
    virtual bool canBackgroundExport() { return false; }
    virtual int createNativeDoc(VXDoc*& doc) {
        doc = nullptr;
        return kVXErrNotSupported;
    }
    // The target document is about to be saved (current module only).
    virtual void docWillSave() {}
    // A document was saved (every module).
    virtual void docDidSave(const KMFDocSaveMsg&) {}
    // Preset files whose suffix is the module's preset extension.
    virtual void importPresets(const QList<VXQtPath>&) {}

    // Main-window commands forwarded to the current module.
    virtual void resetAll() {}
    virtual void resetPhotoSettings() {}
    virtual void copyPhotoSettings() {}
    virtual void pastePhotoSettings() {}
    virtual void pastePhotoSettingsFromPrevious() {}
    virtual void syncPhotoSettings() {}
    virtual void syncAllPhotoSettings() {}
    virtual void createPhotoVersion() {}
    virtual void createHDR() {}
    virtual void createPano() {}
    virtual void createFocusStack() {}
    virtual void createTimelapse() {}
    virtual void editCaptureDate() {}
    virtual void resetAllPhotoSettings() {}
    virtual void resetDevelopPhotoSettings() {}
    virtual void resetEffectsPhotoSettings() {}
    virtual void resetSkyPhotoSettings() {}
    virtual void resetPortraitPhotoSettings() {}
    virtual void resetRetouchingPhotoSettings() {}
    virtual void resetLocalAdjustments() {}
    virtual void resetCrop() {}
    virtual void resetText() {}
    virtual void rotate90CW() {}
    virtual void rotate90CCW() {}
    virtual void rotate(const QList<VXExploreKey>&, bool) {}
    virtual void menuItemEnabledState(QMap<VXNDMenuItemId, KMFMenuItemStatus*>&) {}
    virtual void menuItemVisibleState(QMap<VXNDMenuItemId, KMFMenuItemStatus*>&) {}
    virtual void deletePhotos() {}
    virtual void didChangePreviewMode() {}
    virtual void didChangeMaskPreviewMode() {}
    virtual void didChangeSoftProofMode() {}
    virtual void showClippingView(bool) {}
    // The navigator's Fit and 100% buttons: the module's view fitted into
    // its area (true) or at actual pixels (false). A module without a view
    // that zooms answers 1025.
    virtual VXResult zoomPreview(bool /*fit*/) { return kVXErrNotSupported; }
    // A new file the module wrote for its document as it was left (the
    // edit module's layered photo beside the original); empty for none.
    virtual QString fileWrittenOnLeaving() const { return QString(); }
};
