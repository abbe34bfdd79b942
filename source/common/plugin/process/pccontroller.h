#pragma once
// The edit module's controller: the one object the module's parts ask for
// the open photo's stack document, its target stack, the host, the undo
// stack and the current persona. It owns the view and the signal hub; the
// plug-in hands it each photo once its stack document is ready, and asks it
// on leaving to store the photo's settings when they changed.
//
// Operations of the module that are not built yet answer 1025, logged once
// each, or false.
//
// GUI thread only.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

#include "vx/corefoundation/CFRef.h"
#include "vx/framework/IVXNDPluginMenuContext.h"
#include "vx/framework/VXExploreKey.h"
#include "vxcorestacklayerwidgets.h"
#include "vxcorestackpanelayerctrlr.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"
#include "vxmodulectrlr.h"

class KMFHost;
class PCEmitter;
class PCMenuController;
class PCPlugin;
class PCPresetBrowserContextMenuContext;
class PCToolController;
class PCStackCtrlr;
class PCStackDocCtrlr;
class PCUndoCmdPhotoSettings;
class PCPersona;
class PCView;
class VXCoreStackUndoCmdLayerInsert;
class VXPhotoLocation;
class VXDropTargetEventFilter;
class QShortcut;
class QUndoCommand;
class QUndoStack;
class VXCoreStackChangeMsg;
struct VXColorProfile;
struct VXDoc;
struct VXLayer;

class PCController : public QObject,
                     public IVXModuleCtrlr,
                     public IVXCoreStackLayerCommands,
                     public IVXPresetBrowserListener {
    Q_OBJECT
public:
    explicit PCController(KMFUndoStack* undoStack, QObject* parent = nullptr);
    ~PCController() override;

    void setPlugin(PCPlugin* plugin) { mPlugin = plugin; }

    // ---- IVXModuleCtrlr ----
    KMFUndoStack* undoStack() override { return mUndoStackOverride ? mUndoStackOverride : mUndoStack; }
    QObject* emitter() override;
    IVXModuleToolCtrlr* toolController() override;
    void setMode(int32_t mode) override { mMode = mode; }
    void setUndoStackOverride(KMFUndoStack* stack) override { mUndoStackOverride = stack; }
    KMFSettings* settings() override { return mSettings; }
    // The target stack heals its strokes off the GUI thread for the view,
    // which renders again once they are healed.
    void updateMaps() override;
    // A copied mask and a bundle that takes one.
    bool canPasteMask(VXCoreStackBundle* bundle) override;
    void setTargetBundle(VXCoreStackBundle* bundle) override;
    // The masking options' context menu: the Mask menu itself (its entries
    // act on the target filter, which the pane sets first), made when the
    // menus were not yet.
    QMenu* menuControllerAction(const QPoint& globalPos) override;
    VXResult savePreset() override;
    // The preset `presetId` (empty: the preset browser's selected one; 1016
    // without one) takes the settings groups of the target layer chosen in
    // the update-preset dialog. 1007 when the dialog is cancelled.
    VXResult updatePreset(const QString& presetId);
    // Presets chosen in a file dialog go into the store (the import's log
    // offered on problems).
    VXResult importPresets();
    // The host's filters browser, as the sub-views move it when a filter
    // comes in: back at its top level, or in the style category of that
    // name (nothing for an empty name or without the browser; false when
    // the browser lists no such category).
    void resetFiltersBrowser();
    bool showFilterCategory(const QString& name);
    // A preset of the host's preset browser (a double click while the
    // module is current) merged into the open photo's target layer: its
    // groups replace the layer's groups of the same class, as one undo
    // step. 1026 without an open photo, 1016 for a preset that is gone,
    // 1003 for one whose settings are no edit settings.
    VXResult applyPresetById(const QString& presetId, int32_t mode) override;
    // The target layer's settings into the copy-and-paste buffer; 1002
    // without the buffer (logged), 1026 without a document.
    VXResult copySettings();
    // The Reset of a tab: the groups the shown tab edits (without a shown
    // tab the current persona's); Reset Local Adjustments: the adjustment
    // group. One undo step each (nothing when there is nothing to reset).
    void resetPersonaSettings() override;
    void resetLocalAdjustments() override;
    // The settings of a reset kind (those of the photo-settings reset
    // command: 1 all, 2 develop, 3 effects, 4 retouching, 5 local
    // adjustments, 6 portrait, 7 crop, 8 text, 9 layer, 11 sky) of the
    // target layer reset as one undo step named `text` (empty: the kind's
    // own): 0 also when nothing needed a reset (nothing is pushed), 1005
    // for a kind outside the table, 1026 without a document or while it
    // loads.
    VXResult resetKind(int32_t kind, const QString& text);
    // Every group of the target layer reset (one undo step).
    VXResult resetAllSettings();
    // Whether the listed groups (empty: all) of a stack hold anything a
    // reset takes away: a bundle, or a fixed one switched on or masked.
    static bool holdsSettings(VXCoreStackCtrlr* stack, const QStringList& groupClassIDs);
    // Whether a stack holds anything a reset of the kind (resetKind's
    // numbers) takes away; the crop (7) only when it frames, straightens or
    // turns the photo.
    static bool holdsKind(PCStackCtrlr* stack, int32_t kind);
    // The copied settings (Copy Settings, here or in browse) onto the
    // target layer, one undo step: the groups the copy holds take the
    // place of the layer's own (with the dialog: the groups chosen there,
    // and with its Replace the layer's other groups are reset too). 1016
    // with nothing copied, 1007 when the dialog is cancelled, 1003 for a
    // copy that cannot be read (nothing changes).
    bool canPasteSettings() const;
    VXResult pasteSettings(bool withDialog);
    // The settings of the last edit (the previous photo's) pasted the same
    // way; 1016 without one.
    VXResult pastePreviousSettings(bool withDialog);
    VXResult pasteArchive(const QByteArray& archive, bool withDialog, const QString& text);
    // The Settings menu's enabled states (and the text of Reset All: "Reset
    // Layer" on a photo of several layers): nothing without a document, a
    // reset when its groups hold something to reset, Copy and Save as
    // Preset when anything would be copied, Paste with something copied,
    // Paste from Previous Edit when that preset exists; the syncs with other
    // photos selected in the filmstrip beside the open one; versions never.
    void menuItemStates(VXNDMenuItemStates& states);
    // The open photo's settings go to the other photos selected in the
    // filmstrip as one undo step (their stored settings change; the open
    // photo's do not): through the paste dialog unless `all`. 1016 without
    // a document or another selected photo, 1007 when the dialog is
    // cancelled.
    bool canSyncSettings() const;
    VXResult syncSettings(bool all);
    // The paste dialog over the settings of `from`: the groups chosen and
    // whether they replace the photo's others; 1007 when cancelled or
    // nothing is chosen.
    VXResult choosePasteGroups(PCStackCtrlr* from, QStringList* groups, bool* replace);
    KMFAssetMgr* assetMgr() override;
    QString currentPersonaId() const override { return mPersonaId; }
    QObject* view() override;
    VXCoreStackCtrlr* stackCtrlr() override;
    VXCoreStackDocCtrlr* docCtrlr() override;
    KMFHost* host() override { return mHost; }
    QWidget* mainWidget() override;
    VXCoreViewController* coreViewController() override;
    void docChanged(bool markAllDirty) override;
    bool isDocumentEnabled() const override { return mDocumentEnabled; }
    void setDocumentEnabled(bool enabled) override { mDocumentEnabled = enabled; }
    void invertMask() override;
    void resetAllMasks() override;
    void copyMask() override;
    void pasteMask() override;
    void createLuminosityMask() override;
    void createSkyMask();
    // The host shows the mask over the photo; toggleShowMask turns that
    // over when it is on or a bundle is targeted.
    void toggleShowMask() override;
    bool isShowMaskEnabled() override;
    // The mask commands on the target bundle, each one undo step: Invert
    // (a missing mask is made after the state before is recorded), Reset
    // (takes the mask away), Luminosity (made before recording, so undo
    // returns to the empty mask), Paste (the copied mask). Nothing targeted
    // 1026, a bundle without mask support 1025.
    // Sky (Create Sky Mask): the mask from the photo's found sky, made
    // before recording as Luminosity's is.
    enum MaskOp { kMaskInvert, kMaskReset, kMaskLuminosity, kMaskPaste, kMaskSky };
    VXResult maskCommand(MaskOp op);
    // Keeps the target bundle's mask for Paste Mask (1016 without a mask).
    VXResult copyMaskResult();
    bool hasCopiedMask() const { return bool(mCopiedMask); }
    void moveBundle(const QString& groupClassID, int from, int to) override;

    // ---- layer commands (the layers panel's) ----
    // Enabled means a document that is not loading; hosts of kinds 2, 4 and
    // 5 hand over one layer to edit and forbid adding any.
    VXCoreStackDocCtrlr* layersDocCtrlr() override { return docCtrlr(); }
    // What a layer command that cannot run now lacks, in words.
    QString whyLayerCommandOff(VXCoreStackLayerCommand command) override;
    bool canAddLayer() override;
    bool canDuplicateLayer() override;
    bool canDeleteLayer() override;
    bool canMergeLayer() override;
    // Colour-fill layers where the product offers them (and a layer may be
    // added).
    bool canAddColorFillLayer() override;
    // The target layer is a colour-fill layer.
    bool canEditColorFill() override;
    // Copies the target layer (its stack and pixels) above it, named
    // "<name> copy".
    VXResult duplicateLayer() override;
    // The layer, or the target layer for null.
    VXResult deleteLayer(VXCoreStackLayer* layer) override;
    // Asks for a colour (the dialog seam) and adds a "Color Fill" layer of
    // it over the canvas above the target layer: one undo step. 1007 when
    // the question or the colour dialog is cancelled.
    VXResult addColorFillLayer() override;
    // Asks for the target colour-fill layer's new colour: one undo step
    // (its filters stay). 1007 when cancelled.
    VXResult editColorFill() override;
    // Photos opened (the modal loader, which tells the user about those that
    // do not open) as layers above the layer at `index`: one undo step, or
    // none for photos that are part of the document as it opens (photos
    // opened together as layers). 1007 when nothing was added.
    VXResult insertFilesAsLayers(int32_t index, const QList<VXPhotoLocation*>& locations,
                                 bool undoable = true);
    // The layers of another document above the top layer, without an undo
    // step; a photo of one layer gives a layer named `name`.
    VXResult insertLayersFrom(PCStackDocCtrlr* from, const QString& name);
    // Catalog photos dropped on the view: layers above the layer at `index`
    // (one undo step), after the layered-photo question and, for more than
    // four, "Inserting layers". Nothing while photos are still loading.
    VXResult insertDroppedPhotos(int32_t index, const QList<VXExploreKey>& keys);
    // The drop target on the module's view while the module is current.
    void installDropTarget(bool on);
    // The layers panel's drops: as insertDroppedPhotos.
    VXResult addLayersFromKeys(int32_t index, const QList<VXExploreKey>& keys) override {
        return insertDroppedPhotos(index, keys);
    }
    // What the product offers (the host configuration).
    bool offersColorFillLayers() override;
    bool offersLayerMerge() override;
    bool offersLayerAlign() override;

    // ---- layers from files, the Edit menu's delete, auto advance and solo
    //      (pccontrollerfiles.cpp) ----
    // The photo chooser the application hands in (browse owns it): its
    // title, the folder it starts in (may be invalid) and the photos the
    // user added (one reference each for the caller); false when cancelled.
    using LayerFileChooser = std::function<bool(const QString& title, const VXExploreKey& startFolder,
                                                QList<VXPhotoLocation*>& out)>;
    static void setLayerFileChooser(LayerFileChooser chooser);
    // The product adds layers from files and a chooser was handed in.
    bool offersLayersFromFiles() override;
    // Layer > Add Layer from File...: the chooser ("Add Layers"), starting
    // in the open photo's folder; the photos chosen become layers above the
    // target layer, centred on the canvas, in one undo step. 1007 when the
    // question or the chooser is cancelled; 1025 without a chooser.
    bool canAddLayersFromFiles() override;
    VXResult addLayersFromFiles() override;
    // Files dragged from outside (a file manager's uri-list) onto the view:
    // as dropped catalog photos, layers above the layer at `index`. Files
    // that are no photos, are missing or cannot be read are named in one
    // message and left out; nothing is added when none is left.
    VXResult insertDroppedFiles(int32_t index, const QStringList& paths);
    // More than four photos dropped at once: "Inserting layers" asks first.
    bool confirmInsertingLayers(int32_t count);
    // Where a layer of another photo lies on this document's canvas: its
    // middle on the canvas's middle (whole pixels).
    QPoint centredOrigin(VXCoreStackLayer* layer) const;
    // A photo loaded to become a layer turned as it shows in browse (the
    // catalog's turn, else its own EXIF orientation); a layered file keeps
    // its layers as they lie.
    VXResult orientLoadedPhoto(PCStackDocCtrlr* loaded, VXPhotoLocation* location);
    // Edit > Delete: the filmstrip's selected photos to the trash (the file
    // operations confirm and keep the step for Undo Delete); Undo Delete
    // and Redo Delete step the file operations' own undo stack.
    // When the open photo is among those deleted, the module moves on to
    // the next photo left in browse's order (nextPhotoAfter), or back to
    // browse when none is left.
    bool canDelete();
    // Why Delete is off, in the user's words (empty when it can run).
    QString whyCannotDelete();
    VXResult deleteSelectedPhotos();
    // Browse's photos in their shown order (the application hands it in;
    // without it there is no next photo).
    using PhotoOrderSource = std::function<QList<VXExploreKey>()>;
    static void setPhotoOrderSource(PhotoOrderSource source);
    // The photo that takes the place of `gone` in `order`: the first one
    // after the first of them that is not among them, else the nearest one
    // before it; empty when none is left.
    static VXExploreKey nextPhotoAfter(const QList<VXExploreKey>& order, const QList<VXExploreKey>& gone);
    bool canUndoDelete() const;
    bool canRedoDelete() const;
    VXResult undoDelete();
    VXResult redoDelete();
    // Photo > Auto Advance: after a rating or label the filmstrip moves on
    // (the setting browse shares).
    bool isAutoAdvance() const;
    void onAutoAdvanceChanged();
    // Window > Solo Mode: one settings pane open at a time (the setting
    // the resize module shares), applied to every tab and the host's panes.
    bool soloMode() const;
    void setSoloMode(bool on);
    void applySoloMode();
    // Merge Down: the target layer and the one below become one layer (the
    // composite of the two, named after the target), one undo step.
    VXResult mergeLayer() override;
    // Merge Visible: every visible layer becomes one layer (one undo step);
    // more than one visible layer needed.
    bool canMergeVisible() override;
    VXResult mergeVisible() override;
    // New Stamped Layer: the target layer and the visible layers below it
    // rendered into a new layer above the target; they all stay. The target
    // must be visible, with at least one visible layer below it.
    bool canNewStampedLayer() override;
    VXResult newStampedLayer() override;
    // Align Visible Layers: the visible layers of the size most of them
    // have move to lie on the lowest of them (one undo step); at least two
    // visible layers of one size needed.
    bool canAlignVisibleLayers() override;
    VXResult alignVisibleLayers() override;
    QList<VXCoreStackLayer*> alignableLayers() const;
    // The visible layers bottom first, up to the layer at `upTo` (-1: all).
    QList<VXCoreStackLayer*> visibleLayers(int32_t upTo) const;
    // Adds the layers of `from` (taken over, renamed as insertLayersFrom
    // says) to an insert command.
    // A layer coming into the photo (from a file) under the photo's crop:
    // one on the canvas takes the crop, one placed elsewhere is turned
    // against a straightened crop.
    void placeUnderCrop(VXCoreStackLayer* layer);
    VXResult addLayersFrom(VXCoreStackUndoCmdLayerInsert* cmd, PCStackDocCtrlr* from, const QString& name);
    VXResult setLayerProperties(VXCoreStackLayer* layer, const VXCoreStackLayerProperties& properties,
                                bool merge) override;
    VXResult previewLayerProperties(VXCoreStackLayer* layer,
                                    const VXCoreStackLayerProperties& properties) override;
    // Makes the layer the target layer: the tabs then edit its stack.
    VXResult selectLayer(VXCoreStackLayer* layer) override;
    // One undo step; `to` counts bottom first.
    VXResult moveLayer(VXCoreStackLayer* layer, int32_t to) override;
    void setConduitHostKind(int32_t kind) { mConduitHostKind = kind; }
    int32_t conduitHostKind() const { return mConduitHostKind; }
    // The layers changed (a layer command ran, was undone or redone).
    void layersChanged();

    // ---- the module's own ----
    // Activation: the view's panel (made once) and the persona of the run.
    VXResult activate(KMFHost* host, KMFSettings* settings, const QString& personaId);
    // Leaving the photo or the module: the view lets go of the document.
    VXResult deactivate();
    // The photo's stack document is ready: the view shows it and the panes
    // follow its stack. `guid` is its catalog GUID; the settings it opened
    // with are what a later save compares against.
    VXResult onDocumentReady(PCStackDocCtrlr* docCtrlr, const QString& guid);
    // The old persona is hidden, the new one shown and its state restored
    // (for the personas the controller made).
    VXResult switchPersonality(const QString& personaId);
    // Makes the personas of the given plug-in identifiers (once; an
    // identifier whose persona this build has no class for is left to the
    // view's own sub-view) and links each to the controller.
    VXResult createPersonas(const QStringList& pluginIds);
    // The persona made for an identifier, or null (borrowed).
    PCPersona* personaWithID(const QString& personaId) const;
    // A settings reset by kind, one undo step: 1 all of the target layer,
    // 2 develop, 3 effects, 4 retouching, 5 local adjustments, 6 portrait,
    // 7 the crop, 8 text, 9 the layer, 11 sky; `itemName`, when given, is
    // the step's text. Other kinds are refused (1005).
    VXResult resetSettings(int32_t type, const QString& itemName);
    // Stores the photo's settings in the catalog under the edit-settings
    // identifier when they differ from those it opened with. Unchanged
    // settings write nothing.
    VXResult saveSettingsIfChanged();
    // Stores them whether or not they changed (nothing for a photo the
    // catalog does not know).
    VXResult storeSettings();
    // Leaving the photo: with layers added, removed or changed, the layered
    // photo is written (a photo that is not one yet becomes a new .vxphoto
    // beside it, after the "Creating Layered Photo" note; the original is
    // never written over); otherwise the settings when they changed.
    VXResult save();
    // The "Creating Layered Photo" question before the first layer is
    // added to (addLayer) or saved from a photo that is not a layered one
    // yet; whether to go on. Asked once per photo, and never again once the
    // user ticked "Don't show this message again".
    bool confirmLayeredSave(bool addLayer);
    // Where the layered photo of the open document is written.
    QString layeredSavePath() const;
    // The layered photo the last save wrote; empty when it wrote none.
    QString lastLayeredSavePath() const { return mLayeredSavePath; }
    // The name of the preset the last savePreset stored.
    QString lastSavedPreset() const { return mLastSavedPreset; }
    // The settings differ from those the photo opened with (or last saved).
    bool hasUnsavedChanges();
    // The settings as they are now become those the changes are measured
    // from (a photo opened, its settings saved); 1026 when no archive of them
    // could be made.
    VXResult makeSnapShotPreset();
    // The layers differ from those the photo opened with (not built: the
    // layer commands come later).
    bool hasLayerChanges() const;
    // Before a document is closed (or saved on leaving): a document without
    // layers of its own (only the stand-in of a new canvas) asks "Please
    // add a layer before you close the file." with Cancel (1007: its photo
    // is selected in browse and the filmstrip, the file stays) and "Delete
    // File" (1059: the file goes to the trash). 0 for a document with
    // layers, and while the main window is closing (the file stays as last
    // saved: nothing is deleted without the user's word); 1059 without a
    // question when the file is gone already.
    VXResult checkEmptyDocumentOnClose();
    // Every layer of the document is a stand-in (a new canvas).
    bool isEmptyDocument() const;
    // A film-grain or sharpening bundle at the end of the effects group
    // (one undoable step); its code.
    VXResult insertBundle(const QString& classID);
    // Sets one value of the first bundle of the class (one undoable step):
    // film grain "amount" (0..1) and "size" (0.5..2).
    VXResult setBundleValue(const QString& classID, const QString& key, double value);
    // Sets a text value (a colour table's or border's category and name) of
    // the first stack item of the bundle whose filter has the key, or turns
    // the bundle's item of a filter class on or off (one undoable step each).
    VXResult setBundleText(const QString& classID, const QString& key, const QString& text);
    VXResult setBundleItemEnabled(const QString& classID, const QString& filterClass, bool on);
    // The bundle's mask becomes one linear gradient, full at (x0, y0) and
    // none at (x1, y1) (100 % coordinates), with the density given (one
    // undoable step).
    VXResult setBundleMaskGradient(const QString& classID, double x0, double y0, double x1, double y1,
                                   int32_t density);
    // One curve (type 0 composite ... 3 blue) of a curves bundle through
    // (input, output) level pairs 0 ... 1 (one undoable step).
    VXResult setBundleCurve(const QString& classID, int32_t type, const QList<double>& levels);
    VXResult setDocumentLoading(bool loading);
    PCStackDocCtrlr* stackDocCtrlr() const { return mDocCtrlr; }
    PCStackCtrlr* targetStack() const;
    PCView* moduleView() const { return mView; }
    // The tool palette (made at the first activation).
    PCToolController* palette() const { return mPalette; }
    QString documentGuid() const { return mGuid; }
    // The open photo's settings archive as a save would store it (empty
    // without a photo or when it cannot be made).
    QByteArray settingsArchive();
    bool isLoading() const { return mLoading; }
    // A document is open and its load is over.
    bool docReady() const { return mDocCtrlr && !mLoading; }

    // ---- keyboard shortcuts (pccontrollershortcuts.cpp) ----
    // The module's keys on the main window while it is current: the mask
    // view (O), the brush keys, the photo keys (stars, labels, likes,
    // selection) and the develop sliders' keys (none until the user gives
    // them some), each bound to its command in Keyboard Shortcuts.
    // Installing again replaces them; removing deletes them.
    VXResult installShortcuts();
    VXResult removeShortcuts();
    // The key of the module's number (null when not installed).
    QShortcut* shortcut(int id) const;
    int shortcutCount() const { return int(mShortcuts.size()); }
    // The commands the module's keys stand for, listed in Keyboard
    // Shortcuts before the module was ever current.
    static void describeShortcutCommands();

    // ---- the module's menus (pccontrollermenus.cpp) ----
    // Made on first use for the module's plug-in (its framework base
    // answers the window and help entries); null before the plug-in is set.
    PCMenuController* menuController();
    // Activation builds the menus once and puts them into the menu bar;
    // leaving the module takes them off again.
    VXResult installMenus();
    VXResult removeMenus();
    int32_t mode() const { return mMode; }
    // Not while the document loads.
    bool canUseViewCommands() const { return mDocCtrlr && !mLoading; }
    bool canResetLayerProperties() override;
    // The target layer back to full opacity, visible, normal blending (one
    // undoable step).
    VXResult resetLayerProperties() override;
    bool isLayersPaneVisible() const;
    QString currentPhotoName() const;
    // View > Preset Browser: both of the window's browsers (those there
    // are) to thumbnails or a list, or to one, two or three columns; the
    // presets browser's own state is what the menu shows.
    IVXPresetBrowser* presetBrowser() const;
    void onBrowserThumbnailView();
    void onBrowserListView();
    void onBrowserModeOne() { setBrowsersColumnMode(1); }
    void onBrowserModeTwo() { setBrowsersColumnMode(2); }
    void onBrowserModeThree() { setBrowsersColumnMode(3); }
    void setBrowsersColumnMode(int32_t mode);
    // Window > Open Quick View Browser: the quick view of the browser whose
    // tab ("Presets" or "Filters") is selected, when that one offers it
    // now.
    IVXPresetBrowser* selectedTabBrowser() const;
    bool canShowQuickViewBrowser() const;
    void onShowQVBMenuSlot();
    bool isHostRun() const;
    // Photos turn through the catalog's rotate command, which the
    // application hands in (browse owns it): the keys, the direction
    // (2 clockwise, 3 counter-clockwise), the open document to turn with
    // them (may be null) and the undo stack the command goes on. Its code.
    using RotateHandler = std::function<VXResult(const QList<VXExploreKey>& keys, int32_t direction,
                                                 VXCoreStackDocCtrlr* doc, QUndoStack* undoStack)>;
    static void setRotateHandler(RotateHandler handler);
    bool canRotate() const;
    VXResult rotate(int32_t direction);
    VXResult rotate90CW() { return rotate(2); }
    VXResult rotate90CCW() { return rotate(3); }
    // File > Quick Export: the open photo as it shows, with its edits,
    // written to a file the user names (nothing when the dialog is
    // cancelled); 1026 without a document.
    VXResult quickExport();
    // File > Export...: the open photo as it shows (edits, turn, canvas and
    // layers flattened) handed to the export dialog with its key and file,
    // so the dialog's presets, names and places apply to it; the photo and
    // its saved settings stay. 1026 without a document; a render's failure
    // is passed up.
    VXResult exportPhoto();
    // File > Export with Preset and Export with Previous: the photo as it
    // shows written with the stored export presets (their names and
    // identifiers for the menu), in the background when the settings say
    // so; the export tells what it wrote. 1016 without presets.
    QList<QPair<QString, QString>> exportPresets() const;
    VXResult exportWithPreset(const QString& presetId);
    VXResult exportWithPrevious();
    // File > Canvas Size...: the canvas of the open photo made `size`
    // pixels, its content centred, the photo's resolution `resolution`
    // pixels per inch shown per `densityUnit` (the document library's unit;
    // a resolution not above 0 keeps the photo's); one "Resize Canvas"
    // step. The crop gives way to the canvas (its turn stays). 1005 for a
    // size below 1 or above the largest document side, 1016 while nothing
    // can change the canvas; 0 and no step when nothing would change.
    bool canChangeCanvas() const;
    VXResult changeCanvasSize(const QSize& size, double resolution, int32_t densityUnit);
    // File > New Canvas...: the "New Canvas" dialog writes a new layered
    // photo beside the open one (never over a file), which then opens here
    // (the open photo keeps its settings first). 1007 when cancelled.
    VXResult newCanvas();
    // The same through the "Canvas Size" dialog (1007 when it is cancelled).
    VXResult runCanvasSizeDialog();
    // File > Save Proxy Jpeg2000... (and Save Proxy From File Jpeg2000...,
    // the same command; both are developer entries): a half-size layered
    // photo of the open one, written where the user says. The quality is
    // asked first (a cancel there ends with 1007 before the file dialog),
    // then the file ("<name>-JPEG2000-<quality>" beside the photo for type
    // 202, else the photo's name); the proxy is made under the "Saving"
    // progress, whose Cancel (1007) leaves no file, not even a partial one,
    // and never the open photo's own file replaced. 0 and nothing written
    // when the file dialog is cancelled; 1026 without a photo; a failure
    // is told to the user.
    VXResult saveProxy(int32_t compressType);
    // File > Save VXPhoto... (a developer entry as the proxies): the open
    // document written as a layered photo where leaving would write it (a
    // layered photo over itself, any other photo as a new .vxphoto beside
    // it, never over another file); the module goes on with the photo it
    // has open. 1026 without a photo; a failure is told to the user.
    VXResult saveLayeredDocument();
    // The file name a proxy of `baseName` is proposed under.
    static QString proxyFileName(const QString& baseName, int32_t compressType, int32_t quality);
    // The layered-photo compression type the menu's proxy entries pass.
    static constexpr int32_t kProxyCompressionJpeg2000 = 202;
    // Layer > Filters: the filter plug-in of that name runs on the target
    // layer as it shows (in this process or in the host program, as the
    // filter says); its result becomes a new layer above the target,
    // "<target> copy", one undo step named after the filter. 0 and nothing
    // for a name no filter has; 1007 when the user cancels (the filter's
    // dialog or the "Creating Layered Photo" note); 1026 without a photo.
    VXResult runFilterPlugin(const QString& name);

private:
    VXResult notBuilt(const char* operation) const;
    void onShortcut(int id, QShortcut* from);
    // Which keys are on: the brushes' only with a painting tool.
    void updateShortcutStates();
    // A filter's result layer in `profile` put above the target layer.
    VXResult insertFilteredLayer(VXLayer* layer, VXColorProfile* profile, const QString& filter);
    // The open photo flattened as it shows, for an export (one reference),
    // with the key it goes by.
    VXResult renderForExport(VXDoc** outDoc, VXExploreKey* outKey);
    VXResult exportWithPresets(const QStringList& presetIds, bool background);
    // The palette's groups in the host's tool well, once.
    void addPaletteTools();
    // Pushes cmd onto the undo stack or, with none, runs it once and drops it.
    void pushOrRun(QUndoCommand* cmd);
    // Keeps the rendering of the layered photo just written at `path` in
    // the export cache once the catalog holds the photo.
    void storeLayeredRendering(const QString& path);
    void listenToStack(PCStackCtrlr* stack);
    // After a command put other groups or bundles into the target layer's
    // stack (a paste, a reset, a preset, their undo): the develop tab's
    // bundles made where missing, the panes and tools bound again, the
    // photo rendered.
    void settingsReplaced();
    // A paste or reset of the open photo's target layer (no other photo)
    // pushed, its panes bound again after each step.
    void pushOnOpenPhoto(PCUndoCmdPhotoSettings* cmd);
    void onStackMessage(const VXCoreStackChangeMsg& msg);
    CFRef<CFDataRef> currentArchive();

    KMFUndoStack* mUndoStack = nullptr;
    KMFUndoStack* mUndoStackOverride = nullptr;
    QString mPersonaId;
    KMFSettings* mSettings = nullptr;
    // The preset browser's menu context while the module is active (one
    // reference).
    PCPresetBrowserContextMenuContext* mPresetMenuContext = nullptr;
    PCPlugin* mPlugin = nullptr;
    VXDropTargetEventFilter* mDropFilter = nullptr; // child of this
    QPointer<QWidget> mDropTarget;
    bool mDropTargetAccepted = false;
    PCView* mView = nullptr;                 // owned
    std::map<QString, PCPersona*> mPersonas; // one reference each
    PCEmitter* mEmitter = nullptr;           // one reference
    PCToolController* mPalette = nullptr;    // one reference
    bool mPaletteInWell = false;
    KMFHost* mHost = nullptr;
    int32_t mMode = 0;
    bool mDocumentEnabled = true;
    bool mLoading = false;
    PCStackDocCtrlr* mDocCtrlr = nullptr; // one reference
    QString mGuid;
    CFRef<CFDataRef> mSnapshot;             // the settings the photo opened with
    PCStackCtrlr* mListenedStack = nullptr; // the document's, while held
    int32_t mListenerID = 0;
    uint64_t mStackRevision = 0;           // stack changes announced
    uint64_t mRenderedRevision = 0;        // the change the view last rendered
    uint64_t mThumbnailLayersRevision = 0; // the document's layer-wide change the thumbnails last took
    bool mPanesStale = false;
    // Bundles inserted since the panes were last rebuilt (group class,
    // unique identifier), told to the view once their panes show.
    QList<QPair<QString, QString>> mInsertedPanes;
    // A command was undone or redone: the panes show its settings again.
    bool mPanesRefresh = false;
    bool mLayerChanges = false;
    bool mSaveConfirmed = false;
    QString mLayerSnapshot; // the layers the photo opened with
    QString mLayeredSavePath;
    QString mLastSavedPreset;
    CFRef<CFDictionaryRef> mCopiedMask; // Copy Mask's, until the document closes
    int32_t mConduitHostKind = 0;
    bool mSyncQueued = false;
    // The target the mask tools were last enabled for (compared, never
    // followed: panes and commands also change the target on the stack).
    const void* mMaskToolsTarget = nullptr;
    bool mMaskToolsAnnounced = false;
    void announceMaskTarget(VXCoreStackBundle* bundle);
    PCMenuController* mMenuController = nullptr; // a child
    QMap<int, QPointer<QShortcut>> mShortcuts;   // children of the main window
    QMetaObject::Connection mShortcutsChanged;
    QMetaObject::Connection mToolChanged;
};
