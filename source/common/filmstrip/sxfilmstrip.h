#pragma once
// The application's filmstrip: the one strip of thumbnails the main window
// shows under the views, shared by every module. The strip itself (view,
// controller, model, leader) is the widget library's TessolFilmstrip, which
// the main window owns; this object wraps it as the module framework's
// KMFFilmstrip. Through it a module gives the strip its leader, selects,
// scrolls and refreshes photos, and rates, labels and flags them as undoable
// metadata edits that may move the selection on afterwards (auto-advance).
// It also turns a drag inside the strip into an undoable change of the user
// order, deletes photos through the file-operation service with an undo
// proxy on the module's undo stack, and owns the strip's context menu.
//
// The module that uses the strip declares itself with setModuleContext; the
// menu's commands, the edits and the deletions act on its behalf. The
// metadata edits, the reordering and the menu's model questions go through
// the browse module's controller; without one the edits answer 0 with
// nothing done, a drop changes nothing and the menu is not shown.
//
// GUI thread only; the controller's signals arrive through direct
// connections.

#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVariant>

#include <functional>

#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFFilmstrip.h"

class BRModelAdaptor;
class IBRController;
class KMFHost;
class QAction;
class QMenu;
class TessolFilmstrip;
class TessolFilmstripController;

class SXFilmstrip : public QObject, public KMFFilmstrip {
    Q_OBJECT
public:
    // Under the noise-reduction product the context menu reads the photos
    // through the model of the photos opened for editing, which the
    // light-browse controller keeps (it installs this when it makes them;
    // empty: no model, no menu).
    static void setStandaloneEditModelProvider(std::function<BRModelAdaptor*()> provider);
    // What it answers now (null without one).
    static BRModelAdaptor* standaloneEditMenuModel();

    // Entries of the context menu, by number (the action map's keys).
    enum MenuEntry : int32_t {
        kEntryResetAll = 0,
        kEntryResetDevelop = 1,
        kEntryResetEffects = 2,
        kEntryResetSky = 3,
        kEntryResetPortrait = 4,
        kEntryResetRetouching = 5,
        kEntryResetLocalAdjustments = 6,
        kEntryResetCrop = 7,
        kEntryResetText = 8,
        kEntryCopySettings = 9,
        kEntryPasteSettings = 10,
        kEntryPasteFromPrevious = 11,
        kEntrySyncSettings = 12,
        kEntrySyncAllSettings = 13,
        kEntryDelete = 14,
        kEntryCreateVersion = 15,
        kEntryCreateHDR = 16,
        kEntryCreatePanorama = 17,
        kEntryCreateFocusStack = 18,
        kEntryCreateTimelapse = 19,
        kEntryColorLabel = 20,
        kEntryRating = 21,
        kEntryLike = 22,
        kEntryEditCaptureDate = 23,
        kEntryRotate = 24,
    };
    // Shortcut identifiers of the like, dislike and clear commands.
    static constexpr int kLikeShortcutId = Varnel::kShortcutKeyLike;
    static constexpr int kDislikeShortcutId = Varnel::kShortcutKeyDislike;
    static constexpr int kClearLikeShortcutId = Varnel::kShortcutKeyClearLike;

    // The strip and the host are borrowed (the host shows and hides the
    // strip and holds the sort combo box; may be null).
    SXFilmstrip(TessolFilmstrip* strip, KMFHost* host, QObject* parent = nullptr);
    ~SXFilmstrip() override;

    // Where the browse module's controller comes from: by default the
    // browse module's, when the browse module was made and has one.
    using BrowseControllerSource = std::function<IBRController*()>;
    void setBrowseControllerSource(BrowseControllerSource source);
    IBRController* browseController() const;

    TessolFilmstrip* strip() const { return mStrip; }
    TessolFilmstripController* controller() const;
    KMFPluginInterface* modulePlugin() const { return mModule; }
    KMFUndoStack* moduleUndoStack() const { return mUndoStack; }
    // A keyword dropped on a photo of the strip: the strip's edit targets
    // when the photo is one of them, else the photo, get it as one undoable
    // edit. A path the add-keyword dialog would refuse: 1005, nothing done.
    VXResult tagWithKeyword(KMFUndoStack* undoStack, const QString& keyword, const VXExploreKey& target);
    void onKeywordDropped(const QString& keyword, const VXExploreKey& target);

    // ---- KMFFilmstrip
    bool isAvailable() const override;
    QList<VXExploreKey> sortedSelectionKeys() const override;
    VXExploreKey currentKey(QList<VXExploreKey>* keys) const override;
    VXExploreKey currentKey() override;
    void setLeader(IFilmstripLeader* leader) override;
    void setCellStyle(TessolBrowserTheme* theme) override;
    void setExpanded(bool expanded) override;
    void selectionKeys(VXExploreKey* current, QList<VXExploreKey>* keys) const override;
    VXExploreKey mostSelectedKey() const override;
    bool isExpanded() const override;
    void selectAll() override;
    void clearSelection() override;
    void deselectMostSelected() override;
    bool hasItems() const override;
    void selectKey(const VXExploreKey& key) override;
    void setSettingsForPhoto(const VXExploreKey& key, VXNDPresetWrapper* settings) override;
    void setPhotoThumbnail(const VXExploreKey& key, VXNDPresetWrapper* settings) override;
    void setPreviewParams(const VXExploreKey& key, TessolBrowserPreviewParams* params) override;
    void refreshThumbnail(const VXExploreKey& key) override;
    void updateItemMetadata(const VXExploreKey& key) override;
    VXResult deletePhotos(KMFUndoStack* undoStack, bool currentOnly) override;
    VXResult setRating(KMFUndoStack* undoStack, int32_t stars) override;
    VXResult setLabel(KMFUndoStack* undoStack, int32_t labelIndex) override;
    VXResult setLikeState(KMFUndoStack* undoStack, int32_t flag) override;
    void setModuleContext(KMFPluginInterface* module, KMFUndoStack* undoStack,
                          IVXNDProgressProvider* progress) override;
    void handleLeftArrowKeyDown() override;
    void handleRightArrowKeyDown() override;
    void rotate90CW() override;
    void rotate90CCW() override;
    void setSelectionChangePolicy(std::function<bool(int32_t)> policy) override;
    bool connectItemsInitialized(QObject* receiver, const char* member) override;
    bool disconnectItemsInitialized(QObject* receiver, const char* member) override;
    void createPhotoVersions(const QList<VXExploreKey>& keys,
                             const QList<VXNDPresetWrapper*>& settings) override;
    void centerSelection() override;
    void setUserFlag(KMFUndoStack* undoStack, int32_t flag) override;
    void setContext(const QString& context) override;
    void setExpansionListener(std::function<void(bool)> listener) override;
    void setDisplayProfile(const QString& profilePath) override;

    // The host showed or hid the strip: the expansion listener hears it.
    void notifyExpansion(bool expanded);

    // The keys a metadata edit applies to: the selection when the strip's
    // controller takes multiple selections, else none; then the current
    // photo, unless it is empty or already among them.
    QList<VXExploreKey> editTargetKeys() const;

    // The context menu for the selection as it is now (the caller owns it
    // and must delete it), or null when no menu would show (no model, no
    // module). onRightClickSlot builds it, runs it at the cursor and deletes
    // it; tests look at it without running it.
    QMenu* createContextMenu();
    // The action of an entry in the menu built last (null when absent).
    QAction* menuAction(int32_t entry) const { return mActions.value(entry); }

public slots:
    void onRightClickSlot(const QPoint& position);
    void onMenuUserFlagChanged();
    void onMenuRatingChanged();
    void onChangeLabelWithoutAutoAdvance();
    void onChangeLabelWithAutoAdvance();
    void onResetAllSettings();
    void onResetDevelopSettings();
    void onResetEffectsSettings();
    void onResetSkySettings();
    void onResetPortraitSettings();
    void onResetAllRetouchingTools();
    void onResetLocalAdjustments();
    void onResetCrop();
    void onResetText();
    void onCopySettings();
    void onPasteSettings();
    void onPasteSettingsFromPrevious();
    void onSyncSettings();
    void onSyncAllSettings();
    void onEditCaptureDate();
    void onCreatePhotoVersion();
    void onCreateHDR();
    void onCreatePano();
    void onCreateFocusStack();
    void onCreateTimelapse();
    void onRotate90CW();
    void onRotate90CCW();
    void onBrowserItemOrderChange(const QList<VXExploreKey>& keys, const VXExploreKey& target, bool before);
    void onDeletePhotos();

private:
    // The shared step of the rating, label and flag edits.
    VXResult editMetadata(KMFUndoStack* undoStack, int32_t editType, const QVariant& value);
    VXResult editMetadataOfKeys(KMFUndoStack* undoStack, const QList<VXExploreKey>& keys, int32_t editType,
                                const QVariant& value, bool mayAdvance);
    // The model the menu asks about the selection.
    BRModelAdaptor* menuModel() const;
    // The flag a like command's sender stands for; -1 for a sender the
    // like commands do not know.
    int32_t flagForSender(QObject* sender);

    QMap<int32_t, QAction*> mActions;
    TessolFilmstrip* mStrip = nullptr;
    KMFHost* mHost = nullptr;
    KMFPluginInterface* mModule = nullptr;
    KMFUndoStack* mUndoStack = nullptr;
    IVXNDProgressProvider* mProgress = nullptr;
    std::function<void(bool)> mExpansionListener;
    BrowseControllerSource mBrowseSource;
};
