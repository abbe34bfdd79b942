#pragma once
// The edit module's plug-in object: its description (one personality per
// persona the host configuration asks for: Develop, Local, Visara, Effects,
// Sky...), its developer switches, its document manager and controller. A
// photo handed over by browse opens at once with its preview and then, once
// its full load ends in the background, as an edit stack document; leaving
// the module (or moving to another photo) stores the photo's edit settings
// in the catalog when they changed. A failed save is told to the user and a
// backup of the settings is kept.
//
// GUI thread only.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <vector>

#include "ivxplugin.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"
#include "pcdocmgr.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/document/VXDoc.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class KMFDoc;
class KMFUndoStack;
class PCController;
class SXDoc;
class SXHostConfig;
class VXPhotoLocation;

class QTimer;

class PCPlugin : public IVXPlugin {
    Q_OBJECT

public:
    explicit PCPlugin(QObject* parent = nullptr);
    ~PCPlugin() override;

    // One persona of the edit module as its module button shows it.
    struct PersonaDescription {
        QString personaId;   // a plug-in id constant of the module framework
        QString displayName; // the product name the persona stands for
        QString buttonName;  // the module button's text
        float sortOrder = 0; // buttons are made in ascending order
        QKeySequence shortcut;
        QString presetExtension; // its preset files' extension (without the dot)
    };

    // The personas of the edit module under a host configuration, in the
    // order the module creates them.
    static QList<PersonaDescription> personas(const SXHostConfig& config);

    // Made once and kept for the life of the process, as the plug-in manager
    // expects of built-in modules.
    static KMFPluginInterface* builtInModule();
    // The plug-in made by builtInModule, or null before.
    static PCPlugin* existingInstance();

    // ---- KMFPluginInterface ----
    int pluginInfo(KMFPluginInfo& info) override;
    int startup(KMFHost* host, KMFSettings* settings) override;
    int shutdown() override;
    int activate(KMFRunInfo& runInfo) override;
    bool shouldDeactivate(KMFRunInfo& runInfo, KMFExitMode mode) override;
    int deactivate(KMFRunInfo& runInfo, KMFExitMode mode) override;
    // Another photo picked in the filmstrip while the module is current: the
    // photo on screen keeps its edit as its settings, then the picked one
    // opens (a photo outside the catalog, a host's single image and the
    // photo already shown change nothing).
    int openDoc2(VXPhotoLocation* location, KMFRunInfo& runInfo) override;
    // Closing for such a switch: a new canvas still without layers is kept
    // or deleted first (PCController::checkEmptyDocumentOnClose).
    int closeDoc2(KMFRunInfo& runInfo, KMFExitMode mode) override;
    int photoExploreKey(VXExploreKey& key) override;
    int canSwitchPersonality(bool& allowed) override;
    int switchPersonality(KMFRunInfo& runInfo) override;
    int filesToOpenOnSwitch(QList<VXExploreKey>& keys, KMFDocContextMap*& contextMap) override;
    int save() override;
    // A batch step of the edit module: the document rendered with the
    // step's preset through the edit stack (1005 without one; 1025, the
    // document untouched, for filters this build lacks).
    int apply(KMFBatchInfo& batch) override;
    // The window's Sync button and its Settings menu entries: the open
    // photo's settings to the other photos selected in the filmstrip, or
    // (the button's other face) the previous edit's settings pasted.
    void menuItemEnabledState(QMap<VXNDMenuItemId, KMFMenuItemStatus*>& items) override;
    // The filmstrip's Delete: the strip's selection to the trash, as
    // Edit > Delete does.
    void deletePhotos() override;
    void syncPhotoSettings() override;
    void pastePhotoSettingsFromPrevious() override;
    // The filmstrip's other Settings entries run what the Settings menu's
    // entry of the same number runs, on the open photo (one undo step
    // each); an entry the module does not offer is off in the strip.
    void resetAllPhotoSettings() override;
    void resetDevelopPhotoSettings() override;
    void resetEffectsPhotoSettings() override;
    void resetSkyPhotoSettings() override;
    void resetPortraitPhotoSettings() override;
    void resetRetouchingPhotoSettings() override;
    void resetLocalAdjustments() override;
    void resetCrop() override;
    void resetText() override;
    void copyPhotoSettings() override;
    void pastePhotoSettings() override;
    void syncAllPhotoSettings() override;
    // The filmstrip's and browse's turns while the module is current.
    void rotate90CW() override;
    void rotate90CCW() override;
    // Preset files handed over by their extension (opened or dropped): the
    // preset import runs on them at once (not undoable), converting the
    // effects product's older presets into edit presets of the category
    // the user picks, and reports what came in.
    void importPresets(const QList<VXQtPath>& paths) override;

    // ---- IVXPlugin ----
    QWidget* mainWidget() override;
    VXCoreViewController* viewController() override;
    void didChangeMaskPreviewMode() override;
    // The preview is rendered again through the new soft proof (or without).
    void didChangeSoftProofMode() override;
    void showClippingView(bool on) override;
    VXResult zoomPreview(bool fit) override;
    QString fileWrittenOnLeaving() const override;
    VXCoreViewController* secondViewController() override;
    int pendingLoadCount() const override { return mPendingLoads; }
    // The preset browser shows the open photo as it is now with each preset:
    // a settings change marks the previews stale and, once the settings
    // have been quiet for a while (no button held, no modal window), they
    // are made again; `now` makes them at once.
    void schedulePreviewUpdate(bool full, bool now) override;
    bool isRunningInSuite() const override { return mRunningInSuite; }
    bool isHostRun() const override { return mRunMode == 2; }
    bool isEditableOutsideHost() const override;
    QString docGuid() const override;

    // The module's open photos and its controller (owned for the plug-in's
    // life).
    PCDocMgr* docMgr() const { return mDocMgr; }
    PCController* controller() const { return mController; }

    // Opens a photo: its preview at once, its full load queued.
    VXResult loadDoc(VXPhotoLocation* location);
    // The open photo went to the trash: its edit goes with it (nothing is
    // saved for it), the next photo opens in its place, or, with none (or
    // one that does not open), the module hands back to browse.
    void openNextAfterDelete(const VXExploreKey& next);
    VXExploreKey docKey() const { return mDocKey; }
    // Stores the shown photo's settings when they changed; a failure is
    // told through the dialog seam and a settings backup kept.
    VXResult saveActiveDoc();
    // The current tool's session ends while the photo is still open
    // (PCToolController::finishCurrentTool).
    void finishCurrentTool();
    void closeShownDoc();
    // A loaded photo becomes the window's document (Done, Cancel and Reset
    // All follow it) and the module's: its previous one is stored first.
    VXResult finishDocReadyNormal(PCDocItem* item);
    // The photos of the run marked as layers, opened into the document
    // just made ready (part of it as it opens: no undo step).
    void addAsLayers();
    // The warning that a newer version left edits this one cannot read.
    void warnOfNewerEdits();
    // The window's document opened for `item` made the module's document.
    VXResult setupDoc(PCDocItem* item, SXDoc* opened);
    // Lets go of the module's document; the window closes it on leaving.
    void closeCurrentDoc();

    // ---- results for the host that handed the document over ----
    // The edit settings into the run's preset: the whole document's, or
    // its target layer's (0 without a document controller).
    VXResult storeAllSettings(KMFRunInfo& runInfo);
    VXResult storeTargetLayerSettings(KMFRunInfo& runInfo);
    // Leaving with the result applied: by the run's kind of host, the
    // settings into the run's preset and the edited pixels into `doc`
    // (the target layer rendered alone for a filter-plug-in host, the
    // composite into the target layer for the other image editors, the
    // whole picture for the file-based editor, a burn into a layer of
    // the product's name for the rest; nothing for the catalog
    // applications, which take the settings).
    VXResult returnResultsToHost(KMFDoc* doc, KMFRunInfo& runInfo);
    // The edited document rendered whole in `profile` (null: the stacks'
    // working space) at `depth` (0 keeps the render's) and, when `planes`
    // is not 0 and fewer than the render's, over opaque white without
    // transparency. One reference for the caller.
    VXResult renderComposite(VXColorProfileRef profile, int32_t depth, int32_t planes, VXImageRef* outImage);
    // The host's composite of the edited document ('pp22'); a preview fits
    // 800 x 800 where renders run on a graphics processor. 1026 without a
    // document.
    int createCompositeImage(bool preview, VXImage** image, VXColorProfile** profile, QSize& size,
                             VXProgress* progress) override;
    // The edited document as a native layered document, made on a
    // PCPluginQuickExportThread under "Preparing Photo" (1026 without a
    // document). One reference for the caller.
    VXResult exportNativeDoc(VXDoc** outDoc);
    // The host's document takes the edited layers in place of its own.
    VXResult reloadFromComposite(KMFDoc* doc);
    // The name of a layer that carries the result: the product's.
    static QString productLayerName(const QString& personalityID);

    // ---- for functional-test scripts (the test route) ----
    // "none", "preview" (loading), "ready" or "unavailable".
    Q_INVOKABLE QString documentState() const { return mState; }
    // The reason the unavailable picture shows in words ("" for none).
    Q_INVOKABLE QString unavailableReason() const { return mUnavailableReason; }
    Q_INVOKABLE QString shownKey() const { return mShownKey.value(); }
    Q_INVOKABLE int lastLoadResult() const { return mLastLoadResult; }
    Q_INVOKABLE int insertBundle(const QString& classID);
    Q_INVOKABLE int setBundleValue(const QString& classID, const QString& key, double value);
    Q_INVOKABLE int setBundleText(const QString& classID, const QString& key, const QString& text);
    Q_INVOKABLE int setBundleItemEnabled(const QString& classID, const QString& filterClass, bool on);
    Q_INVOKABLE int setBundleMaskGradient(const QString& classID, double x0, double y0, double x1, double y1,
                                          int density);
    // The target layer's photo width and height at 100 % (0 without one).
    Q_INVOKABLE int imageWidth() const;
    Q_INVOKABLE int imageHeight() const;
    // Levels as "x0,y0,x1,y1,..." (0 ... 1).
    Q_INVOKABLE int setBundleCurve(const QString& classID, int type, const QString& levels);
    Q_INVOKABLE int undo();
    Q_INVOKABLE int undoCount() const;
    // Writes what the view shows (a PNG); false when it shows nothing.
    Q_INVOKABLE bool grabView(const QString& path) const;
    // Renders the photo anew, every bundle's kept output dropped first, at
    // the scale the view was last rendered at and as the view converts it,
    // and writes it (a PNG): what the view should show. False without a photo.
    Q_INVOKABLE bool grabFreshRender(const QString& path) const;
    Q_INVOKABLE QStringList tabNames() const;
    Q_INVOKABLE QString selectedTab() const;
    Q_INVOKABLE bool selectTab(const QString& name);
    Q_INVOKABLE QStringList effectsPanes() const;
    Q_INVOKABLE QStringList layerNames() const;
    Q_INVOKABLE bool hasUnsavedChanges() const;
    // The edit settings the catalog holds for the photo at `path`, as
    // "<bytes> <modified time, ms>" ("none" without any).
    Q_INVOKABLE QString storedSettings(const QString& path) const;
    // Stores the photo's edit settings under `key` as well (what a newer
    // version of the program leaves beside them); 1016 without settings.
    Q_INVOKABLE int storeSettingsUnderKey(const QString& path, const QString& key);
    // What else a settings save keeps of the photo at `path`: the catalog's
    // orientation and size, the export cache entry's size and the last
    // photo setting, as "orientation W H export WxH last TEXT" ("none" for
    // each piece missing).
    Q_INVOKABLE QString storedFacts(const QString& path) const;
    // The export cache's rendering of the photo (as leaving the module
    // stored it) written to `outPath` as an sRGB PNG; false without one.
    Q_INVOKABLE bool saveStoredRendering(const QString& path, const QString& outPath) const;
    // Makes the catalog answer `code` to every read and write of the photo
    // at `path` (a failing save); 0 ends it.
    Q_INVOKABLE bool failCatalogFor(const QString& path, int code);
    // The document manager's open of the photo at `path` (its answer; the
    // item is let go again at once).
    Q_INVOKABLE int openInManager(const QString& path);
    // Where the settings backup of the photo at `path` is kept.
    Q_INVOKABLE QString backupSettingsPath(const QString& path) const;
    // The Effects tab's header pane: "Add Filter" clicked as a user clicks
    // it (the picker opens once this call returned); false when the button
    // is not there to click.
    Q_INVOKABLE bool clickAddFilter();
    // The header's button states: "<Add Filter shown> <reset enabled>" as
    // "shown"/"hidden" and "enabled"/"disabled".
    Q_INVOKABLE QString effectsHeaderState() const;
    // The Effects tab's Reset, as a click (false when it is disabled).
    Q_INVOKABLE bool clickEffectsReset();
    // The filter picker while it is open: whether it is, its buttons' texts
    // (in column order, "&" doubled as the buttons hold them), whether it
    // shows "No Results", the filter its description shows.
    Q_INVOKABLE bool filterPickerOpen() const;
    Q_INVOKABLE QStringList filterPickerButtons() const;
    Q_INVOKABLE bool filterPickerShowsNoResults() const;
    Q_INVOKABLE QString filterPickerInfo() const;
    // Types into the picker's search box.
    Q_INVOKABLE bool searchFilterPicker(const QString& text);
    // Presses the button of the filter named `name` (after this call).
    Q_INVOKABLE bool pickFilter(const QString& name);
    // Closes the picker "escape", "background" (a click on the main
    // window) or "close" (its close button), after this call.
    Q_INVOKABLE bool closeFilterPicker(const QString& how);
    // The layers panel: its rows top first as "name" (with " (hidden)"
    // for a hidden layer and a leading "*" for the target layer), the
    // target layer's opacity as the panel shows it (0..100), and clicks on
    // a row, a row's eye and the strip's buttons ("duplicate", "delete",
    // "colorfill", "merge": false when disabled).
    Q_INVOKABLE QStringList layerRows() const;
    // Per row, top first: "" without a layer mask, "mask", or "mask off"
    // for a disabled one (the mask thumbnail the row shows).
    Q_INVOKABLE QStringList layerMaskRows() const;
    Q_INVOKABLE int layerOpacityShown() const;
    // The layers panel's thumbnails: how many it has rendered, how many
    // layers wait for new ones (PCUpdateThumbnailMgr), and a row's
    // thumbnail written as a PNG (false without one).
    Q_INVOKABLE int layerThumbnailRenders() const;
    Q_INVOKABLE int layerThumbnailsWaiting() const;
    Q_INVOKABLE bool saveLayerThumbnail(int row, const QString& path) const;
    Q_INVOKABLE bool clickLayerRow(int row);
    Q_INVOKABLE bool doubleClickLayerRow(int row);
    // The quick view browser as shown: "<title>: name|name..." (its rows),
    // empty while it is not shown; a double click on a
    // row of it (false when it is not shown or has no such row).
    Q_INVOKABLE QString quickViewState() const;
    Q_INVOKABLE bool activateQuickViewRow(int row);
    // Catalog photos dropped on the view as a drag from browse drops them
    // (false when a path is not catalogued or there is no view).
    Q_INVOKABLE bool dropPhotosOnView(const QStringList& paths);
    // Files dragged from outside the application (a uri-list of their
    // paths) dropped on the view, as Qt delivers the drag.
    Q_INVOKABLE bool dropFilesOnView(const QStringList& paths);
    // The same drops onto a row of the layers panel (top first); false when
    // the row refuses the drag (anything but catalog photos).
    Q_INVOKABLE bool dropPhotosOnLayerRow(int row, const QStringList& paths);
    Q_INVOKABLE bool dropFilesOnLayerRow(int row, const QStringList& paths);
    // The layer context menu as it opens now: its entries, "-" for a
    // separator and a trailing " (off)" on disabled ones; running one entry
    // as the user picks it (false when absent or disabled).
    Q_INVOKABLE QStringList layerMenu() const;
    Q_INVOKABLE bool runLayerMenu(const QString& entry);
    // Its entries that are off, "text|tip" with the reason the menu shows
    // (an empty tip when it shows none).
    Q_INVOKABLE QStringList layerMenuOffEntries() const;
    // The menu a right click on the masking options of the Effects tab's
    // filter of that class opens, as it opens (its filter made the
    // target): "text|e", or "text|d|tip" for an entry that is off; and
    // choosing one of its entries that is on (false when there is none).
    Q_INVOKABLE QStringList maskingMenuEntries(const QString& classID);
    Q_INVOKABLE bool runMaskingMenu(const QString& classID, const QString& entry);
    // The strip button's tip ("add", "duplicate", "fill", "merge",
    // "delete"), with its reason while it is off.
    Q_INVOKABLE QString layerButtonTip(const QString& name) const;
    // A press and release of the right button on a row (top first), as the
    // row gets them before its context menu; false without such a row.
    Q_INVOKABLE bool rightPressLayerRow(int row);
    Q_INVOKABLE bool clickLayerEye(int row);
    Q_INVOKABLE bool clickLayerButton(const QString& name);
    // The layers panel as laid out, in the panel's coordinates: {list:
    // [top, bottom] of the rows' scroll area, buttons: [top, bottom] of the
    // strip, rowHeight, listScrollMaximum}; empty when not shown.
    Q_INVOKABLE QVariantMap layersPanelLayout() const;
    // The shown tab's panes scroll area: [value, maximum] of its vertical
    // scroll bar (empty when there is none); scrollPanes moves it as the
    // user's drag of the bar does.
    Q_INVOKABLE QVariantList panesScroll() const;
    Q_INVOKABLE bool scrollPanes(int value);
    // The panel's opacity slider dragged through `values`, released at the
    // last (one undoable step).
    Q_INVOKABLE bool dragLayerOpacity(const QList<int>& values);
    // Picks a blend mode (the document's code) from the layers panel's
    // blend-mode menu for the target layer: the menu opened, the mode
    // hovered and chosen; the target layer's mode then (-1 when the panel
    // is not there or its button is off).
    Q_INVOKABLE int pickLayerBlendMode(int mode);
    // The blend-mode menu opened and `mode` hovered; closed without a
    // choice.
    Q_INVOKABLE bool hoverLayerBlendMode(int mode);
    Q_INVOKABLE bool dismissLayerBlendMenu();
    // The mouse pressed (down) or released on the panel's "Opacity" label.
    Q_INVOKABLE bool holdLayerOpacityLabel(bool down);
    // A double click on the name of the layers panel's row, `name` typed
    // and Return: false when the name did not open for editing.
    Q_INVOKABLE bool renameLayerRow(int row, const QString& name);
    // Drags the layers panel's row `from` onto row `to` (rows top first).
    Q_INVOKABLE bool dragLayerRow(int from, int to);
    Q_INVOKABLE int redo();
    // The canvas as "W x H" followed by each layer's place, bottom first,
    // as " x,y"; a canvas change as File > Canvas Size makes it (resolution
    // in pixels per inch, unit 1 inch, 2 centimetre).
    Q_INVOKABLE QString canvasState() const;
    Q_INVOKABLE int changeCanvasSize(int width, int height, double resolution, int unit);
    // The Effects header's Save Preset button clicked (false when it is not
    // there or disabled); the name of the preset it saved ("" when none).
    Q_INVOKABLE bool clickSavePreset();
    Q_INVOKABLE QString lastSavedPreset() const;
    // Copy Settings of the open photo; the bytes the copy-and-paste buffer
    // then holds (0 when empty).
    Q_INVOKABLE int copySettings();
    Q_INVOKABLE int copyBufferSize() const;
    // Makes the first bundle of the class the target (the mask commands
    // work on it).
    Q_INVOKABLE bool targetBundle(const QString& classID);
    // The first bundle of the class: "none" without a mask, otherwise
    // "mask" with "inverted" and "luminosity" when set.
    Q_INVOKABLE QString maskState(const QString& classID) const;
    // The preview as the view draws it (with the mask displays): the
    // edited photo, or with `original` the unedited one beside it.
    Q_INVOKABLE bool grabComposed(const QString& path, bool original) const;
    // The display mode the preview draws, as its four letters ("dSin",
    // "dSpH" ...).
    Q_INVOKABLE QString displayMode() const;
    // A key as the preview gets it (modifiers: "shift", "ctrl", "alt"
    // joined by "+"); whether the view took it.
    Q_INVOKABLE bool previewKey(const QString& key, const QString& modifiers, bool press, bool autoRepeat);
    // A zoom stop ("zFit", "zAct", "z50p", "z25p"): the magnification then.
    Q_INVOKABLE double zoomStop(const QString& stop);
    // The view's magnification now (-1 without a view).
    Q_INVOKABLE double viewMagnification() const;
    // A key pressed and let go on the main window as the keyboard gives it
    // (portable text, "Shift+]"): the window's shortcuts first, then the
    // widget with the keyboard focus. "shortcut" when a shortcut took it,
    // else the class of the widget that got it; empty for no key.
    Q_INVOKABLE QString pressKey(const QString& portableText);
    // The keyboard to the photo's view, as a click on it gives it.
    Q_INVOKABLE bool focusView();
    // The class of the widget with the keyboard focus ("" for none).
    Q_INVOKABLE QString focusClass() const;
    // Whether the main window has the keyboard (is the active window).
    Q_INVOKABLE bool mainWindowActive() const;
    // The object names of the edit module's keys on the main window that
    // are on.
    Q_INVOKABLE QStringList windowShortcuts() const;
    // The names Edit > Keyboard Shortcuts lists its commands under, in its
    // order.
    Q_INVOKABLE QStringList shortcutCommandNames() const;
    // The notice shown over the photo's view, the module or the main window
    // ("" for none).
    Q_INVOKABLE QString noticeShown() const;

public slots:
    void onDocReady(PCDocMsg message);

private:
    VXResult renderTargetLayerForHost(KMFDoc* doc, VXImageRef* outImage, VXImageRef* outMask);
    VXResult writeIntoHostDoc(KMFDoc* doc, KMFRunInfo& runInfo, VXImageRef image, VXImageRef mask);
    VXResult compositeIntoTargetLayer(KMFDoc* doc);
    VXResult burnIntoHostDoc(KMFDoc* doc, KMFRunInfo& runInfo);
    VXResult renderForFileBasedHost(KMFDoc* doc);
    // The results of leaving for the host, by exit mode (deactivation).
    void returnResults(KMFRunInfo& runInfo, KMFExitMode mode);
    // The unavailable picture for the photo at `path`, with the reason its
    // file gives (none for an empty path).
    void showUnavailable(const VXQtPath& path);
    void onLastUpdateTimeout();
    // Gives the preset browser the open photo with its current settings
    // (none without a ready single-layer photo).
    void updatePresetPreviews();
    // The host's browsers that show the photo's previews (Presets, Filters).
    std::vector<IVXPresetBrowser*> presetBrowsers() const;

    PCDocMgr* mDocMgr = nullptr;
    // Runs the Settings menu's command for the item (nothing when the
    // module does not offer it).
    void runSettingsItem(int32_t item);
    PCController* mController = nullptr;
    KMFUndoStack* mUndoStack = nullptr;
    SXDoc* mDoc = nullptr; // the window's document being edited, one reference
    VXExploreKey mDocKey;
    VXExploreKey mShownKey;
    VXQtPath mDocPath;
    QString mUnavailableReason;
    QString mDocName;
    QString mState = QStringLiteral("none");
    int mPendingLoads = 0;
    QList<KMFRunInfoPhoto> mAsLayerPhotos; // the run's photos still to come in as layers
    int mLastLoadResult = 0;
    int mRunMode = 0;
    bool mRunningInSuite = true;
    bool mDeactivating = false;
    // Preset previews: the quiet times (ms) and the pending refreshes.
    int mPresetsDelayMs = 2000;
    int mFullRefreshDelayMs = 10000;
    QTimer* mUpdatePresetsTimer = nullptr;
    QElapsedTimer mPresetChangeTime;
    QElapsedTimer mFullChangeTime;
    bool mPresetRefreshPending = false;
    bool mFullRefreshPending = false;
};
