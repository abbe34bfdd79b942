#pragma once
// The resize module's plug-in object: the module the plug-in manager makes
// for the resize product. It starts once with the host, is activated with a
// run description whenever the resize module is entered, says whether the
// module may be left, and on leaving writes the result where the run wants
// it: into the target layer of the document (which first gets a new unique
// name beside the original, so the original file is never overwritten),
// into the run description's preset (return trips of the catalog
// application's stub), or nowhere (cancel). Batch apply, the composite
// image and quick export make pixels without the interactive module.
//
// It owns the module's controller and undo stack and the edit-stack
// document controller of the photo being resized. Everything runs on the
// GUI thread; full-size renders run on the pixel creator's worker while the
// GUI thread waits under a "Rendering" progress.
//
// Failures are result codes logged once where they are found; a document
// is never left half changed: every step that can fail runs before the
// first change to the document.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "GXStackCtrlr.h"
#include "GXStackDocCtrlr.h"
#include "gxcontrollerplugin.h"
#include "ivxplugin.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/moduleframework/KMFUndoStack.h"

class GXController;
class GXModel;
class KMFPreset;
class PCDocMgr;
class SXDoc;
class VXCoreViewController;
struct VXProgress;

class GXPlugin : public IVXPlugin, public IGXControllerPlugin {
    Q_OBJECT
public:
    // The run modes and exit modes the module acts on.
    enum : int32_t { kRunModeApplication = 1, kRunModeConduit = 2 };
    // The catalog application's stub, in the module framework's numbering of
    // conduit hosts (the plug-in manager sets it; 2 to 5 are image editors).
    enum : int32_t { kConduitHostCatalogStub = kKMFConduitHostLightroom };
    // A run whose host takes the module's settings back on leaving with
    // apply and hands them in again on its next run: the image-editor filter
    // plug-in (which resizes the editor's document itself) and the catalog
    // application's stub. Leaving and entering ask the same question, so
    // whatever one run hands back the next one restores.
    static bool isSettingsReturnTrip(const KMFRunInfo& runInfo) {
        return runInfo.conduitHost() == kKMFConduitHostPhotoshop ||
               runInfo.conduitHost() == kConduitHostCatalogStub;
    }

    explicit GXPlugin(QObject* parent = nullptr);
    ~GXPlugin() override;

    // The one module the plug-in manager makes for this product.
    static KMFPluginInterface* builtInModule();
    static GXPlugin* instance();

    // ---- KMFPluginInterface ----
    int pluginInfo(KMFPluginInfo& info) override;
    int startup(KMFHost* host, KMFSettings* settings) override;
    int shutdown() override;
    int activate(KMFRunInfo& runInfo) override;
    bool shouldDeactivate(KMFRunInfo& runInfo, KMFExitMode mode) override;
    int deactivate(KMFRunInfo& runInfo, KMFExitMode mode) override;
    int apply(KMFBatchInfo& batch) override;
    int createResizeImage(KMFBatchInfo& batch) override { return apply(batch); }
    int photoExploreKey(VXExploreKey& key) override;
    int openDoc2(VXPhotoLocation*, KMFRunInfo&) override { return kVXNoErr; }
    int closeDoc2(KMFRunInfo&, KMFExitMode) override { return kVXNoErr; }
    int canSwitchPersonality(bool& allowed) override;
    int switchPersonality(KMFRunInfo& runInfo) override;
    int makeCurrentNonDestructiveSettings(CFDataRef& data) override;
    QSize canvasSize() override;
    int createCompositeImage(bool fit, VXImage** image, VXColorProfile** profile, QSize& size,
                             VXProgress* progress) override;
    int inputFilePath(VXExploreKey& key, VXQtPath& path) override;
    void resetAll() override;
    void resetCrop() override;
    // Preset files handed to the module (opened, dropped): ".VXResize" files
    // (any case of the suffix) join the module's preset library, the
    // settings service's ".vxp"/".vxr" go to the preset import.
    void importPresets(const QList<VXQtPath>& paths) override;
    // The host's menu-state queries: the controller's states of the ids it
    // knows; the others keep what the host put in.
    void menuItemEnabledState(QMap<VXNDMenuItemId, KMFMenuItemStatus*>& items) override;
    void showClippingView(bool on) override;
    VXResult zoomPreview(bool fit) override;
    // The preview is drawn again through the new soft proof (or without).
    void didChangeSoftProofMode() override;

    // ---- what the controller asks of its plug-in ----
    QWidget* mainWidget() override { return mDocumentWidget; }
    // The host's preset browser, borrowed while the module is active (null:
    // the host has none, or the module is not active).
    IVXPresetBrowser* presetsBrowser() override { return mPresetBrowser; }
    IVXPresetBrowser* presetBrowser() override { return mPresetBrowser; }
    VXCoreViewController* viewController() override;
    VXCoreViewController* navigatorViewController() override;
    QString currentPhotoKey() override { return mPhotoKey.value(); }
    // Both bases name a createNativeDoc; the host's form stays callable.
    using KMFPluginBase::createNativeDoc;
    VXResult createNativeDoc(VXDoc** outDoc) override;
    VXResult makeCurrentNonDestructiveSettings(CFDataRef* outData) override;
    // The menus the controller installs: the module's own unless others are
    // handed over (setMenuController; null puts the module's own back).
    void setMenuController(IGXMenuController* menus);

    // ---- the module's own operations ----
    VXResult quickExport() override;
    // Renders the full-size result and writes it into the document's
    // target layer with its size and density. The document is changed only
    // when every step before the write succeeded.
    VXResult renderIntoDocument(KMFDoc* doc, bool keepLayer);
    // Flattens a layered document into one layer named after its first
    // layer ("Merged Layer" without one). The merged layer is added before
    // the others go, so a failure leaves the document as it was.
    static VXResult mergeLayers(KMFDoc* doc);
    // The largest centred part of the first layer with the preset's
    // aspect, for presets that fit into a box ("ResizeToFit" 1).
    static VXResult cropToPresetAspect(KMFDoc* doc, CFDictionaryRef preset, int32_t threads,
                                       VXProgress* progress);

    bool isRunningInSuite() const override { return mRunningInSuite; }
    bool isHostRun() const override { return mRunMode == kRunModeConduit; }
    bool isEditableOutsideHost() const override;
    bool isProfessionalMode() const { return mProfessionalMode; }
    bool isDeactivated() const { return mDeactivated; }
    QString docGuid() const override;
    VXCoreViewController* secondViewController() override;
    GXController* controller() const { return mController; }
    GXStackDocCtrlr* stackDocCtrlr() const { return mStackDocCtrlr.get(); }
    // The resize stack of the target layer of the open photo (borrowed).
    GXStackCtrlr* targetStackCtrlr() const;
    KMFUndoStack* undoStack() const { return mUndoStack.get(); }
    SXDoc* currentDocument() const { return mCurrentDoc; }

    // The folder question of leaving with tiles: the default shows the
    // directory dialog; tests and headless runs answer through it. An empty
    // answer is a refusal.
    using TileFolderChooser = std::function<QString(QWidget* parent, const QString& startFolder)>;
    static void setTileFolderChooser(TileFolderChooser chooser);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void updateLastBrowsedTabSlot(const QString& tab);
    void updateLastBrowserStateSlot(int state);
    void OnApply();
    void OnCancel();
    void OnBatch() {}
    void onStartAction();
    void onEndAction();
    void onLeftGroupButtonClicked(int button) override { KMFPluginBase::onLeftGroupButtonClicked(button); }
    TessolGroupButtonsWidget::GroupButton leftGroupButtonSetting() override;
    void assetsChangedSlot();
    void setToolModeSlot(int mode);
    void onDocReady(const VXExploreKey&) {}
    QString getPluginSystemFolderNameUrl();
    QString getPluginUserFolderNameUrl();

public:
    Q_INVOKABLE bool promptUserForTileDirectory(const QString& startDir);

    // ---- for functional-test scripts (the test route) ----
    Q_INVOKABLE bool isModuleActive() const { return !mDeactivated && mStackDocCtrlr; }
    // Sets the output width as a percentage of the photo (proportions kept);
    // a result code.
    Q_INVOKABLE int setOutputWidthPercent(double percent);
    // The sharpening pane's switch (its default method, progressive, with
    // the colours protected), as the pane's tick sets it.
    Q_INVOKABLE bool setSharpeningEnabled(bool on);
    Q_INVOKABLE bool tilingEnabled() const;
    Q_INVOKABLE void setTilingEnabled(bool on, const QString& folder);
    // The next tile-folder questions are answered with `folder` (empty:
    // cancelled) instead of showing the dialog.
    Q_INVOKABLE void answerTileFolderWith(const QString& folder);
    Q_INVOKABLE int tileFolderQuestions() const { return mTileQuestions; }
    // The output size in pixels as "width x height" (empty without a photo).
    Q_INVOKABLE QString outputSize() const;
    // The magnification the module's view draws at (1 at actual pixels, 0
    // without a view).
    Q_INVOKABLE double viewMagnification() const;
    // A resize message as a pane sends it (35/36 bracket an undoable change
    // of the document size); the controller's answer.
    Q_INVOKABLE int sendResizeMessage(int message, double integer, double real);
    Q_INVOKABLE int undoCount() const;
    // The layer names of the open photo, bottom first, and its target's.
    Q_INVOKABLE QStringList documentLayerNames() const;
    Q_INVOKABLE QString targetLayerName() const;
    // The names the resize panes' headers show, top to bottom.
    Q_INVOKABLE QStringList paneHeaderNames() const;
    // The titles in the host's menu bar, in order, and how often the
    // module's menus were built in this process.
    Q_INVOKABLE QStringList menuBarTitles() const;
    Q_INVOKABLE int menuBuilds() const;
    // Validates the menu that holds entry `id` as its showing would, then
    // answers whether the entry is enabled (false for an unknown entry).
    Q_INVOKABLE bool menuEntryEnabled(int id);
    // The File menu's "Export with Preset" with a stored export preset.
    Q_INVOKABLE void exportWithPreset(const QString& presetId);
    // Every enabled, visible command entry of the module's menus as
    // "Menu/Submenu/Entry" (each menu validated as its showing would), and
    // one of them triggered on the next turn of the event loop (so a dialog
    // it opens can be answered); false when no entry has that path.
    Q_INVOKABLE QStringList enabledMenuItemPaths();
    Q_INVOKABLE bool triggerMenuItem(const QString& path);
    // The keys of an entry ("Ctrl+K"), and Delete as the module's Delete keys
    // run it (the current photo, through the filmstrip).
    Q_INVOKABLE QString menuEntryShortcut(int id) const;
    // Validates the entry's menu as its showing would, then answers whether
    // the entry is checked.
    Q_INVOKABLE bool menuEntryChecked(int id);
    Q_INVOKABLE void deletePhotosFromKeys();
    // How many photos the host's filmstrip has selected (-1 without one).
    Q_INVOKABLE int filmstripSelectionCount() const;
    // Selects every photo of the host's filmstrip, as a user's Select All
    // there does; the new selection count.
    Q_INVOKABLE int filmstripSelectAll();
    // The module's preset library as "folder/preset" names, read from disk.
    Q_INVOKABLE QStringList presetLibraryNames() const;
    // The File menu's "Export...": the export dialog over the photo as the
    // module shows it.
    Q_INVOKABLE void exportFromModule();
    // Whether the crop tool's box is shown over the photo.
    Q_INVOKABLE bool cropBoxShown() const;

private:
    VXResult activateSteps(KMFRunInfo& runInfo);
    VXResult activateStackCtrlr(KMFDoc* doc, int32_t targetLayerId, const KMFRunInfo& runInfo);
    // Turns a photo whose pixels are stored for a turned or mirrored display
    // (its catalog's orientation, else its file's) upright in the document:
    // layers, composite, bounds and metadata, orientation 1 after. The photo
    // looks the same; the module then sizes, crops and writes what is shown.
    VXResult turnDocumentUpright(KMFDoc* doc);
    VXResult commit(KMFDoc* doc, KMFRunInfo& runInfo);
    VXResult writeCatalogDimensions();
    VXResult writeSettingsPreset(KMFRunInfo& runInfo);
    // Renders a copy of the open photo's stack at full size (one reference
    // for the caller), on the pixel creator's worker.
    VXResult renderFullImage(const QString& renderName, VXImageRef* outImage);
    // Batch apply of a resize preset and of a whole stack preset.
    VXResult applyResizePreset(KMFBatchInfo& batch, CFDictionaryRef preset);
    VXResult applyStackPreset(KMFBatchInfo& batch);
    // Puts a rendered image into the batch document: the target layer's
    // pixels, or a new "Resize" layer at the bottom when there is none.
    static VXResult writeBatchImage(KMFDoc* doc, VXImageRef image, GXModel* model);
    void releaseDocument();
    // Borrows the host's preset browser and shows the module's presets in
    // it (plain rows, no thumbnails); gives it back as it was found.
    void borrowPresetBrowser(KMFHost* host);
    void handBackPresetBrowser();

    QString mDocName;
    VXQtPath mDocPath;
    VXExploreKey mPhotoKey;
    bool mDeactivated = true;
    bool mRunningInSuite = false;
    bool mUseDocComposite = false;
    GXStackDocCtrlrOwner mStackDocCtrlr;
    QPointer<QWidget> mDocumentWidget;
    std::unique_ptr<KMFUndoStack> mUndoStack;
    SXDoc* mCurrentDoc = nullptr;      // one reference
    std::unique_ptr<PCDocMgr> mDocMgr; // bound at activation, let go at shutdown
    int32_t mRunMode = 0;
    GXController* mController = nullptr; // owned
    QString mProductName;
    bool mProfessionalMode = false;
    bool mApply = false;
    bool mFilterInstalled = false;
    int mTileQuestions = 0;
    // The orientation the photo's pixels were stored for when the module
    // turned them upright (1: they were upright).
    int32_t mTurnedFromOrientation = 1;
    std::unique_ptr<IGXMenuController> mMenus;  // the module's own menus
    IVXPresetBrowser* mPresetBrowser = nullptr; // borrowed from the host
    // What the browser showed before the module took it.
    QStringList mSavedPluginFilter;
    bool mSavedThumbSupport = false;
};
