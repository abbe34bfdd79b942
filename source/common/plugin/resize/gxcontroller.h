#pragma once
// The resize module's controller: the one place through which the resize
// panes change the resize model. Every pane change arrives as a numbered
// message (an id, an integer wide enough for a pointer, a real value);
// undoable changes are bracketed by begin and end messages that become one
// bundle-change command on the module's undo stack; resets are reset
// commands of kinds 1 to 9. The controller also keeps the panes' expansion
// in the module settings, follows the stack's change messages and takes the
// document-size bundle's queued redraw requests.
//
// The view is reached through IGXControllerView (gxcontrollerview.h); the
// crop tool through IGXControllerCropTool below. Both are borrowed: whoever
// sets them clears them before they go.
//
// Threads: GUI thread only, except isBusy, which any thread may ask, and
// the three queued methods, which other threads cause but which always run
// from the GUI thread's event queue.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "GXStackCtrlr.h"
#include "GXUndoCmdCropAndPreset.h"
#include "GXUndoCmdState.h"
#include "MXScene.h"
#include "gxcontrollerplugin.h"
#include "gxcontrollerpresetmenu.h"
#include "gxcontrollerview.h"
#include "gxpanecontroller.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vxmodulectrlr.h"

class GXModel;
class GXPaneDocumentSize;
class GXStackCtrlr;
class KMFDoc;
class KMFHost;
class KMFPluginInfo;
class KMFRunInfo;
class KMFSettings;
class KMFUndoStack;
class IGXControllerPlugin;
class IGXMenuController;
class PCPersona;
class QKeyEvent;
class QShortcut;
class SXCropToolCtrlr2;
struct VXDoc;
class MXCustomDataSource;
class VXCoreStackCmdBundleChange;
class VXCoreStackBundle;
class VXCoreStackChangeMsg;
class VXCoreStackNode;

// The crop tool as the controller drives it (units follow the panes); the
// reads the document-size pane makes come from GXPaneCropTool.
class IGXControllerCropTool : public GXPaneCropTool {
public:
    // 100 pixels, 200 inches, 300 cm, 350 mm, 400 percent, -1 none.
    virtual void setDimensionUnits(int32_t code) = 0;
    // 1 per inch, 2 per centimetre.
    virtual void setResolutionUnits(int32_t densityUnit) = 0;
    // Redraws itself when it has changes to show.
    virtual void refreshIfChanged() = 0;

    // The controller owns the link it makes over the real crop tool.
    virtual ~IGXControllerCropTool() = default;
};

// The size-unit codes of the message path and the crop tool.
enum : int32_t {
    kGXUnitCodeNone = -1,
    kGXUnitCodePixels = 100,
    kGXUnitCodeInches = 200,
    kGXUnitCodeCentimeters = 300,
    kGXUnitCodeMillimeters = 350,
    kGXUnitCodePercent = 400,
};

// Tool ids of the module's palette the controller knows.
enum : int32_t {
    kGXToolPanAndZoom = 9,
    kGXToolCrop = 18,
};

// The seven resize panes whose expansion the module keeps.
enum class GXPaneKind : int32_t {
    PixelDimensions,
    DocumentSize,
    Algorithm,
    Sharpening,
    FilmGrain,
    Tiling,
    GalleryWrap,
};
inline constexpr int kGXPaneKindCount = 7;

class GXController : public QObject,
                     public IVXModuleCtrlr,
                     public GXPaneController,
                     public IVXPresetBrowserListener {
    Q_OBJECT
public:
    explicit GXController(KMFUndoStack* undoStack, QObject* parent = nullptr);
    ~GXController() override;

    // ---- wiring (the plug-in's activation; tests) ----
    // Binds the host, the module document and the run description; 0.
    VXResult initialize(KMFHost* host, KMFDoc* doc, const KMFRunInfo* runInfo, int32_t moduleState);
    // The resize stack of the target layer (retained; null lets go) and its
    // document. The controller becomes the stack's listener.
    void setStackCtrlr(KMFDoc* doc, GXStackCtrlr* stackCtrlr);
    GXStackCtrlr* stackCtrlrForUpdate() const { return mStackCtrlr.get(); }
    // Borrowed; see above. setView hands the view this controller.
    void setView(IGXControllerView* view);
    IGXControllerView* controllerView() const { return mView; }
    void setCropTool(IGXControllerCropTool* cropTool) { mCropTool = cropTool; }
    void setToolController(IVXModuleToolCtrlr* tools) { mToolController = tools; }
    void setEmitter(QObject* emitter) { mEmitter = emitter; }
    // The module settings store (borrowed) the pane expansion is kept in.
    void setSettings(KMFSettings* settings) { mSettings = settings; }

    // ---- the message path ----
    int32_t SendMessage(int32_t message, int64_t integerValue, double realValue) override;
    bool messagesEnabled() const { return mMessagesEnabled; }

    // ---- GXPaneController ----
    GXModel* resizeModel() override;
    bool chooseTilingFolder(const QString& currentFolder) override;
    GXPanePixelDimensions* pixelDimensionsPane() override;
    GXPaneCropTool* cropTool() override { return mCropTool; }
    bool isCropToolActive() override { return !isCropToolNotCurrent(); }

    // ---- IVXModuleCtrlr ----
    QObject* emitter() override { return mEmitter; }
    IVXModuleToolCtrlr* toolController() override { return mToolController; }
    QObject* view() override;
    KMFAssetMgr* assetMgr() override;
    void docChanged(bool markAllDirty) override;
    bool canPasteMask(VXCoreStackBundle*) override { return false; }
    void setTargetBundle(VXCoreStackBundle* bundle) override;
    void invertMask() override {}
    void createLuminosityMask() override {}
    void resetAllMasks() override {}
    void toggleShowMask() override {}
    void copyMask() override {}
    void pasteMask() override {}
    QMenu* menuControllerAction(const QPoint&) override { return nullptr; }
    void moveBundle(const QString&, int, int) override {}
    KMFHost* host() override { return mHost; }
    // The palette's tools zoom and pan the host's view of the document.
    VXCoreViewController* coreViewController() override;
    KMFSettings* settings() override { return mSettings; }
    VXCoreStackCtrlr* stackCtrlr() override;
    VXCoreStackDocCtrlr* docCtrlr() override { return mDocCtrlr; }
    KMFUndoStack* undoStack() override { return mUndoStack; }
    int32_t state() const override { return mModuleState; }
    float currentMagnification() override;
    void setStateValue(bool) override {}
    void setMode(int32_t) override {}
    void setDocumentEnabled(bool enabled) override;
    bool isDocumentEnabled() const override { return mDocumentEnabled; }
    VXResult waitBackgroundJobs() override { return kVXNoErr; }
    QWidget* mainWidget() override { return mMainWidget; }
    KMFDoc* docItem() const override { return mDoc; }
    int32_t moduleState() const { return mModuleState; }
    QString currentPersonaId() const override { return mCurrentPersonaId; }
    void toolControllerCall() override;

    // ---- plain state the plug-in keeps here ----
    // The busy flag: any thread may ask; setting it never blocks.
    void setBusy(bool busy) { mBusy.store(busy, std::memory_order_release); }
    bool isBusy() const { return mBusy.load(std::memory_order_acquire); }
    QRectF cropRect() const { return mCropRect; }
    void setCropRect(const QRectF& rect) { mCropRect = rect; }
    bool toolMode() const { return mToolMode; }
    void setToolMode(bool on) { mToolMode = on; }
    bool editSingleImage() const { return mEditSingleImage; }
    void setEditSingleImage(bool on) { mEditSingleImage = on; }
    int32_t runMode() const { return mRunMode; }
    int32_t loupeZoom() const { return mLoupeZoom; }
    int32_t conduitHost() const { return mConduitHost; }
    // A run the catalog application started through its stub: a conduit run
    // whose host is the catalog application in the module framework's
    // numbering (image editors are 2 to 5 there).
    bool isCatalogApplicationRun() const { return mRunMode == 2 && mConduitHost == kKMFConduitHostLightroom; }
    bool isBatch() const { return mBatch; }
    bool applyToTargetLayer() const { return mApplyToTargetLayer; }
    bool applyCancelMenusVisible() const { return mApplyCancelMenusVisible; }
    const QString& menuApplyText() const { return mMenuApplyText; }
    const QString& menuCancelText() const { return mMenuCancelText; }
    bool isActive() const { return mActive; }
    // Hands a feature to the host's analytics once per controller.
    void trackFeatureOnce(const QString& feature);
    void trackFeature(const QString& feature);
    bool isStackInCropMode() const;
    bool isCropToolNotCurrent() const;
    VXResult deactivationCheck() { return kVXNoErr; }
    // The tile output folder the last message 93 set (module-wide: the
    // plug-in's batch apply reads it).
    static QString moduleTileOutputFolder();
    static void setModuleTileOutputFolder(const QString& folder);

    // ---- units and lengths ----
    static int32_t unitIndexForCode(int32_t code);
    static int32_t unitCodeForIndex(int32_t index);
    // Pixels per inch in the pane's resolution unit (1: per centimetre).
    static float resolutionInUnit(double resolutionPerInch, int32_t resolutionUnit);
    // A length in a size unit from pixels and back; percent is of the
    // model's target width (widthFlag) or height in pixels.
    float lengthFromPixels(float pixels, int32_t unitIndex, float resolution, bool widthFlag) const;
    float lengthToPixels(float length, int32_t unitIndex, float resolution, bool widthFlag) const;

    // ---- model helpers the module's classes call ----
    // A message box with the resize model's text for `code`, through the
    // dialog seam.
    void showModelError(int32_t code);
    void keepZoomMode();
    VXResult revalidateGalleryWrapThickness();
    void checkGalleryWrapAfterResize();
    void setGalleryWrapOn(bool on);

    // ---- resets ----
    void resetSettings();
    void resetAllAndFit();
    void resetAllAndCrop();
    void resetCropSettings();
    // Pushes a reset command of `kind` (1 ... 9) and refreshes.
    VXResult pushReset(int32_t kind);

    // ---- pane expansion ----
    // Connects the panes' expansion signals and applies the stored flags.
    void wirePanes();
    bool isPaneExpanded(GXPaneKind kind) const { return mExpanded[int(kind)]; }
    void setPaneExpanded(GXPaneKind kind, bool expanded);
    static QString expansionKey(GXPaneKind kind);

    // ---- stack notifications ----
    void stackModelDidChange(const VXCoreStackChangeMsg& msg);
    void stackDidChange(bool flag);
    void didChangeTargetBundle(VXCoreStackNode* node);
    void docModelDidChange(const VXCoreStackChangeMsg& msg);

    // ---- the plug-in ----
    // The owning plug-in (borrowed; null lets go). See gxcontrollerplugin.h.
    void setPlugin(IGXControllerPlugin* plugin) { mPlugin = plugin; }
    IGXControllerPlugin* plugin() const { return mPlugin; }

    // ---- activation and leaving ----
    // Binds the document's stack, wires the palette and the crop tool, the
    // view, the menus, the shortcuts, the export button, the preset browser's
    // menu context and the persona, and resets the crop and the undo stack.
    // `docCtrlr` is the stack document controller of the open photo; its
    // target layer must carry a resize stack. A failing step ends activation
    // with its code (logged where it failed unless 1007); what ran stays.
    // `keepPersona`: the persona is not entered again when it is current.
    // initialize comes first on every activation.
    VXResult activate(KMFHost* host, const KMFRunInfo* runInfo, KMFDoc* doc, VXCoreStackDocCtrlr* docCtrlr,
                      int32_t reserved = 0, bool keepPersona = false);
    // Undoes activate. `switching`: another module follows at once (the
    // persona's leave steps and the host's "Filters" tab are left alone).
    VXResult deactivate(bool switching);
    // The parts the controller makes for itself when nobody handed one over
    // (the view, the palette and the signal hub); activation calls it.
    VXResult createModuleParts();
    // The crop tool of the palette (null without one).
    SXCropToolCtrlr2* cropToolCtrlr() const;
    // Personas: by id; the current one is entered again when `force`.
    VXResult switchPersona(const QString& requestedId, bool force = true);
    VXResult createPersonas();
    // One personality per persona of the module into the module's
    // description, so the host lays out the resize view and its button.
    VXResult addPersonalities(KMFPluginInfo& info);
    void addPersona(PCPersona* persona);
    PCPersona* personaWithID(const QString& personaId) const;
    PCPersona* currentPersona() const { return personaWithID(mCurrentPersonaId); }
    VXResult finalConfiguration();
    VXResult createMenuController();
    void setMenuController(IGXMenuController* menus) { mMenuController = menus; }
    IGXMenuController* menuController() const { return mMenuController; }
    // One QShortcut per module key on the host's main window (ids 0-39,
    // only the delete keys act); removeShortcuts deletes them.
    VXResult installShortcuts();
    VXResult removeShortcuts();
    // Guarded: the host's window may take its shortcuts with it first.
    const std::map<int32_t, QPointer<QShortcut>>& shortcuts() const { return mShortcuts; }
    // The plug-in's key filter: a press of 1-5, P, U or X without modifiers.
    static bool isModuleKey(const QKeyEvent* event);
    QWidget* exportButton() const;
    VXResult fitPaneContainer(KMFHost* host);
    VXResult rebuildPanes();
    VXResult syncSettings();
    bool soloModeSetting() const;
    void applySoloMode(bool on);

    // ---- crop, presets with a crop, OK ----
    // Renders the crop tool's crop into the stack's base image (one crop
    // render through the pixel creator). On failure or cancel the model's
    // crop state and the base image are put back as they were.
    VXResult applyCrop();
    // A settings archive (a resize preset's data): without a crop it is
    // applied at once (one undo step when `push`, none otherwise); with a
    // crop it waits in the crop tool and becomes one undo step when the
    // crop tool is left with the crop accepted.
    VXResult applyPresetData(CFDataRef archive, bool push);
    // The preset browser's entry: the preset's data through the preset
    // service, pushed (mode is the browser's and ignored).
    VXResult applyPresetById(const QString& presetId, int32_t mode = 0) override;
    void forwardPresetBrowserEvent(int32_t event) override;
    // Before the module is left: with the crop tool current asks "Apply
    // Crop" (2048) or "Edit" (4194304); 0 at once otherwise.
    int32_t confirmLeaveCropTool();
    // The crop tool left for pan-and-zoom as a click on that tool's button
    // leaves it (the answer "Apply Crop"): a changed crop is applied as one
    // undo step.
    void leaveCropToolApplyingCrop();
    // The gallery-wrap flatten warning alone: 1 to go on, 0 to stay.
    int32_t confirmGalleryWrapFlatten();
    // Runs the preset import (raw and resize presets) at once, without undo.
    VXResult importPresets();
    // The crop render (tests stand in for the pixel creator, e.g. to make it
    // fail); empty: the pixel creator.
    using CropRenderer = std::function<VXResult(GXStackCtrlr* stack, VXImageRef* outImage)>;
    void setCropRenderer(CropRenderer renderer) { mCropRenderer = std::move(renderer); }
    // The pending crop-and-preset command (tests).
    bool hasPendingCropCommand() const { return mPendingCropCommand != nullptr; }
    bool cropIsReset() const { return mCropIsReset; }
    int32_t currentToolId() const { return mCurrentToolId; }

    // ---- export, saved settings and presets ----
    // The full-size result of the photo's stack as pixels of its document
    // (its profile and depth, origin at 0, 0), rendered from a copy of the
    // stack so nothing of the preview (magnification, cached levels, the
    // crop tool's state) reaches it. wholeImage: tiling off for the render
    // (and back on every path), else tiling writes its tiles as it
    // renders. `into`: the document the pixels are for (null: the
    // controller's). Done, export and quick export all take this road.
    VXResult renderFullSizePixels(bool wholeImage, KMFDoc* into, VXImageRef* outImage);
    // The result as a new document for export: those pixels with the
    // photo's profile, its metadata (EXIF, GPS, XMP) with the new size and
    // density, and its name.
    VXResult renderCurrentForExport(VXDoc** outDoc);
    // Settings > Save Settings as Preset...: the save-preset dialog asks a
    // name and a category (one can be made there; the last one saved into
    // is preselected); the module's settings are saved as one undo step on
    // the module's undo stack, replacing a same-named preset of that
    // category when the user agreed in the dialog.
    VXResult savePreset() override;
    // The preset takes the module's current settings after the update
    // dialog. An empty id: the preset browser's selection (none selected:
    // 1016); without a browser the preset the user picks (see choosePreset).
    VXResult updatePreset(const QString& presetId);
    // The plug-in ids whose categories the module's presets go in: the
    // preset browser's filter, else the module's own id.
    QStringList presetPluginIDs() const;
    VXResult renamePreset(const QString& presetId);
    VXResult deletePreset(const QString& presetId);
    // The module's presets in the settings service (id, name), by name.
    QList<QPair<QString, QString>> modulePresets() const;
    // Whether a preset command has a preset to act on.
    bool canChoosePreset() const;
    // With a preset browser its selected preset (empty: none); without one
    // a preset the user picks among the module's presets (dialog seam kind
    // "preset-choose"), empty when there is none or the user cancelled.
    QString choosePreset(const QString& title);
    // The module's current settings as XML property-list data (one
    // reference for the caller).
    VXResult settingsData(CFDataRef* outData);
    // Delete: the current photo (currentOnly, the Delete keys) or the
    // filmstrip's selection, through the host filmstrip's file operations.
    void deletePhotos(bool currentOnly);
    // Fills the states of the listed menu ids (1, 5, 10, 23, 24, 25, 30).
    void menuItemStates(std::map<int32_t, bool>* states);

public slots:
    // Pane slots: (message, integer, real) -> result, the message ignored.
    // They run the steps of their message without looking at the gate.
    qintptr onWidthTextChanged(int32_t message, qintptr integer, double real);
    qintptr onHeightTextChanged(int32_t message, qintptr integer, double real);
    qintptr onWidthTextChanging(int32_t, qintptr, double) { return 0; }
    qintptr onHeightTextChanging(int32_t, qintptr, double) { return 0; }
    qintptr onResControlChanging(int32_t, qintptr, double) { return 0; }
    qintptr onScalingPopupChanged(int32_t, qintptr, double) { return 0; }
    qintptr onTilingChooseFolder(int32_t, qintptr, double) { return 0; }
    qintptr onResControlChanged(int32_t message, qintptr integer, double real);
    qintptr onDocUnitsPopupChanged(int32_t message, qintptr integer, double real);
    qintptr onDocResUnitsPopupChanged(int32_t message, qintptr integer, double real);
    qintptr onDocResPresetsPopupChanged(int32_t message, qintptr integer, double real);
    qintptr onDocumentSizePopupChanged(int32_t message, qintptr integer, double real);
    qintptr onConstrainProportionsChanged(int32_t message, qintptr integer, double real);
    qintptr onOKButton(int32_t message, qintptr integer, double real);
    qintptr onBiasYSliderChanged(int32_t message, qintptr integer, double real);
    qintptr onThresholdSliderChanged(int32_t message, qintptr integer, double real);
    qintptr onSmoothnessSliderChanged(int32_t message, qintptr integer, double real);
    qintptr onAlgorithmPopupChanged(int32_t message, qintptr integer, double real);
    qintptr onImageTypePopupChanged(int32_t message, qintptr integer, double real);
    qintptr onPreviewUsingMXChanged(int32_t message, qintptr integer, double real);
    qintptr onPixelWidthTextChanged(int32_t message, qintptr integer, double real);
    qintptr onPixelWidthTextChanging(int32_t message, qintptr integer, double real);
    qintptr onPixelHeightTextChanged(int32_t message, qintptr integer, double real);
    qintptr onPixelHeightTextChanging(int32_t message, qintptr integer, double real);
    qintptr onPixelUnitsPopupChanged(int32_t message, qintptr integer, double real);
    qintptr onTileCheckboxChanged(int32_t message, qintptr integer, double real);
    qintptr onTileWidthTextChanged(int32_t message, qintptr integer, double real);
    qintptr onTileHeightTextChanged(int32_t message, qintptr integer, double real);
    qintptr onTileOverlapTextChanged(int32_t message, qintptr integer, double real);
    qintptr onTileUnitsPopupChanged(int32_t message, qintptr integer, double real);
    qintptr onTileOverlapUnitsPopupChanged(int32_t message, qintptr integer, double real);
    qintptr onTilingFileTypeSelected(int32_t message, qintptr integer, double real);
    qintptr onTilingFolderPathSet(int32_t message, qintptr integer, double real);
    qintptr onGalleryWrapCheckBoxChanged(int32_t message, qintptr integer, double real);
    qintptr onGalleryWrapThicknessTextChanged(int32_t message, qintptr integer, double real);
    qintptr onGalleryWrapThicknessUnitPopupChanged(int32_t message, qintptr integer, double real);
    qintptr onGalleryWrapMethodPopupChanged(int32_t message, qintptr integer, double real);
    qintptr onGalleryWrapOverlayColorButtonPressed(int32_t message, qintptr integer, double real);
    qintptr onGalleryWrapOverlayOpacitySliderChanged(int32_t message, qintptr integer, double real);
    qintptr onGalleryWrapApplyToNewLayerChanged(int32_t message, qintptr integer, double real);
    qintptr onTextureImageTypePopupChanged(int32_t message, qintptr integer, double real);
    qintptr onResetButton(int32_t message, qintptr integer, double real);
    qintptr onAlgorithmVarsResetButtonPressed(int32_t message, qintptr integer, double real);
    qintptr onSharpeningResetButtonPressed(int32_t message, qintptr integer, double real);
    qintptr onFilmGrainResetButtonPressed(int32_t message, qintptr integer, double real);
    qintptr onTilingResetButtonPressed(int32_t message, qintptr integer, double real);
    qintptr onGalleryWrapResetButtonPressed(int32_t message, qintptr integer, double real);
    qintptr onDSUndoCmdStart(int32_t message, qintptr integer, double real);
    qintptr onDSUndoCmdStop(int32_t message, qintptr integer, double real);
    qintptr onTUndoCmdStart(int32_t message, qintptr integer, double real);
    qintptr onTUndoCmdStop(int32_t message, qintptr integer, double real);
    qintptr onGWUndoCmdStart(int32_t message, qintptr integer, double real);
    qintptr onGWUndoCmdStop(int32_t message, qintptr integer, double real);

    // ---- crop (the crop tool's and the palette's signals) ----
    void onAboutToApplyCrop();
    qintptr onApplyCrop();
    // Back to no crop: the stack's uncropped photo, the crop bundle and the
    // crop tool reset, the "Freeform" preset.
    VXResult onResetCrop();
    void onToolAboutToChangeSlot(int toolId);
    void onToolChangedSlot(int toolId);

    // ---- view buttons (message signature) ----
    qintptr onPanButton(int32_t message, qintptr integer, double real);
    qintptr onPanButtonDoubleClick(int32_t message, qintptr integer, double real);
    qintptr onZoomButton(int32_t message, qintptr integer, double real);
    qintptr onZoomButtonDoubleClick(int32_t message, qintptr integer, double real);
    qintptr onFitButton(int32_t message, qintptr integer, double real);
    qintptr onActualSizeButton(int32_t message, qintptr integer, double real);
    qintptr onTwoToOneButton(int32_t message, qintptr integer, double real);
    qintptr onFourToOneButton(int32_t message, qintptr integer, double real);
    qintptr onZoomInButton(int32_t message, qintptr integer, double real);
    qintptr onZoomOutButton(int32_t message, qintptr integer, double real);
    qintptr onZoomPopupChanged(int32_t message, qintptr integer, double real);
    qintptr onNavigatorButton(int32_t message, qintptr integer, double real);
    qintptr onLoupeButton(int32_t message, qintptr integer, double real);
    qintptr onLoupeZoomSliderChanged(int32_t message, qintptr integer, double real);
    qintptr onCropButton(int32_t message, qintptr integer, double real);
    qintptr onNavDraw(int32_t, qintptr, double) { return 0; }
    qintptr onPreviewKeyDown(int32_t, qintptr, double) { return 0; }
    qintptr onPreviewKeyUp(int32_t, qintptr, double) { return 0; }
    qintptr onAboutMsg(int32_t, qintptr, double) { return 0; }
    qintptr onCancelButton(int32_t, qintptr, double) { return 1; }

    // ---- host, menu and mask slots ----
    void onBrowserModeOne();
    void onBrowserModeTwo();
    void onBrowserModeThree();
    void onShowQVBMenuSlot();
    void qvbLaunchedSlot();
    void qvbFinishedSlot();
    void onShowClippingView();
    void onShowFocusPeakingView();
    void onShowHideLeftPanel();
    void onShowHideRightPanel();
    void onShowAndHideLeftAndRightPanels();
    void toggleMinimizeScreen();
    void toggleZoomScreen();
    void toggleFullScreen();
    void onUndoMenuSlot();
    void onRedoMenuSlot();
    void onDeletePhotos();
    // Window > Navigator: the host's navigator pane opens or closes.
    void toggleNavigatorPaneExpansionSlot();
    void onQuit();
    void onPrint();
    void onPreferences();
    void onManageExtras();
    void manageExtrasSlot() { onManageExtras(); }
    void onBrowseOnlineHelp();
    void onLernix();
    void onVideoTutorials();
    void onProvideFeedback();
    void onShowLog();
    void onCheckForUpdates();
    void blockEventsSlot(bool on) { setBusy(on); }

    // ---- export ----
    void onExport();
    void onExportWithPreset(const QString& presetId);
    void onExportWithPreviousSlot();
    VXResult onQuickExport();

    // Pane expansion (the menus' pane entries toggle).
    void setPixelDimensionsExpanded(bool expanded) { setPaneExpanded(GXPaneKind::PixelDimensions, expanded); }
    void setDocumentSizeExpanded(bool expanded) { setPaneExpanded(GXPaneKind::DocumentSize, expanded); }
    void setAlgorithmExpanded(bool expanded) { setPaneExpanded(GXPaneKind::Algorithm, expanded); }
    void setSharpeningExpanded(bool expanded) { setPaneExpanded(GXPaneKind::Sharpening, expanded); }
    void setFilmGrainExpanded(bool expanded) { setPaneExpanded(GXPaneKind::FilmGrain, expanded); }
    void setTilingExpanded(bool expanded) { setPaneExpanded(GXPaneKind::Tiling, expanded); }
    void setGalleryWrapExpanded(bool expanded) { setPaneExpanded(GXPaneKind::GalleryWrap, expanded); }
    void onTogglePixelDimensionsExpanded() { toggleExpanded(GXPaneKind::PixelDimensions); }
    void onToggleDocumentSizeExpanded() { toggleExpanded(GXPaneKind::DocumentSize); }
    void onToggleAlgorithmExpanded() { toggleExpanded(GXPaneKind::Algorithm); }
    void onToggleSharpeningExpanded() { toggleExpanded(GXPaneKind::Sharpening); }
    void onToggleFilmGrainExpanded() { toggleExpanded(GXPaneKind::FilmGrain); }
    void onToggleTilingExpanded() { toggleExpanded(GXPaneKind::Tiling); }
    void onToggleGalleryWrapExpanded() { toggleExpanded(GXPaneKind::GalleryWrap); }

    qintptr filterChangeMsg(const VXCoreStackChangeMsg& msg);

    // The document-size bundle's requests, invoked by name with a queued
    // connection (a controller already gone gets none).
    Q_INVOKABLE void invalidateDSBundleQueued();
    Q_INVOKABLE void dsImageNeedsUpdateQueued();
    Q_INVOKABLE void requestNewDrawQueued();

private:
    // The steps shared by the width and height messages.
    qintptr sizeChanged(bool width, qintptr unitCode, double value);
    qintptr pixelSizeChanged(bool width, double value);
    qintptr pixelSizeChanging(bool width, double value);
    qintptr tileSizeChanged(bool width, double value);
    void tilingChecks(VXResult code, bool showTileRefusal);
    void algorithmSettingsChanged();
    qintptr setEngineValue(int32_t MXCustomDataSource::*field, qintptr integer, int32_t low, int32_t high);
    // Gallery-wrap preview on and a crop view tool switched to pan; the
    // tile tracker forgets its tiles first when `clearTiles`.
    void galleryWrapPreviewOn(bool clearTiles);
    void setZoomCode(uint32_t code);
    // Undo brackets: which bundle (35, 37, 39) and the end (36, 38, 40).
    qintptr beginChange(int32_t beginMessage);
    qintptr endChange(int32_t endMessage);
    VXCoreStackBundle* bracketBundle(int32_t message) const;
    void refresh();
    void toggleExpanded(GXPaneKind kind) { setPaneExpanded(kind, !mExpanded[int(kind)]); }
    VXResult notYetBuilt(const char* operation);
    MXCustomDataSource* dataSource() const;
    QWidget* dialogParent() const;
    void onStackMessage(const VXCoreStackChangeMsg& msg);
    // The document-size bundle takes the model's scene when it changed.
    void followModel();

    KMFUndoStack* mUndoStack = nullptr;
    QString mCurrentPersonaId;
    IVXModuleToolCtrlr* mToolController = nullptr;
    IGXControllerView* mView = nullptr;
    QObject* mEmitter = nullptr;
    IGXControllerCropTool* mCropTool = nullptr;
    KMFHost* mHost = nullptr;
    KMFDoc* mDoc = nullptr;
    KMFSettings* mSettings = nullptr;
    bool mToolMode = false;
    int32_t mRunMode = 0;
    bool mBatch = false;
    bool mApplyToTargetLayer = false;
    std::atomic<bool> mBusy{false};
    QRectF mCropRect;
    bool mCropIsReset = true;
    int32_t mModuleState = 1;
    std::set<QString> mTrackedFeatures;
    int32_t mConduitHost = 0;
    bool mApplyCancelMenusVisible = false;
    QString mMenuApplyText;
    QString mMenuCancelText;
    bool mActive = false;
    QWidget* mMainWidget = nullptr;
    bool mDocumentEnabled = true;
    VXCoreStackDocCtrlr* mDocCtrlr = nullptr;
    GXStackCtrlrOwner mStackCtrlr;
    int32_t mStackListener = 0;
    bool mMessagesEnabled = true;
    bool mExpanded[kGXPaneKindCount] = {};
    // The bundle change a begin message opened, with the message that
    // opened it.
    std::unique_ptr<VXCoreStackCmdBundleChange> mPendingChange;
    int32_t mPendingBegin = 0;
    bool mEditSingleImage = false;
    int32_t mLoupeZoom = 100;
    // The scene the document-size bundle was last told about.
    MXScene mShownScene;
    bool mSettingExpansion = false;
    // ---- crop ----
    // A new pending crop-and-preset command for the stack (and the preset
    // stack waiting in the crop tool, when there is one).
    void replacePendingCropCommand();
    void dropPendingCropCommand();
    // The hooks the crop-and-preset command reaches the module through.
    GXUndoCmdHooks cropCommandHooks();
    // The crop tool's state as the model keeps it.
    bool readCropTool(GXCropState* state) const;
    void giveCropToolState(const GXCropState& state);
    VXResult renderCrop(GXStackCtrlr* stack, VXImageRef* outImage);
    GXPaneDocumentSize* documentSizePane() const;
    IGXControllerCropTool* makeCropToolLink(SXCropToolCtrlr2* tool);
    void syncPreviewRegion();
    void connectCropTool(bool on);
    void setRightPanelEnabled(bool on);
    // OK's two warnings (1 go on, 0 stop).
    int32_t tilingWarning();
    int32_t flattenWarning();
    // The stack's resize group as a preset archive (one reference).
    VXResult settingsArchive(CFDataRef* outData);
    void refreshView();

    IGXControllerPlugin* mPlugin = nullptr;
    IGXMenuController* mMenuController = nullptr;
    // Parts made by createModuleParts (none when a test handed its own).
    CBaseCore* mOwnedView = nullptr;
    CBaseCore* mOwnedTools = nullptr;
    CBaseCore* mOwnedEmitter = nullptr;
    // The crop tool as the panes read it.
    std::unique_ptr<IGXControllerCropTool> mCropToolLink;
    std::map<QString, PCPersona*> mPersonas; // one reference each
    std::map<int32_t, QPointer<QShortcut>> mShortcuts;
    QPointer<QWidget> mExportButton;
    GXPresetBrowserContextMenuContext* mPresetMenuContext = nullptr; // one reference
    bool mSavedFastPanning = true;
    bool mApplyCropOnToolChange = false;
    int32_t mCurrentToolId = 0;
    std::unique_ptr<GXUndoCmdCropAndPreset> mPendingCropCommand;
    bool mKeepPendingCropCommand = false;
    GXStackCtrlrOwner mPresetStackCtrlr;
    // The cropped photo and the scene when the crop tool was entered over
    // an applied crop, put back when the tool is left without a change.
    VXImageOwner mCroppedBaseAtEntry;
    MXScene mSceneAtEntry;
    VXRectF mCropRectAtEntry{};
    float mCropAngleAtEntry = 0;
    CropRenderer mCropRenderer;
    // Operations not built yet that already logged their 1025.
    std::set<std::string> mLoggedNotBuilt;
};
