#pragma once
// The browse controller: the hub of the browse module. The browse plug-in
// makes one, starts it once, activates and deactivates it each time the user
// enters and leaves browse, and shuts it down at quit before deleting it.
//
// It follows the catalog and the photo-settings service through two small
// listener objects. Their callbacks arrive on the service's thread (the
// catalog's notifier thread); each batch is handed to the GUI thread as a
// whole, where the handlers touch grid, views and panes. Shutdown clears the
// listeners' back pointers before anything the handlers use goes away, so a
// batch that arrives (or is still queued) then is dropped.
//
// Photos whose previews must be rendered again wait in the reprocess list
// (without duplicates); a 100 ms timer works through it. The lists are
// swapped out under their mutex and worked on outside it, so the catalog's
// and the settings service's threads never wait on a render.
//
// The grid, detail, compare and map views, the panes, breadcrumbs, the
// preview watcher, the generator bridge and the disk caches are built by
// their own subsystems, each in a named start-up step of its own; a step
// that has nothing to build yet logs that once.
//
// GUI thread only, except the listener callbacks and the reprocess-list
// adders (any thread).

#include <QElapsedTimer>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <QScriptable>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>

#include "brcontextmenu.h"
#include "brcontrollerhandoff.h"
#include "brcontrollerneighbours.h"
#include "brdetailviewowner.h"
#include "brpendingkeystack.h"
#include "brviewstrategy.h"
#include "ibrcontroller.h"
#include "vx/framework/IVXNDPluginMenuContext.h"
#include "sxfileopitems.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreServiceChange.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"

class BRBreadcrumbMgr;
class BRSecondaryWindowController;
class BRUndoCmdEditMetaData;
class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QUrl;
class BRControllerESListener;
class QListWidgetItem;
class QScreen;
class BRControllerStrategyLink;
class BRPreview;
class BRDetailViewController;
class BRCompareController;
class BRMapViewController;
class BRAlbumMenuModel;
class BRFilterPane;
class BRFoldersPaneModel;
class BRFoldersPane;
class BRRecentPane;
class BRTetheredShootingPane;
class BRKeywordsPane;
class BRAlbumsPane;
class BRSmartAlbumsPane;
class VXExploreSmartAlbum;
class VXPhotoLocation;
struct BRPhotoSource;
class BRGridView;
class BRMetaDataPane;
class BRControllerNDListener;
class BRMenuController;
class BRNDMenuContext;
class BRPresetBrowserContextMenuContext;
class BRPreviewGeneratorBridge;
class IVXPreviewSvcListener;
class BRPreviewPriorities;
class BRPreviewWatcher;
struct PCUndoCmdRotateItem;
class PCUndoCmdPhotoSettings;
class BRSelectableFavoriteStrategy;
class KMFHost;
class QGestureEvent;
class QGraphicsView;
class QLineEdit;
class TessolBrowseOptionsBar;
class TessolToolButton;
class VXExploreBaseItem;
class VXExploreService;
class BRFocusStackMgr;
class VXImageCache;
class VXImageCacheCollection;
class VXImageCacheParams;
class VXNDService;
class VXPreviewSvc;
class VXPreviewSvcParams;
class VXPreviewSvcEntry;
class PCStackSettings;
class VXPhotoLocation;
class SXExternalEditorItemProvider;
class VXQtPath;
struct VXImage;
struct VXProgress;
struct VXNDServiceRecord;

class BRController : public QObject,
                     public IBRController,
                     public IBRDetailViewOwner,
                     public IPreviewSvcDiskCacheProvider,
                     public IVXPresetBrowserListener,
                     public QScriptable {
    Q_OBJECT
public:
    // An operation this product does not offer (the suite's merges and
    // hand-offs in the product): logged once, answers kVXErrNotSupported.
    static VXResult notInThisBuild(const char* operation);
    // Preview modes of the preview-mode combo box (its item data).
    enum PreviewMode : int32_t { kPreviewModeFast = 1, kPreviewModeAccurate = 2 };

    explicit BRController(KMFHost* host);
    ~BRController() override;

    // Process-wide seams (see brcontrollerneighbours.h); empty members keep
    // their defaults.
    static void setNeighbours(const BRControllerNeighbours& neighbours);
    static const BRControllerNeighbours& neighbours();

    // Second phase of construction, with the host's grid view; once.
    VXResult startup(QGraphicsView* gridView);
    VXResult activate();
    VXResult deactivate();
    void shutdown();

    // The grid controller's part in the handlers (not owned; null clears).
    void setGridLink(IBRGridLink* link) { mGridLink = link; }
    IBRGridLink* gridLink() const { return mGridLink; }

    // ---- IBRController
    int32_t previewSvcClientID() override { return mPreviewSvcClientID; }
    bool isGroupingEnabled() override;
    KMFHost* host() override { return mHost; }
    BRGridController* gridController() override { return mGridController.get(); }
    bool isShuttingDown() override { return mShuttingDown; }
    void setRefreshOnActivate() override;
    bool editMetadata(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit) override;
    void locationChanged() override;
    // Tells in the grid (and once in the log) that a shown folder cannot be
    // read; an empty path or a readable folder clears the message.
    void showFolderReadability(const VXQtPath& folder);
    void updateNavigationButtons() override;
    void pausePreviews(bool pause) override;
    void setSortParams(const VXExploreSortParams& params) override;
    VXExploreSearchNode* searchNode() override;
    void setSearchNode(VXExploreSearchNode* node) override;
    VXExploreSearchNode* currentSearchNode() override;
    void applySearchNode(VXExploreSearchNode* node) override;
    BRModelAdaptor* browserModel() override { return mModel.get(); }
    // The detail view's iterator over the main grid (null without a grid).
    BRDetailViewIterator* detailViewIterator() override { return mDetailIterator.get(); }
    // The detail view's controller (null without a grid or before start-up).
    BRDetailViewController* detailViewController() const { return mDetailView.get(); }
    // The locations being opened (an open that finds it empty does the work).
    BRPendingKeyStack& pendingKeys() { return mPendingKeys; }
    void cancelPreviewRequests(const QList<VXExploreKey>& keys) override;
    VXResult rotate(const QList<VXExploreKey>& keys, int32_t direction) override;
    bool hasPhotoSettings(const VXExploreKey& key) override;
    bool hasPhotoSettingsFlag(const VXExploreKey& key) override;
    int32_t checkFavoritePreviews(const QList<VXExploreKey>& keys) override;
    // The main grid's re-ranking after it scrolled reaches the catalog's
    // preview jobs too.
    int32_t reprioritizePreviewJobs(const QList<VXExploreKey>& keys) override;
    // The catalog's preview generator (null before start-up, after shutdown
    // and without a catalog or preview service) and its strategy (null
    // unless the setting "IndexingLevel" is 1).
    BRPreviewGeneratorBridge* previewGeneratorBridge() const { return mPreviewBridge; }
    BRSelectableFavoriteStrategy* favoritePreviewStrategy() const { return mFavoriteStrategy; }
    VXResult dropUrls(const VXExploreKey& targetKey, const QList<QUrl>& urls, bool undoable) override;
    void openDetailView() override;
    BRViewLocation* viewLocation() override { return mViewLocation; }

    // ---- IBRDetailViewOwner (brcontrollerdetail.cpp)
    void detailViewPrevious() override;
    void detailViewNext() override;
    // The detail view in the layout the host has now (the callers choose
    // it); openDetailView is the grid's way in, with the remembered layout.
    void showDetailView() override { switchToDetailView(); }
    void selectionInfo(int32_t* selected, int32_t* photos) override;
    VXResult syncDetailIterator() override;
    // Leaves the detail view (to the grid, compare or map).
    void leaveDetailView();
    // The detail view draws for the monitor that shows it.
    void updateDetailViewDisplayProfile();
    VXResult editMetadataAndRefresh(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit,
                                    bool refresh) override;
    VXResult searchForKey(const VXExploreKey& key, bool& matches) override;
    // Whether each item (read already) belongs to the search shown now.
    // When the search cannot be checked, the failure's code (the items
    // that could not be checked answer false, and the grid says why).
    VXResult matchShownSearch(const QList<VXExploreBaseItem*>& items, QList<bool>* matches);
    void resort(int32_t sortType) override;
    void onDetailSelectionChanged() override;
    IBRViewStrategy* currentViewStrategy() override;
    bool returnToRememberedView() override;
    void forgetRememberedView() override { mRememberedView = -1; }

    // ---- View strategies and the preview opener (brcontrollerstrategies.cpp)
    //
    // One strategy per kind of source, made at start-up; the current one is
    // the entry of the current type (none for type 0). The opener opens
    // containers in the grid through them.
    BRPreview* preview() const { return mPreview.get(); }
    BRViewStrategyType currentViewStrategyType() const { return mViewStrategyType; }
    // Strategies in ascending match order (ties by type); 0 when none
    // handles the key.
    BRViewStrategyType strategyTypeForKey(const VXExploreKey& key);
    // The old strategy is deactivated and the new one activated, unless the
    // type is current already and force is false.
    void setViewStrategyType(BRViewStrategyType type, bool force);
    IBRViewStrategy* viewStrategy(int32_t type) const;
    // What the strategies and the opener use of this controller.
    IBRViewStrategyController* strategyController() const;

    // ---- Selection queries (brcontrollerselection.cpp)
    //
    // The keys a command acts on: the detail view's photo, else in compare
    // the grid's most selected photo, else the grid selection (all items,
    // or only the supported photos); with groups, the JPEG partners grouped
    // with RAW keys are appended.
    QList<VXExploreKey> targetKeys(bool all, bool withGroups);
    QStringList targetGuids(bool all, bool withGroups);
    // all: every selected item; otherwise only the supported photos.
    QList<VXExploreKey> selectedKeys(bool all);
    QList<VXExploreKey> supportedSelectionKeys();
    VXExploreKey mostSelectedKey();
    // The photo the detail view shows (empty without one).
    VXExploreKey detailCurrentKey();

    // ---- Shared metadata of the selection (brcontrollermetadata.cpp)
    //
    // The record merged over the selected photos, which the metadata pane
    // shows; null clears it. Either way the pane is told to read it again.
    void setSharedMetadata(const VXExploreMetadataProperties* record);
    // metacmd: the name the metadata commands know the shared record by.
    void setCombinedMetadata(const VXExploreMetadataProperties* record) { setSharedMetadata(record); }
    bool hasSharedMetadata() const { return mSharedMetadata.has_value(); }
    const std::optional<VXExploreMetadataProperties>& sharedMetadata() const { return mSharedMetadata; }

    // ---- Metadata edits (brcontrollermetadata.cpp)
    //
    // One field of the keys' metadata as one undoable edit (the metadata
    // pane's and the keyword drops' entry). Several keys are confirmed
    // first; a refused confirmation has the pane show the stored values
    // again. False when nothing was pushed. `confirmed`: the caller asked
    // already (one question for several edits made as one step).
    bool editMetadataField(int32_t type, const QVariant& value, const QList<VXExploreKey>& keys,
                           bool confirmed = false);
    // The same for the keys a command acts on (with RAW+JPEG partners).
    bool editMetadataFieldOfTargets(int32_t type, const QVariant& value);
    // Asks before more than one photo changes, while the setting
    // "BrowseShowEditMultipleMetaDataWarning" holds; false only on Cancel.
    // Ticking "Don't show this again" turns the setting off either way.
    bool confirmMetadataChange(const QList<VXExploreKey>& keys);
    // Stores the metadata of the photo of `key` as a new preset (the user
    // names it) and tags the target photos with it; 0 and nothing without
    // a valid key or item, 1007 when the user cancelled.
    VXResult saveMetadataPreset(const VXExploreKey& key, QString* identifier);
    // Lets the user choose a metadata preset and deletes it; its name is
    // written to `name` and its identifier to `identifier` (the metadata
    // pane unlinks the photos tagged with it). 0 when the user cancelled.
    VXResult deleteMetadataPreset(QString* name, std::string* identifier = nullptr);
    // The message shown when a typed GPS text cannot be read.
    void showGpsFormatError();
    // The metadata title and the record shared by the photos and videos
    // among the keys.
    void updateMetaDataInfo(const QList<VXExploreKey>& keys);

    // The texts of the metadata pane, read from the shared record (empty
    // without one).
    bool hasMetadata() const { return hasSharedMetadata(); }
    QString metadataTitle() const { return mMetadataTitle; }
    QString contactAddress() const;
    QString contactCity() const;
    QString contactCountry() const;
    QString contactEmail() const;
    QString contactPhone() const;
    QString contactPostalCode() const;
    QString contactState() const;
    QString contactWebsite() const;
    QString copyright() const;
    QString copyrightURL() const;
    QString creditLine() const;
    QString description() const;
    QString descriptionWriter() const;
    QString exposureProgram() const;
    QString flash() const;
    QString gps() const;
    QString headline() const;
    QString instructions() const;
    QString intellectualGenre() const;
    QString jobIdentifier() const;
    QString jobTitle() const;
    QString locationCity() const;
    QString locationCountry() const;
    QString locationState() const;
    QString meteringMode() const;
    QString model() const;
    QString sceneCode() const;
    QString source() const;
    QString subjectCode() const;
    QString sublocation() const;
    QString title() const;
    QString usageTerms() const;
    QString userComments() const;
    QString whiteBalance() const;
    QString metadataTemplateGUID() const;
    // Whole metres (feet where the locale is not metric), rounded half up.
    QString altitude() const;
    QString captureDateText() const;
    QString colorProfile();
    QString creator() const;
    QString dimensions() const;
    QString gpsDirection() const;
    QString exposure() const;
    QString exposureBias() const;
    QString focalLength() const;
    QString focusDistance() const;
    QString iso() const;
    QString keywords() const;
    QString lens() const;

    // The test route's hands on the metadata pane: one field of the target
    // photos, and every text by its name ("hasMetadata" "true"/"false").
    Q_INVOKABLE bool editTargetsMetadataField(int type, const QVariant& value);
    Q_INVOKABLE QVariantMap metadataTexts();
    Q_INVOKABLE void refreshMetadataInfo();
    // metacmd: the test route's hands on the metadata commands
    // (brcontrollermetadatacmds.cpp). Each edit goes onto the browse undo
    // stack as the user's would; paths are catalogued items (photos or
    // folders).
    Q_INVOKABLE bool editPathsMetadataField(const QStringList& paths, int type, const QVariant& value);
    // A bulk edit of the target photos from a record's fields ("rating",
    // "headline", "title", "description", "keywords": a list), as applying a
    // metadata preset makes.
    Q_INVOKABLE bool applyMetadataRecordToTargets(const QVariantMap& fields);
    Q_INVOKABLE bool redoBrowse();
    // The catalog's values of one item: "rating", "label", "userFlag",
    // "title", "headline", "description", "keywords", "hierarchicalKeywords"
    // and, for a folder, "displayColor"; empty when it is not catalogued.
    Q_INVOKABLE QVariantMap catalogMetadataOfPath(const QString& path);
    // Reads the selection's metadata from the files after the confirmation,
    // as the menu command does; its result code.
    Q_INVOKABLE int readMetadataOfSelection();
    // Presses Cancel on the running shared progress; false when none runs.
    Q_INVOKABLE bool cancelRunningProgress();

public slots:
    void onKeywordDropped(const QString& keyword, const VXExploreKey& target);
    void onReadMetadataFromPhoto();
    void onSaveMetadataPreset();
    void onDeleteMetadataPreset();
    void setLocationFromGps();
    void onUpdateMetaDataInfo(const QList<VXExploreKey>& keys);

private:
    QString sharedText(QString VXExploreMetadataProperties::*field) const;
    // Puts a prepared metadata edit onto the browse undo stack, which runs
    // it; true only when the edit was made (brcontrollermetadata.cpp).
    static bool pushMetadataEdit(BRUndoCmdEditMetaData* command);
    QString mMetadataTitle;

public:
    // ---- Preview disk caches (brcontrollerpreviews.cpp)
    //
    // Two caches below the verified browse disk-cache folder (and the
    // product's sub-folder): the primary "FastBrowse" one, bounded by the
    // size limit and present only while the setting "BrowseDiskCacheEnabled"
    // holds, and the secondary "WatchedContent" one, always made. Every
    // operation uses the caches that are present.
    VXResult makeDiskCacheParams();
    VXResult createWatchedContentCache();
    Q_INVOKABLE int setDiskCacheEnabled(bool enabled);
    // The caches of one photo for the preview service; the caller releases
    // it. Null when no cache exists or the key is empty.
    VXImageCacheCollection* createCacheCollection(const VXExploreKey& key, VXExploreBaseItem* item);
    bool cacheCollectionForKey(const VXExploreKey& key, const QString& clientName,
                               VXImageCacheCollection** collection, bool* keepFavorite) override;
    // The primary cache answers only at the level asked for; otherwise the
    // secondary cache answers at whatever level it has.
    VXResult readCachedPreview(const VXExploreKey& key, int32_t previewType, int32_t level,
                               const QString& variant, VXImage** image) override;
    VXResult invalidateCachedPreview(const VXExploreKey& key, bool allEntries, bool invalidateService);
    VXResult invalidateCachedPreview(const VXExploreKey& key, bool allEntries, bool invalidateService,
                                     bool clearLocal);
    VXResult invalidateCachedPreviewsOnly(const VXExploreKey& key, bool allEntries, bool invalidateService,
                                          bool clearLocal);
    void removeFromDiskCaches(const VXExploreKey& key);
    VXResult renameInDiskCaches(const VXExploreKey& oldKey, const VXExploreKey& newKey);
    // Worker thread of the move command: the cache moves below root, keeping
    // the product sub-folder and its name.
    VXResult movePrimaryDiskCache(const VXQtPath& root, VXProgress* progress);
    VXResult moveSecondaryDiskCache(const VXQtPath& root, VXProgress* progress);
    // The debug dump: asks for a folder, then writes the indexes there.
    void saveDiskCacheDatabases();
    // Writes the dumps into a folder under new names (never over a file,
    // never into the application's own folders); written lists the files.
    VXResult saveDiskCacheDatabasesTo(const QString& folder, QStringList* written);
    VXResult upgradeImageCaches() { return runCacheUpgrade(); }
    VXResult makePreviewParams(const VXExploreKey& key, VXPreviewSvcParams** params);
    void armKickStartTimer();
    // After a photo was rendered anew elsewhere (brcontrollerpreviewentry.cpp):
    // the photo's GUID leaves the reprocess list (its previews are fresh
    // already), and the grid takes the entry's preview for its display
    // profile, whether it holds the key or not when force is non-zero.
    void removePendingPath(const QString& guid);
    void updatePreviewEntry(VXPreviewSvcEntry* entry, const QString& settingsId, int32_t force);
    VXImageCache* primaryDiskCache() const { return mPrimaryCache; }
    VXImageCache* secondaryDiskCache() const { return mSecondaryCache; }
    VXImageCacheParams* primaryDiskCacheParams() const { return mPrimaryParams; }
    VXImageCacheParams* secondaryDiskCacheParams() const { return mSecondaryParams; }
    QTimer* kickStartTimer() const { return mKickStartTimer; }

    // ---- Selection handling and the status text (brcontrollerselection.cpp)
    //
    // What the grid's selection drives: the views, the navigator, the tool,
    // Reset All and module buttons, the item-count text of the options bar.
    // Views that are not there (detail, compare, map, second windows, the
    // keywords pane) are skipped.
    struct SelectionSummary {
        bool singleContainer = false; // exactly one item selected, a container
        bool allPhotos = false;
        bool allPreviewsValid = false;
        bool allContainers = false;
        int32_t supportedCount = 0;
        int32_t selectedCount = 0;
        int32_t containerCount = 0;
        int32_t photoCount = 0;
        int32_t videoCount = 0;
        int32_t keyPhotoCount = 0;
    };
    // Whether a selection can be printed: photos, each with a usable
    // preview (File > Print, Ctrl+P and the right column's Print button).
    static bool isPrintable(const SelectionSummary& s) { return s.photoCount > 0 && s.allPreviewsValid; }
    bool canPrintSelection();
    void updateForSelection() override;
    void onCurrentKeyChanged() override;
    void gridCounts(const QList<VXExploreKey>& keys, BRKeyTypeCounts& counts) override;
    // The selection becomes exactly the key; the filmstrip follows.
    void selectKey(const VXExploreKey& key);
    void setSelectedKeys(const QList<VXExploreKey>& keys, int32_t flags, bool clearFirst);
    // Keys about to disappear: the grid moves its selection past them.
    void advanceSelectionAfterRemoval(const QList<VXExploreKey>& keys);
    // Fills the summary of the grid's selection; perKey, when given, runs
    // for every selected key (containers included).
    void selectionInfo(SelectionSummary& summary,
                       const std::function<void(const VXExploreKey&)>& perKey = nullptr);
    void updateStatusText();
    void updateEditButtons();
    // The item-count text for a view (the view modes of viewModeChanged):
    // the selected count, the detail iterator's count and the current
    // photo's 1-based place in it, the grid's item count, and the current
    // photo's index in the sorted selection (-1 when it is not in it).
    enum ViewMode : int32_t {
        kViewModeGrid = 0,
        kViewModeDetail = 1,
        kViewModeDetailFilmstrip = 2,
        kViewModeCompare = 3,
        kViewModeMap = 4
    };
    struct StatusTextState {
        int32_t viewMode = kViewModeGrid;
        int32_t selected = 0;
        // The detail view's walk: its entries, the 1-based place of its photo
        // among the photos of the walk, the grid's item count.
        int32_t iteratorCount = 0;
        int32_t iteratorPosition = 0;
        int32_t total = 0;
        int32_t currentIndexInSelection = -1;
        // The photos of the walk when folders are among its entries (-1: all
        // of them are photos).
        int32_t iteratorPhotos = -1;
    };
    static QString statusTextFor(const StatusTextState& state);
    // The "Total" of the status text (the grid's item count).
    // The grid's shown items, as the options bar counts them.
    int32_t gridItemCount() const;
    // The views the selection refreshes: the flags the view switches set.
    void setCompareViewShown(bool shown) { mCompareViewShown = shown; }
    void setMapViewShown(bool shown) { mMapViewShown = shown; }

    // ---- Ratings, colour labels and likes (brcontrollertags.cpp)
    //
    // One undoable edit of the keys; true when it was pushed. The one-key
    // forms take the JPEG grouped with a RAW key along.
    bool setRating(const VXExploreKey& key, int32_t rating) override;
    bool setRating(const QList<VXExploreKey>& keys, int32_t rating) override;
    bool setColorLabel(const VXExploreKey& key, const QString& label) override;
    bool setColorLabel(const QList<VXExploreKey>& keys, const QString& label) override;
    bool setLikeState(const VXExploreKey& key, int32_t state) override;
    bool setLikeState(const QList<VXExploreKey>& keys, int32_t state) override;
    // The like state of a like-menu text or a like shortcut's keys; -1 for
    // one the table does not know (such a request changes nothing).
    int32_t likeStateForMenuText(const QString& text);
    int32_t likeStateForKeys(const QKeySequence& keys);
    // Raised by the menu handlers while they run: their edits advance.
    bool autoAdvanceFlag() const { return mAutoAdvance; }
    // Steps after an edit with auto-advance: forward after the redo (unless
    // the photo left the filtered grid), back after the undo.
    void advanceAfterEdit(const QList<VXExploreKey>& keys);
    void retreatAfterEdit();
    // editMetadata, then the grid shows the values.
    bool editAndShow(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit);

    // ---- Invokable by the test route: tags, status text, undo
    Q_INVOKABLE bool rateSelectionFromMenu(int stars);
    // The code of the last metadata edit made through the controller (0 when
    // it was stored).
    Q_INVOKABLE int lastEditResult() const { return mLastEditResult; }
    Q_INVOKABLE bool labelSelectionFromMenu(const QString& label);
    Q_INVOKABLE bool likeSelectionFromMenu(const QString& menuText);
    Q_INVOKABLE QString statusText() const;
    // The sentence the grid shows in place of photos ("" when none): a
    // shown folder that cannot be read says so, and why.
    Q_INVOKABLE QString gridMessage() const;
    Q_INVOKABLE int selectedCount() const;
    Q_INVOKABLE bool undoBrowse();
    Q_INVOKABLE int browseUndoCount() const;
    // Catalogues a folder and shows its photos in the grid (every photo,
    // the plain search); the number shown, -1 when it cannot be opened.
    Q_INVOKABLE int openFolderInGrid(const QString& path);
    // The selection becomes the photos at these paths the grid shows; how
    // many were selected.
    Q_INVOKABLE int selectPaths(const QStringList& paths);
    // A time-lapse of the photos at these paths with the reference photo,
    // built with the parameters' JSON (empty: the dialog asks, through the
    // dialog seam); once the build ended (in the foreground or the
    // background): {"result": code, "path": the movie}.
    Q_INVOKABLE QString createTimelapse(const QStringList& paths, const QString& referencePath,
                                        const QString& paramsJson);
    // A focus stack of the photos at these paths with the current photo,
    // the dialog driven by the steps' JSON array (BRFocusStackDlg::
    // applyAction; without steps the dialog waits for the user): the
    // dialog's state, {"result", "savedPath", "savedKey", "warningShown",
    // "near", "far", "included", "previews", ...}.
    Q_INVOKABLE QString createFocusStack(const QStringList& paths, const QString& currentPath,
                                         const QString& actionsJson);
    // A panorama of the photos at these paths named after the key photo,
    // the dialog driven by the steps (SXPanoramaDlg::applyAction): {"result",
    // "savedPath", "matches" (how often photos were matched), "projection",
    // "edges", "size", "restitches", "message", ...}.
    Q_INVOKABLE QString createPanorama(const QStringList& paths, const QString& keyPath,
                                       const QString& actionsJson);
    // One panorama per folder: {"result", "created": paths, "log": lines}.
    Q_INVOKABLE QString runPanoramaBatch(const QStringList& folderPaths);
    // Opens the detail view on the grid's photo (as Space does); whether it
    // shows.
    Q_INVOKABLE bool openDetailViewOnSelection();
    // The detail view's photo and how far it is loaded: "<file name> <zoom
    // state> <loaded level>" (zoom 2 fit, 3 actual pixels; level 4 a preview
    // at least the view's size, 5 full size); empty while it is not shown.
    Q_INVOKABLE QString detailViewState();
    // For the test route: the detail view as drawn now, written as PNG to
    // `path`; false while it is not shown.
    Q_INVOKABLE bool saveDetailView(const QString& path);

    // ---- Plug-in facing
    void pausePreviewWatcher(bool pause);
    void setReprocessTimerPaused(bool paused);
    void startSidecarConflictTimer();
    Q_INVOKABLE void selectHostTab(const QString& name);
    void switchLeftPanelLayout(int32_t tab);
    // Shows the grid (escape from the detail view).
    void showGridView();
    // Shows the compare view for the grid's selection; false (and the view
    // unchanged) when the selection cannot be compared.
    bool openCompareView();
    // The view buttons of the window: 0 grid, 1 detail, 2 detail with the
    // filmstrip, 3 compare, 4 map; whether the view shows.
    Q_INVOKABLE bool switchToViewMode(int mode);
    // The compare view's photos and their load states ("<name>:<state>"
    // each, in position order); empty while it is not shown.
    Q_INVOKABLE QString compareViewState();
    // For the test route: the compare view as drawn now, written as PNG to
    // `path`; false while it is not shown.
    Q_INVOKABLE bool saveCompareView(const QString& path);
    // The zoom slider's drag as a user's hand makes it (press, moves to
    // slider values in percent, release); whether the slider is there.
    Q_INVOKABLE bool pressZoomSlider();
    Q_INVOKABLE bool moveZoomSlider(int value);
    Q_INVOKABLE bool releaseZoomSlider();
    // The compare view's renders and zooms: "renders <n>" then, per layer
    // in position order, "<percent shown>%<z when its zoom runs>"; empty
    // while the view is not shown.
    Q_INVOKABLE QString compareViewZoomState();
    BRCompareController* compareController() const { return mCompareController.get(); }
    // The map view: shown for the current photo; the filmstrip's rating,
    // label and flag commands act on the whole selection while it shows.
    void showMapView();
    BRMapViewController* mapController() const { return mMapController.get(); }
    bool isMapView() const { return mMapViewShown; }
    void setFilmstripActsOnSelection(bool wholeSelection) { mFilmstripActsOnSelection = wholeSelection; }
    bool filmstripActsOnSelection() const { return mFilmstripActsOnSelection; }
    // A pinch on the grid (the grid view hands its gesture events over):
    // the size slider follows the value it had when the pinch started,
    // divided by the pinch's scale, within its range.
    void gridPinchGesture(QGestureEvent* event);
    // One pinch step: its state and its scale since it started.
    void gridPinch(Qt::GestureState state, double totalScale);
    bool isDetailView() const { return mDetailViewShown; }
    bool showSubfolders() const { return mShowSubfolders; }
    QString detailPhotoName() const { return QString(); }
    void saveViewLocation(BRViewLocation* location, bool withSelection);
    void onDeleteSelectionClicked();
    void removeSelectionFromAlbum(bool confirm);
    void showNimbrelDebugInfo();
    // The diagnostics switch "browse"/"sync_debug", read again.
    void readSyncDebugOption();
    bool syncDebug() const { return mSyncDebug; }

    // ---- Reprocess lists (any thread): the GUID is appended unless present.
    void addToReprocessList(const QString& guid);
    void addToProcessedList(const QString& guid);
    QStringList reprocessList() const;
    QStringList processedList() const;

    // ---- Catalog and settings batches (GUI thread; the listeners queue
    // them here).
    void onCatalogServiceMessages(const VXExploreServiceChanges& changes);
    void onSettingsServiceMessages(const QList<VXNDServiceRecord>& records);

    // ---- What tests and scripts read
    bool isActive() const { return mActive; }
    bool isStarted() const { return mStarted; }
    TessolBrowseOptionsBar* browseOptionsBar() const;
    // The folders pane's tree, made at start-up (null before and after).
    BRFoldersPaneModel* foldersModel() const { return mFoldersModel.get(); }
    // The metadata pane, made at start-up; the host's panes column holds
    // it (null before start-up and once the window took it down).
    BRMetaDataPane* metaDataPane() const;

    // ---- Folders pane (brcontrollerfolderspane.cpp)
    // The pane over the folders tree, made at start-up (null before and
    // after); the left column holds it.
    BRFoldersPane* foldersPane() const;
    Q_INVOKABLE QObject* foldersPaneObject() const;
    // Cataloging through the pane: with the confirmation, undoably.
    VXResult addCatalogFolders(const QList<VXQtPath>& paths);
    // Without the confirmation dialog: added at once, standard previews,
    // nothing published, no boxes.
    VXResult addCatalogFoldersUnconfirmed(const QList<VXQtPath>& paths);
    // "+" of the menus: asks for a folder to catalog (a favourite in the
    // favourites mode).
    void addCatalogFolder();
    void onAddFavorite();
    void removeCurrentlySelectedCatalog();
    // A new folder under the tree's folder when the tree has the focus.
    bool addSubfolderInFoldersPane();
    // The pane's choice: the source and folder to show.
    void onFoldersPaneFolderChanged(const BRPhotoSource& source, const VXQtPath& path,
                                    const QString& keyText);

    TessolToolButton* exportButton() const;
    QList<TessolToolButton*> gettingStartedTiles() const;
    BRNDMenuContext* ndMenuContext() const { return mNDMenuContext; }
    // The left-pane layout last chosen: true for the full one (with smart
    // albums).
    bool leftPanelLayoutIsFull() const { return mLeftLayoutFull; }
    QTimer* reprocessTimer() { return &mReprocessPhotoPreviewsTimer; }
    bool hasCatalogListener() const { return mESListener != nullptr; }
    bool hasSettingsListener() const { return mNDListener != nullptr; }
    bool hasNimbrelListener() const { return static_cast<bool>(mStopNimbrelListener); }
    // How many reprocess runs reached the preview service, and the GUIDs of
    // the last one.
    int32_t reprocessRuns() const { return mReprocessRuns; }
    QStringList lastReprocessed() const { return mLastReprocessed; }
    // Enabled states of the export button (stand-alone or catalog host, a
    // supported selection).
    void updateToolButtons();

    // ---- Invokable by the test route
    Q_INVOKABLE QString currentViewKey() const;
    Q_INVOKABLE QString currentFolder() const;
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();
    Q_INVOKABLE void setShowCellID(bool show);
    Q_INVOKABLE bool isControllerActive() const { return mActive; }
    Q_INVOKABLE int previewModeSetting() const;
    // The host's preview-mode combo box: its current index (-1 without
    // one), its item count, and choosing an item as the user would.
    Q_INVOKABLE int previewModeIndex() const;
    Q_INVOKABLE int previewModeCount() const;
    Q_INVOKABLE void choosePreviewModeIndex(int index);
    Q_INVOKABLE QStringList pendingReprocessGuids() const { return reprocessList(); }
    Q_INVOKABLE bool exportButtonVisible() const;
    // Whether the pane of that id ("BRFoldersPane", "BRAlbumsPane",
    // "BRFilterPane", "BRRecentPane", "BRMetaDataPane") is expanded and
    // shown in the host's column: "expanded", "collapsed", "hidden" or ""
    // when there is no such pane.
    Q_INVOKABLE QString paneState(const QString& paneID) const;
    // The main grid's scrolling-controls option (-1 without a grid) and the
    // host's selected left tab, as the Preferences dialog leaves them.
    Q_INVOKABLE int gridScrollingOption() const;
    // The selected photos handed to the host's export request by their
    // keys, the road a module without the catalog's locations takes (the
    // benchmark's reference for the menu's export); its result code.
    Q_INVOKABLE int exportSelectionThroughHost();
    Q_INVOKABLE QString selectedHostTab() const;
    Q_INVOKABLE int gettingStartedTileCount() const { return mTiles.size(); }

public slots:
    // Pane-state slots: each writes its setting at once.
    void setAlbumsPaneExpanded(bool expanded);
    void setExifPaneVisible(bool visible);
    void setFilterPaneExpanded(bool expanded);
    void setFoldersPaneExpanded(bool expanded);
    void setInfoPaneExpanded(bool expanded);
    void setIptcPaneVisible(bool visible);
    void setKeywordsPaneExpanded(bool expanded);
    void setLocationPaneVisible(bool visible);
    void setMetaDataPaneExpanded(bool expanded);
    void setRecentPaneExpanded(bool expanded);
    void setSmartAlbumsPaneExpanded(bool expanded);
    void setSmartHistoryPaneExpanded(bool expanded);
    void setPublishPaneExpanded(bool expanded);
    void setTetheredShootingPaneExpanded(bool expanded);
    void setPreviewModeVisible(bool visible);

    void onPreviewModeIndexChanged(int index);
    // The size slider one step towards bigger or smaller thumbnails (the
    // grid view's "+"/"=" and "-"/"_" keys).
    void onBiggerGridViewThumbnails();
    void onSmallerGridViewThumbnails();
    void reprocessPhotoPreviews();
    void onImageCacheWriteError(int code);
    void onKickStartCatalog();
    void onFavoritesDiskCacheInventoryFinished();
    void exportSelection();
    // The selected photos' previews are rendered again.
    void onRefreshPreview();
    // Queues the selected photos' previews to be made again; how many.
    int refreshSelectedPreviews();
    // Window-menu toggles: each pane's expanded state turned over (the
    // pane writes its setting); the info toggle turns over the host's
    // navigator.
    void toggleFoldersPane();
    // "Reveal in Folders": the folders pane opens, shows the folder and
    // selects it.
    void revealFolderInFoldersPane(const VXQtPath& folder);
    // One step of the walk to the folder's row (the pane's scan may add the
    // rows later); select: the row becomes the pane's current one.
    void revealFolderStep(const QString& folder, int attempt, bool select);
    // "Reveal in Folders" for the most selected item.
    VXResult revealInFolders();
    void toggleAlbumsPane();
    void toggleFilterPane();
    void toggleRecentPane();
    void toggleMetadataPane();
    void toggleKeywordsPane();
    BRKeywordsPane* keywordsPane() const;
    void toggleInfoPane();
    void leftBrowseTabSelected(const QString& name);
    void onRebuildBreadcrumbs();
    void selectDefaultSource();
    void handleVarnelsyncReset();
    void onResolveSidecarConflicts();

    // ---- Selection slots (brcontrollerselection.cpp)
    void onSelectionChanged();
    void onImageSelectionChanged();
    QList<VXExploreKey> detailViewKeys();
    void ensureGridSelectedItemVisible();
    void onGridViewItemsInitialzied(int count);

    // ---- Rating, label and like menus (brcontrollertags.cpp): the sender
    // is the menu's action ("stars", "label") or a like shortcut.
    void onMenuRatingChanged();
    void onMenuColorChanged();
    void onMenuUserFlagChanged();

    // ---- Catalog and cloud-sync commands (brcontrollercatalog.cpp)
    //
    // Started from the context menu and the browse menus on the GUI thread;
    // each answers its result code (0 when done or when there was nothing
    // to do, 1007 when the user cancelled). The cloud-sync commands tell the
    // user when the service is not available on this computer.
    VXResult onAddCatalog();
    VXResult onCopyToCatalog();
    VXResult onResolveMissingFolders();
    VXResult onResolveDuplicateFolders();
    VXResult onPublish();
    VXResult onPublishWithNimbrel();
    VXResult onUnpublishWithNimbrel();
    VXResult onSyncWithNimbrel();
    VXResult onSyncUploadOriginal();
    VXResult onSyncDownloadOriginal();
    VXResult syncClearBackblaze();

public:
    // Catalogues one folder through the folders pane (confirmed, undoably);
    // the browser then shows it.
    VXResult addCatalogFolder(const VXQtPath& path);
    // The keys that may be copied into a catalogued folder: everything but
    // the cloud-sync service's folders and albums.
    QList<VXExploreKey> copyToCatalogKeys(const QList<VXExploreKey>& keys);
    VXResult publishToNimbrel(const VXExploreKey& key);
    VXResult unpublishFromNimbrel(const VXExploreKey& key);
    // The publish command's run over the key's GUID (the neighbours' hook).
    VXResult runNimbrelPublish(const VXExploreKey& key, bool publish, QWidget* parent);
    // The catalogued folders (tops of missing trees) whose folder is gone
    // from disk, one reference each for the caller (any thread).
    static VXResult findMissingCatalogFolders(VXExploreService* catalog, QList<VXExploreBaseItem*>* folders);
    // The paths the catalog holds more than one folder for (any thread).
    static VXResult findDuplicateFolderPaths(VXExploreService* catalog, QStringList* paths);
    // ---- Invokable by the test route: catalogued folders and their repair
    // Makes the folder a catalogued folder with what it holds; false when
    // it is refused.
    Q_INVOKABLE bool makeCatalogedFolder(const QString& path);
    // How many catalogued folders are gone from disk.
    Q_INVOKABLE int missingCatalogFolderCount();
    // Resolve Missing Folders as the menu runs it; its result code.
    Q_INVOKABLE int resolveMissingFolders() { return onResolveMissingFolders(); }
    // "Copy to my Catalogs..." over the selection (the test route).
    Q_INVOKABLE int copyToCatalog() { return onCopyToCatalog(); }

signals:
    // The selection changed whether it can be printed (the host's Print
    // button follows).
    void printableSelectionChanged();
    void onUpdateFilterSearchTypeSignal();
    void selectDefaultSourceSignal();
    // The catalog said the shown folder or one above it went (queued to
    // onShownFolderGone).
    void shownFolderGoneSignal();
    void rebuildBreadcrumbsSignal();
    void VarnelsyncReset();
    void metadataChanged();
    void newKeyword(const QString& keyword);
    void updateMetaDataPane();
    void deviceConfigChanged();
    void folderBrowsed(VXExploreKey key);
    void folderOpenedSignal(VXExploreKey key);
    void scheduleMetadataUpdate(QList<VXExploreKey> keys);
    void addResultAsyncSignal(VXExploreKey key, bool select);
    // Tells the browse plug-in which left tab was chosen (0 "Browse",
    // 1 "Catalog", -1 another, 2 whenever the legacy tab setting is on).
    void leftBrowseTabNumberSelected(int tab);

private:
    friend class BRControllerESListener;
    friend class BRControllerNDListener;

    // Construction steps that belong to other subsystems.
    void createDiskCaches();
    void releaseDiskCaches();
    void syncDiskCaches();
    VXResult buildDiskCacheParams(const QString& cacheName, bool withQuota, VXImageCacheParams** out);
    void releasePrimaryDiskCache();
    // Start-up steps, in order.
    void startupGridControllerAndView(QGraphicsView* gridView);
    void startupPreviewOpener();
    void startupDetailCompareAndMap();
    void startupDetailView();
    void startupCompareView();
    void startupMapView();
    // The map view stops following the selection (when it shows).
    void leaveMapView();
    // The detail view goes, and the slide show forgets it.
    void releaseDetailView();
    void startupPreviewWatcher();
    void startupPanes();
    void startupBrowseOptionsBar();
    void startupBreadcrumbs();
    void startupPreviewGeneration();
    void shutdownPreviewGeneration();
    // After the catalog's start: the photos of the catalogued folders that
    // have no preview yet are asked for, on a thread of their own that
    // shutdown stops and waits for.
    void startCatalogPreviewWalk();
    void startupFullScreenPreview();
    // Layout.
    void buildGettingStartedTiles();
    void buildModuleToolButtons();
    void removeModuleToolButtons();
    void showTabsAndPanes();
    void connectPreviewModeCombo(bool connectIt);
    // The catalog handler's per-record work.
    void handleCatalogRecord(const VXExploreServiceChange& record, bool* gridChanged);
    void handleChangedItem(const VXExploreServiceChange& record);
    void handleGridRecordReactions(const VXExploreServiceChange& record);
    void settingsCommonStep(const QString& guid);
    // The targeted photos' metadata is read again once the event loop runs;
    // requests made meanwhile are one read of the targets of that moment.
    void scheduleTargetsMetadataUpdate();
    // An operation of a later subsystem: logged once, answers 1025.
    static VXResult notBuilt(const char* operation);
    void logShutdownStep(const char* line);

    KMFHost* mHost = nullptr;
    IBRGridLink* mGridLink = nullptr;
    // The main grid, made at start-up over the host's grid view (which the
    // host owns; watched, since the window may go first).
    std::unique_ptr<BRGridController> mGridController;
    // Walks the main grid for the detail view; goes before the grid.
    std::unique_ptr<BRDetailViewIterator> mDetailIterator;
    // The detail view; goes before the iterator it shows.
    std::unique_ptr<BRDetailViewController> mDetailView;
    std::unique_ptr<BRCompareController> mCompareController;
    std::unique_ptr<BRMapViewController> mMapController;
    // The "Add to Album" submenu's tree, rebuilt each time it is enabled.
    std::unique_ptr<BRAlbumMenuModel> mAlbumMenuModel;
    bool mFilmstripActsOnSelection = false;
    QPointer<BRGridView> mGridView;
    QMutex mDiskFullMutex;
    VXExploreService* mCatalog = nullptr;
    VXNDService* mNDService = nullptr;
    VXPreviewSvc* mPreviewSvc = nullptr;
    int32_t mPreviewSvcClientID = 0;
    BRPreviewGeneratorBridge* mPreviewBridge = nullptr; // one reference
    // Finished preview jobs of the main grid's requests go on to the grid
    // (listening from the grid's start-up until before it goes).
    void startGridPreviewForwarding();
    void stopGridPreviewForwarding();
    std::unique_ptr<IVXPreviewSvcListener> mGridPreviewForwarder;
    BRSelectableFavoriteStrategy* mFavoriteStrategy = nullptr; // one reference
    std::shared_ptr<BRPreviewPriorities> mPreviewPriorities;
    // What the diagnostics configuration's callbacks reach (they outlive
    // the controller: the holder is emptied at shutdown).
    struct PreviewOptionsHolder;
    std::shared_ptr<PreviewOptionsHolder> mPreviewOptions;
    struct CatalogPreviewWalk;
    std::shared_ptr<CatalogPreviewWalk> mCatalogPreviewWalk;
    // Menus (ctxperf): what the "Send to" items ask for the selection.
    std::shared_ptr<SXExternalEditorItemProvider> mSendToProvider;
    bool mActive = false;
    bool mShuttingDown = false;
    bool mStarted = false;
    BRNDMenuContext* mNDMenuContext = nullptr;
    // ---- The host's preset browser (brcontrollerpresetbrowser.cpp): the
    // menu context (one reference), and the browser's listing as the main
    // window set it up (all modules' categories), which browse shows.
    BRPresetBrowserContextMenuContext* mPresetMenuContext = nullptr;
    QStringList mBrowsePresetFilter;
    bool mBrowsePresetThumbs = false;
    bool mPresetBrowserHeld = false;
    void startupPresetBrowser();
    void activatePresetBrowser();
    void deactivatePresetBrowser();
    void releasePresetBrowser();
    BRControllerESListener* mESListener = nullptr;
    BRControllerNDListener* mNDListener = nullptr;
    // ---- Cloud sync: stops the cloud-sync listener (empty when none runs).
    std::function<void()> mStopNimbrelListener;
    // The host may take these widgets into its frame (and delete them with
    // it): they are watched, not owned outright.
    QPointer<TessolBrowseOptionsBar> mBrowseOptionsBar;
    std::unique_ptr<BRFoldersPaneModel> mFoldersModel; // made at start-up
    // Folders pane: the pane and its frame in the host's left column.
    void startupFoldersPane();
    void releaseFoldersPane();
    // Delete from the menus while the folders tree has the focus: the
    // pane's selected folder (true when the pane took it).
    bool deleteFromFoldersPane();
    QPointer<BRFoldersPane> mFoldersPane;
    QPointer<QWidget> mFoldersPaneFrame;

public:
    // ---- Albums pane and the album operations (brcontrolleralbums.cpp)
    BRAlbumsPane* albumsPane() const;
    Q_INVOKABLE QObject* albumsPaneObject() const;
    // The pane's answer; true without the pane.
    bool isTopLevelAlbum(const VXExploreKey& key) const;
    // Photos into an album through the add-to-album command: undoable
    // pushes it onto the browse undo stack, else it runs at once. Files of
    // a kind the catalog does not keep are left out; nothing left: 0.
    VXResult addPhotosToAlbum(const VXExploreKey& album, const QList<VXPhotoLocation*>& locations,
                              bool undoable);
    VXResult addPathsToAlbum(const VXExploreKey& album, const QList<VXQtPath>& paths, bool undoable);
    Q_INVOKABLE void addSelectionToAlbum(const VXExploreKey& album);
    // A new album inside the album shown (the name dialog asks).
    Q_INVOKABLE void onAddSubalbum();
    // Deletes the album selected in the albums pane.
    void deleteSelectedAlbum();
    // The cloud-sync account was reset: the albums pane reads its tree anew.
    void reloadAlbumsPane();
    // The album's members changed: when the grid shows that album (or an
    // album above it with sub-album contents shown), it is rebuilt after the
    // delay. True when a refresh was asked for.
    bool refreshGridIfShowing(const VXExploreKey& album, int32_t delayMs);

    // ---- The "Dates" pane (brcontrolleralbums.cpp)
    BRSmartAlbumsPane* smartAlbumsPane() const;
    Q_INVOKABLE QObject* smartAlbumsPaneObject() const;
    // A date album of the pane by key (one reference for the caller), null
    // for any other key.
    VXExploreSmartAlbum* virtualSmartAlbumCopy(const VXExploreKey& key) const;
    // The smart album commands' roads (test route): the "Smart Album"
    // dialog for a new album, or over the smart album of a key text; each
    // saved step goes on the browse undo stack. 0, or the command's code.
    Q_INVOKABLE int createSmartAlbum();
    Q_INVOKABLE int editSmartAlbum(const QString& key);
    // The catalog smart album the grid shows (none for a date album or any
    // other view), and Album > Edit Smart Album...'s command over it.
    VXExploreKey editableSmartAlbumKey() const;
    int editShownSmartAlbum();
    // The Albums top level in the grid, albums and smart albums selected
    // there by their GUIDs (how many), and the Delete key's command on the
    // selection (test route).
    Q_INVOKABLE int openAlbumsTopLevel();
    Q_INVOKABLE int selectAlbums(const QStringList& guids);
    Q_INVOKABLE void deleteSelection() { onDeleteSelectionClicked(); }

private:
    void startupAlbumsPane();
    void releaseAlbumsPane();
    void startupSmartAlbumsPane();
    void releaseSmartAlbumsPane();
    QPointer<BRAlbumsPane> mAlbumsPane;
    QPointer<QWidget> mAlbumsPaneFrame;
    QPointer<BRSmartAlbumsPane> mSmartAlbumsPane;
    QPointer<QWidget> mSmartAlbumsPaneFrame;
    bool mAlbumCommandRunning = false;
    QPointer<BRMetaDataPane> mMetaDataPane; // made at start-up
    QPointer<QWidget> mMetaDataPaneFrame;   // its header frame in the host's column
    QPointer<BRKeywordsPane> mKeywordsPane; // below it, made at start-up
    QPointer<QWidget> mKeywordsPaneFrame;
    std::unique_ptr<BRModelAdaptor> mModel; // the main grid's model, made at start-up
    BRPendingKeyStack mPendingKeys;
    // Photos the catalog added while a search ran under its progress (a
    // folder being opened catalogues its photos first): looked at together
    // once it has ended (drainDeferredAdds).
    QList<QPair<VXExploreKey, bool>> mDeferredAdds;
    bool mDeferredAddsScheduled = false;
    void drainDeferredAdds();
    // Photos the catalog told of since the event loop last ran (an import
    // tells of a group of copies in one message): they join the grid
    // together, with one layout (drainQueuedAdds).
    QList<QPair<VXExploreKey, bool>> mQueuedAdds;
    bool mQueuedAddsScheduled = false;
    QElapsedTimer mQueuedAddsDrained; // since the last of them joined
    void onAddResultQueued(const VXExploreKey& key, bool refreshGrid);
    void drainQueuedAdds();
    bool holdsAddedPhotos() const;
    QList<QPointer<TessolToolButton>> mTiles;
    QPointer<TessolToolButton> mExportButton;
    // The suite's module tool buttons (Layers, Pano, HDR, Focus, Time) while
    // browse is active.
    QList<QPointer<TessolToolButton>> mModuleToolButtons;
    bool mDetailViewShown = false;
    bool mCompareViewShown = false;
    // The code of the last metadata edit (see editMetadata).
    VXResult mLastEditResult = kVXNoErr;
    bool mMapViewShown = false;
    bool mShowSubfolders = false;
    bool mLeftLayoutFull = true;
    int32_t mRememberedView = -1;
    bool mSyncDebug = false;
    BRViewLocation* mViewLocation = nullptr;
    QList<VXExploreKey> mSidecarConflictKeys;
    QMutex mSidecarConflictMutex;
    QTimer mSidecarConflictTimer;
    mutable QMutex mReprocessMutex;
    QStringList mReprocessList;
    QStringList mProcessedList;
    QStringList mPendingNames; // under mReprocessMutex
    QTimer mReprocessPhotoPreviewsTimer;
    QTimer mPresetBrowserUpdateTimer;
    int32_t mReprocessRuns = 0;
    QStringList mLastReprocessed;
    bool mPreviewComboConnected = false;
    bool mTabConnected = false;
    bool mDiskFullReported = false;
    VXImageCacheParams* mPrimaryParams = nullptr;
    VXImageCache* mPrimaryCache = nullptr;
    VXImageCacheParams* mSecondaryParams = nullptr;
    VXImageCache* mSecondaryCache = nullptr;
    QTimer* mKickStartTimer = nullptr;
    std::optional<VXExploreMetadataProperties> mSharedMetadata;
    bool mTargetsMetadataQueued = false;

    // ---- View strategies and the preview opener
    friend class BRControllerStrategyLink;
    std::unique_ptr<IBRViewStrategyController> mStrategyLink;
    BRViewStrategyMap mViewStrategies;
    BRViewStrategyType mViewStrategyType = kBRViewStrategyNone;
    std::unique_ptr<BRPreview> mPreview;
    // Collapses the strategies' delayed grid refreshes into one.
    QTimer mStrategyRefreshTimer;
    void startupViewStrategies();
    void releaseViewStrategies();

    // ---- Menu bar (brcontrollermenus.cpp): built at the first activation,
    // put into the host's menu bar at every activation, taken out at every
    // deactivation, deleted with the controller.
public:
    BRMenuController* menuController() const { return mMenuController; }

private:
    VXResult activateMenus();
    VXResult deactivateMenus();
    void releaseMenus();
    BRMenuController* mMenuController = nullptr; // one reference

    // ---- Search, filter and sort (brcontrollersearch.cpp)
public:
    // The grid's search again: the current source with the filter pane's
    // criteria; a strategy the criteria need instead takes over first.
    VXResult updateSearch();
    // Every criterion of the filter pane back to its default (the type is
    // handed on, the pane does not use it); the search runs again when
    // search is true. 0 when it is false.
    VXResult resetSearchParams(BRViewStrategyType type, bool search);
    VXResult resetSearchParams(BRViewStrategyType type) { return resetSearchParams(type, true); }
    // A newly catalogued item joins the grid, from the event loop, when it
    // matches the current search; nothing while a location opens. 0.
    VXResult queueAddResult(const VXExploreKey& key, bool refreshGrid);
    VXExploreSortParams sortParams() const;
    // The View menu's folders-first switch and the View and context menus'
    // sort entries (9 ascending, 10 descending, any other a sort type).
    void setSortFoldersFirst(bool on);
    void setSortOption(int32_t id);
    // The options bar's search field (null without a bar).
    QLineEdit* searchEditWidget() const;
    // The filter pane, made at start-up (null before, and once the window
    // took it down).
    BRFilterPane* filterPane() const;
    // The filter pane for the test route (null before it was made), and
    // the pane opened as its header's click opens it.
    Q_INVOKABLE QObject* filterPaneObject() const;
    // The "Keyword List" pane (its rows, ticks, menus and drops).
    Q_INVOKABLE QObject* keywordsPaneObject() const;
    Q_INVOKABLE void showFilterPane() { setFilterPaneExpanded(true); }
    // How many searches updateSearch ran into the grid (tests).
    int32_t searchRuns() const { return mSearchRuns; }

public slots:
    void onFilterPaneParamsChanged();
    void onAddResultAsync(VXExploreKey key, bool refreshGrid);
    // The sort combo box chose an order.
    void sortOptionsClicked(const VXExploreSortParams& params);

private:
    void startupFilterPane();
    void initializeFilterPane();
    // At destruction: a pane the window never took goes with the controller.
    void releaseFilterPane();
    // The filter pane's criteria into a node (nothing while it is off).
    void fillFromFilterPane(VXExploreSearchNode* node) const;
    QPointer<BRFilterPane> mFilterPane;
    // The grid's one sentence, from what there is to say (see
    // refreshGridMessage): a shown folder that cannot be read.
    QString mFolderMessage;
    // Puts the sentence that matters most into the grid: a folder that
    // cannot be read, else a search that could not be run or checked, else
    // the rules that left a filtered grid empty; none clears it.
    void refreshGridMessage();
    QPointer<QWidget> mFilterPaneFrame; // its header frame in the host's column
    // While a location opens, the pane's reset runs no search of its own:
    // the open runs the source's search right after.
    bool mFilterSearchHeld = false;
    int32_t mSearchRuns = 0;
    // The filter node of the shown result (one reference; null before the
    // first search).
    VXExploreSearchNode* mFilterNode = nullptr;
    // The model takes the order the settings kept from the last run.
    void applyStoredSortParams();

    // ---- Navigation (brcontrollernavigation.cpp)
public:
    // Opens a folder path in the grid, or a photo's path: its folder with
    // the photo selected, then the photo in the detail view. Only the
    // outermost of nested opens does the work (the others answer 0).
    VXResult openPath(const VXQtPath& path, bool resetFilter, bool selectFirst);
    // Opens a catalog key: a folder, album or smart album with its first
    // photo selected; a photo (a version through its own file) as a path.
    VXResult openPath(const VXExploreKey& key, bool resetFilter, bool selectFirst);
    // Opens a folder; going up re-selects the folder left when
    // selectPrevious is true. 0 and nothing when it is shown already.
    VXResult openFolder(const VXExploreKey& key, bool selectPrevious);
    // 1005 for an invalid key; the user's own order becomes the date order.
    VXResult openSmartAlbum(const VXExploreKey& key, bool keepSelection);
    VXResult selectAlbum(const VXExploreKey& key, bool force, bool selectFirst);
    // The grid's refresh (the strategies' scheduled one): the shown
    // source's search run again, the selection kept.
    VXResult refreshShownSource();
    // The top levels; -1 when their strategy is missing or of another class
    // (the cloud-sync top level: 1016 and 1026).
    VXResult openTopCatalogs(bool resetSearch);
    VXResult openTopAlbums(bool resetSearch);
    VXResult openTopDrives(bool resetSearch);
    VXResult openCloudSource(bool resetSearch);
    VXResult openTopNimbrel(bool resetSearch);
    // Reopens a remembered location by its type (a folder by its current
    // path, else its stored one). A location of an unknown type, a folder
    // gone since, or any open that fails gives the default source: never a
    // browser without a location. The open's code (0 after the fallback).
    VXResult openStoredLocation(BRViewLocation* stored, bool selectFirst);
    // The key is the shown location, or (with sub-folder contents shown)
    // an item under it; one catalog read, no walk.
    bool isKeyInCurrentView(const VXExploreKey& key);
    // A folder renamed or moved on disk: the location follows when it is
    // the folder or lies inside it (whole path components), whether the
    // catalog already names the new place or the location still holds the
    // old path; the location is saved (BRLocationFollower reports here).
    void followRename(const VXQtPath& oldPath, const VXQtPath& newPath);
    // The source picked in the sources pane.
    // The show-sub-folder-contents option: the user's own order only while
    // it is off (a custom sort becomes the date order when it goes on); the
    // shown source's search runs again. Its code.
    VXResult setShowSubfolders(bool on, bool fromCheckbox = false);
    void setCurrentSource(const VXQtPath& path, int32_t type, const QString& text);
    VXQtPath currentSourcePath() const { return mCurrentSourcePath; }
    int32_t currentSourceType() const { return mCurrentSourceType; }
    bool isOpenInProgress() const { return mOpenInProgress; }
    bool isOpeningPhotoFolder() const { return mSuppressBreadcrumbs; }
    BRBreadcrumbMgr* breadcrumbMgr() const { return mBreadcrumbs; }
    // The shown folder went from the disk: its parent, else the Pictures
    // folder, else the default source; never a grid without a location.
    void openAfterFolderGone(const VXQtPath& parent);
    // The catalog said the shown folder (or one above it) went: the nearest
    // folder still there, unless the location moved on already.
    void onShownFolderGone();
    // Recent-list items carry their key (VXExploreKey::toVariant) in this
    // role.
    static constexpr int kRecentItemKeyRole = Qt::UserRole + 1;
    // The getting-started tiles' actions by name ("openDesktop",
    // "openDefaultLocation", "showTopCatalogs", "showTopDrives",
    // "showCloudSources", "showTopAlbums"); 1025 for another.
    VXResult runTileAction(const QString& action);
    // The test route's hands on navigation: a path opened as the user
    // would (its code), a tile's action, going up one folder with the
    // folder left selected, and where the grid is: "<strategy type>
    // <location type> <path>".
    Q_INVOKABLE int navigateToPath(const QString& path) { return openPath(VXQtPath(path), true, true); }
    // The grid's "Download Original..." on the selection (its answer).
    Q_INVOKABLE int downloadOriginalsOfSelection() { return onSyncDownloadOriginal(); }
    Q_INVOKABLE int runTile(const QString& action) { return runTileAction(action); }
    Q_INVOKABLE int navigateUp();
    Q_INVOKABLE QString navigationState() const;

public slots:
    void jumpToDirSlot(const VXExploreKey& key);
    void onGridViewCurrentPathInvalid(const VXQtPath& parent);
    void onRecentItemClicked(QListWidgetItem* item);
    // A container opened in the grid (double click, Return).
    void onGridContainerActivated(const VXExploreKey& key);
    // The albums and smart albums panes' selections (catalog GUIDs). An
    // empty or unknown album gives the default source; from the detail or
    // compare view the grid comes back with the album.
    void onAlbumSelectionChanged(const VXExploreGlobalID& id);
    int onSmartAlbumSelectionChanged(const VXExploreGlobalID& id);

private:
    // Leaves the nesting stack and clears the open flag on every way out.
    struct OpenScope;
    VXResult openTopLevel(BRViewStrategyType type, bool resetFilterFirst);
    void resetFilterForOpen();
    // The folder, else the Pictures folder; false when neither opened.
    bool openNearestFolder(const VXQtPath& parent);
    // The first source of the default list that opens.
    void openFirstSource();
    void selectAndShowPhoto(const VXExploreKey& key);
    bool mOpenInProgress = false;
    bool mSuppressBreadcrumbs = false;
    BRBreadcrumbMgr* mBreadcrumbs = nullptr; // child of this controller
    QMutex mRecentItemMutex;
    VXQtPath mCurrentSourcePath;
    int32_t mCurrentSourceType = 0;
    QString mCurrentSourceText;
    void startupNavigation();

    // ---- Selection and tags
    // True while a rating, label or like menu handler runs.
    bool mAutoAdvance = false;
    // Like-menu texts and like-shortcut keys -> like state, built on first
    // use.
    QMap<QString, int32_t> mLikeTextStates;
    QMap<QKeySequence, int32_t> mLikeKeyStates;

    // ---- Context menu, menu-item state and developer diagnostics
    //      (brcontextmenu.cpp, brcontrollermenustate.cpp, brcontrollerdebug.cpp)
public:
    // The right-click menu of the grid and the detail view: built anew,
    // run at the view widget's point and deleted afterwards.
    // createGridAndDetailContextMenu builds it without running it (the
    // caller owns it); contextMenuEntries describes it (BRContextMenu::describe).
    QMenu* createGridAndDetailContextMenu();
    Q_INVOKABLE QStringList contextMenuEntries();
    // The right-click menu's entries that are off (in submenus that are
    // on): "name|text|tooltip", the tooltip saying why (empty without one).
    Q_INVOKABLE QStringList contextMenuOffEntries();
    // Triggers the right-click menu's entry of that object name whose text
    // is the one given (an album of "Add to Album", its submenu's title
    // too); false when none is there and enabled.
    Q_INVOKABLE bool triggerContextEntryText(const QString& name, const QString& text);
    BRAlbumMenuModel* albumMenuModel() const { return mAlbumMenuModel.get(); }
    // Triggers the right-click menu's entry of that object name ("ctx…")
    // as a click would; false when it is not there or not enabled.
    Q_INVOKABLE bool triggerContextEntry(const QString& name);
    // Set Directory Preview: the photo marked most becomes the picture of
    // the folder or album shown, as the window then says.
    VXResult setFolderPreviewFromSelection();
    // The survey of the selection and the facts the entries depend on.
    void contextMenuInputs(BRContextMenuSurvey* survey, BRContextMenuFacts* facts);
    // Runs a context-menu entry's command by its name. Commands whose
    // operation is not part of this controller yet answer 1025 (logged once
    // per command); the name is also tried as a slot of this object, so an
    // operation that arrives later as a slot of that name is reached.
    VXResult runContextCommand(const QString& command, QAction* action = nullptr);
    // The settings that the photo's saved edit settings make available
    // (1025, logged once, until the photo-settings operations exist; the
    // settings then stay the defaults).
    VXResult loadAvailableSettings(const VXExploreKey& key, BRContextSettings* settings);
    // A multi-layer layered photo (an unreadable item or no catalog: false).
    bool isMultiLayerPhoto(const VXExploreKey& key);
    // The photo-settings menu's states: enabled flags of the identifiers
    // the rules know; others keep their record and write a warning line.
    void validateSettingsMenuItems(VXNDMenuItemStates& states);
    bool isSortedByEditType(int32_t editType) override;
    bool isFilteredByEditType(int32_t editType) override;
    // Strategy permissions for the browse menus (false without a strategy).
    bool canMakeCatalogedFolder();
    bool canAddSubfolder();
    bool canAddToAlbum();
    bool canCopy();
    bool canDelete();
    bool canEditExternally();
    bool canExport();
    bool canPaste();
    bool canPrint();
    bool canRemoveFromAlbum();
    bool canRename();
    bool canRevealInFolders();
    bool canQuickExport();
    bool canPublish();
    bool canSetColorLabel();
    bool canShowSubfolders();
    // Menus (ctxperf): whether Deselect applies (the detail view always,
    // the compare view with more than one photo selected, else any).
    bool canDeselect();
    // Menus (ctxperf): the "Send to" items for the selection's photos and
    // videos, added to the menu by the external editors' manager (none
    // without it); they hand over the selection of when they are chosen.
    QList<QAction*> addSendToActions(QMenu* menu, int32_t photos, int32_t videos, bool enabled);
    // Menus (ctxperf): the stored export presets as (identifier, name), by
    // name; the export of the selection with one of them (1005 without a
    // selection or an identifier).
    QList<QPair<QString, QString>> exportPresetChoices();
    VXResult exportWithPreset(const QString& presetID);
    // The selection exported again with the presets the export dialog
    // last had enabled (1016 when it never had any).
    VXResult exportWithPrevious();
    // The selected photos exported with those stored presets.
    VXResult exportSelectionWith(const QStringList& presetIDs, bool background);
    // Selection predicates over the current settings.
    bool canPasteSettings(const BRContextSettings& settings);
    bool canPastePreviousSettings(const BRContextSettings& settings);
    bool canSyncSettings(const BRContextSettings& settings);
    bool canSetFolderPreview();
    bool canShowInFileBrowser();
    bool photoCountBetween2And40();
    bool moreThanOneSelected();
    bool selectionBetween2And14();
    bool containersOr2To13Photos();
    bool containersOr2To40Keys();
    bool twoKeysMoreThanOnePhoto();
    bool hasViewTargets();
    bool notBusy();
    bool photoCountBetween1And14();
    // A modal progress runs or the host is busy.
    bool isBusy() const;

    // ---- Developer diagnostics (brcontrollerdebug.cpp)
    static QString itemTypeName(int32_t type);
    // The debug report of one catalog item as HTML; every catalog text in
    // it is escaped. Empty when the item cannot be read.
    QString debugReport(const VXExploreKey& key);
    // Opens a debug window for the key (none when it cannot be read);
    // returns it (null when none opened).
    QWidget* showDebugInfo(const VXExploreKey& key);
    // A report link: "guid=<GUID>" opens that item's window.
    QWidget* openDebugLink(const QUrl& link);
    // The blur-hash test on the grid's most selected photo; the hash made
    // (empty when nothing was done).
    QString createBlurHash();
    Q_INVOKABLE int debugWindowCount() const { return mDebugWindows.size(); }
    Q_INVOKABLE QString debugReportForPath(const QString& path);
    // Developer aid for screenshots: the context menu popped up over the
    // grid's centre, drawn over the window that holds the grid, saved as a
    // PNG; whether it was written. The menu is closed again.
    Q_INVOKABLE bool saveContextMenuShot(const QString& path);
    // The same with the named submenus opened one inside the other
    // ("Add to Album", then an album with sub-albums...).
    Q_INVOKABLE bool saveContextMenuCascadeShot(const QString& path, const QStringList& submenus);
    // The test route's hands: a debug window for a path (the window count
    // after it), a report link clicked in the newest window.
    Q_INVOKABLE int showDebugInfoForPath(const QString& path);
    Q_INVOKABLE int clickNewestDebugLink(const QString& link);
    // The performance overlay's label (not owned); without one the first
    // text makes it over the grid.
    void setPerformanceLabel(QLabel* label);
    void setPerformanceText(const QString& text);
    QString performanceText() const { return mPerformanceText; }

public slots:
    void onGridAndDetailContextMenu(const QPoint& pos);
    void onSyncDebugDialog();
    void onShowItemDebugInfo();
    void onClearRamCache();
    void onLogPerformance() {}

private:
    QList<QPointer<QObject>> mDebugWindows; // the debug windows opened (never deleted by us)
    QPointer<QObject> mPerformanceLabel;    // a QLabel
    QString mPerformanceText;
    // ---- Photo and folder commands (brcontrollerfileops.cpp)
    //
    // Rename, duplicate, delete, copy, paste, new folder and show in the
    // file manager, on the keys of the selection (the detail view's photo
    // while it shows), each through the file-operation service. What the
    // service can undo is undone from the browse undo stack through its
    // proxy; a batch rename empties that stack instead. Nothing runs while a
    // modal progress or a share job runs. GUI thread.
public:
    // The photos and folders a paste, duplicate or restore made become the
    // grid's selection (grid view only), shown.
    void selectFileOperationResult(const SXFileOpItemGroups& groups);
    // A photo's record changed, or it took a new key: the grid cell, the
    // metadata display and the detail view follow.
    void itemChanged(const VXExploreKey& key);
    void itemRenamed(const VXExploreKey& oldKey, const VXExploreKey& newKey);
    // Photos by key into an album, undoably (the add-to-album command).
    VXResult addKeysToAlbum(const VXExploreKey& album, const QList<VXExploreKey>& keys);
    // The files a paste copies go into the one selected folder, else the
    // shown folder; nothing without something to paste.
    void pasteFilesToFolder();
    // The photos on the clipboard (copied in browse, or files copied in a
    // file manager) join the album shown, as one undoable step each way
    // they came; nothing without photos on the clipboard.
    void pastePhotosIntoAlbum();
    // The once-asked question whether a double-click on a photo zooms or
    // edits; the answer goes into the preferences (nothing when closed).
    void askDoubleClickChoice();
    // The test route's hands on the commands (the dialogs answer through
    // the dialog seam): the selection's paths, and the commands by name
    // ("rename", "duplicate", "delete", "paste", "newFolder", "reveal");
    // false for an unknown name. The selection's paths come most selected
    // first.
    Q_INVOKABLE QStringList selectedPaths();
    Q_INVOKABLE bool runFileCommand(const QString& name);
    // Rename as the user would, the rename dialog answered with the name
    // (typed and accepted once it shows); the browse undo count afterwards.
    // With fromContextMenu the grid's context menu's Rename entry runs it
    // (-1 when the entry is not offered or not enabled).
    Q_INVOKABLE int renameSelectionAs(const QString& name, bool fromContextMenu = false);

public slots:
    void onRenameClicked();
    void onDuplicate();
    void onCopySelectionClicked();
    void onPasteClicked();
    void onAddSubfolderClicked();
    void onShowSelectionInFileBrowser();

private:
    // The standard guards: a modal progress or a share job runs.
    bool fileCommandsBlocked() const;
    // Locations of the file operations for catalog keys; a key that gives
    // none is logged and left out (the first failing code is returned).
    VXResult fileOpLocationsForKeys(const QList<VXExploreKey>& keys, QList<SXFileOpLocation>* locations);
    // Selects the path in the grid once the grid shows it.
    void selectPathInGridWhenShown(const VXQtPath& path);
    // Selects the path in the grid if the grid shows it now.
    bool selectPathInGridIfShown(const VXQtPath& path);
    // True while a delete of files runs.
    bool mFileCommandRunning = false;

    // ---- View modes, zoom, thumbnail size and slideshow (brcontrollerviews.cpp)
    //
    // Four views show the current source: the grid, the detail view (one
    // photo, with the host's filmstrip layout or without), compare and the
    // map. Each switch tells the views it enters and leaves, lays the host
    // out, keeps the arrows, view buttons and the slider in step and ends
    // with viewModeChanged. One slider does two jobs: thumbnail columns in
    // the grid, magnification in detail and compare. GUI thread only.
public:
    // No photo to show, or a selection that cannot be compared.
    static constexpr VXResult kNothingToView = 1003;
    // The detail view for the grid's photo; 1003 (logged) when the grid has
    // no photo (the view opens empty), a failing reset or load's code.
    VXResult switchToDetailView();
    void showDetailViewForKey(const VXExploreKey& key);
    void showDetailViewForPath(const QString& path);
    // 1003 (logged, the view unchanged) when the selection cannot be compared.
    VXResult showCompareView();
    bool isGridView() const { return !mDetailViewShown && !mCompareViewShown && !mMapViewShown; }
    bool isCompareView() const { return mCompareViewShown; }
    // The mode shown, as viewModeChanged numbers it.
    int32_t currentViewMode() const;
    int32_t rememberedView() const { return mRememberedView; }
    void enterDetailFromCompare(int32_t index) override;
    // The detail, filmstrip and compare buttons of the host's view-mode widget.
    void setViewModeButtonsEnabled(bool on);
    void showPreviousDetailPhoto();
    void showNextDetailPhoto();
    QString windowTitle() const;
    // True while an open-path operation selects the photo it opened: the
    // detail view's photo notifications wait.
    void setOpeningPath(bool opening) { mOpeningPath = opening; }
    // The zoom slider in detail and compare, the size slider otherwise.
    TessolSmallBigSliderWidget* sizeSlider() override;
    void configureZoomSlider();
    void setupSizeSlider(int32_t value, int32_t minimum, int32_t maximum, const QString& toolTip);
    void applyZoomSliderValue(int32_t value);
    void updateZoomSlider(float magnification);
    bool canEnlargeThumbnails();
    bool canShrinkThumbnails();
    bool slideshowAvailable() const;
    bool canStartSlideshow();
    void showThumbViewOptions();
    // Double-click and the test route: the mode shown and the arrows' states.
    Q_INVOKABLE int viewMode() const { return currentViewMode(); }
    Q_INVOKABLE bool leftArrowEnabled() const;
    Q_INVOKABLE bool rightArrowEnabled() const;

public slots:
    void doubleClickPreviewSlot(VXExploreKey key);
    void onGridViewDoubleClick(VXExploreKey key);
    void onLeftArrowClicked();
    void onRightArrowClicked();
    void onDetailViewImageChanged(VXExploreKey key);
    void onDetailViewSelectionEmpty();
    void loadInfoNavigator(VXExploreKey key);
    // Several photos: the panel shows what they share (one: as above).
    void loadInfoNavigator(const QList<VXExploreKey>& keys);
    void onToggleEnableClippingMask();
    void onToggleEnableFocusPeakingMask();
    void zoomInAtCenter();
    void zoomOutAtCenter();
    void zoomFit();
    void zoomActualPixels();
    void onZoomSliderValueChanged(int value);
    void onUpdateZoomSliderValues(int value, int maximum);
    void onSmoothZoomSliderPressed();
    void onSmoothZoomSliderMoved(int value);
    void onSmoothZoomSliderReleased();
    void onSmoothZoomSliderDidStep(int value);
    void onPinchZoomBegin();
    void onPinchZoomScale(float scale);
    void onPinchZoomEnd();
    void startStopSlideshow();
    void setSlideshowSlideDuration(int seconds);
    void setSlideshowTransition(int transition);

signals:
    // The ViewMode values: 0 grid, 1 detail, 2 detail with the filmstrip
    // layout, 3 compare, 4 map.
    void viewModeChanged(int mode);

private:
    // Connects the two sliders and the views' zoom reports (start-up).
    void startupViewModes();
    // A photo of the grid's selection for the detail view (the grid's first
    // photo when none is selected); false when the grid has none.
    bool ensureDetailPhoto();
    void setNavigatorBrowseHeader(bool on);
    void stepGrid(int key);
    // Whether the host's filmstrip layout was on when the grid was entered.
    bool mFilmstripLayoutMemory = true;
    bool mOpeningPath = false;
    VXExploreKey mNavigatorKey;
    // The selection the info panel shows (empty when it shows one photo).
    QList<VXExploreKey> mNavigatorSelection;
    // A read of the navigator's photo again is queued (its metadata changed
    // in the catalog: the preview service noting its profile and size).
    bool mNavigatorReloadQueued = false;
    // The detail pinch: the magnification at its start, the last and peak
    // scale.
    float mPinchStartMag = -1.0f;
    float mPinchLastScale = 0.0f;
    float mPinchPeakScale = 0.0f;

    // ---- Rotate, photo settings and capture dates (brcontrollerrotate.cpp,
    // brcontrollersettings.cpp)
public:
    // What a rotate run turned, on the GUI thread while its thread waits:
    // the grid takes the new orientation and asks for new thumbnails; the
    // detail view turns the photo it shows.
    void applyRotatedItems(const QList<PCUndoCmdRotateItem>& items);
    void showRotatedPreviews(const QList<PCUndoCmdRotateItem>& items);
    // A photo's previews in both browse disk caches: removed (remove), else
    // only their user references; invalidatePreview drops the preview
    // service's; notifyViews has the grid ask again. 0.
    VXResult purgeCachedPreviews(const VXExploreKey& key, bool remove, bool invalidatePreview,
                                 bool notifyViews);
    // The resets of the selected photos' edit settings, by group (Reset All
    // with Alt held is the fuller reset); paste, paste the previous edit's
    // settings, save the most selected photo's settings as a preset.
    void resetAllSettings();
    void resetDevelopSettings();
    void resetEffectsSettings();
    void resetSkySettings();
    void resetPortraitSettings();
    void resetRetouchingTools();
    void resetLocalAdjustments();
    void resetCrop();
    void resetText();
    void pasteSettings();
    void pastePreviousSettings();
    void saveSettingsAsPreset();
    // The test route's hands on turning: the selected photos (with their
    // grouped partners) turned clockwise (2) or counter-clockwise (3), the
    // code; and a photo's turn as the catalog has it: "<orientation>
    // <width>x<height>", empty for a path the catalog does not know.
    Q_INVOKABLE int rotateSelectedPhotos(int direction);
    Q_INVOKABLE QString photoTurn(const QString& path);
    // What the last settings command gathered for its undoable command.
    int32_t lastResetKind() const { return mLastResetKind; }
    int32_t lastResetScope() const { return mLastResetScope; }
    QStringList lastSettingsTargets() const { return mLastSettingsTargets; }
    // The category the last save-preset dialog proposed (empty: none).
    QString lastProposedPresetCategory() const { return mLastProposedPresetCategory; }

public slots:
    // "Edit Capture Date" for the selection.
    void editCaptureDate();

private:
    QStringList settingsTargetGuids();
    QStringList pasteTargetGuids();
    int32_t resetSettingsOfTargets(int32_t kind, int32_t scope);
    int32_t resetSettingsOfGuids(int32_t kind, int32_t scope, const QStringList& guids);
    // Pastes onto mLastSettingsTargets (the paste dialog first, or all of
    // the archive's groups merged); the code.
    int32_t pasteArchive(const QByteArray& archive, bool withDialog);
    std::function<void()> settingsChangedCallback(const QStringList& guids);
    int32_t pushSettingsCommand(PCUndoCmdPhotoSettings* command);
    int32_t mLastResetKind = 0;
    int32_t mLastResetScope = 0;
    QStringList mLastSettingsTargets;
    QString mLastProposedPresetCategory;

    // ---- Embedding metadata and module hand-offs (brcontrollerhandoff.cpp)
public:
    // Seams of the hand-offs (see brcontrollerhandoff.h); empty members
    // keep their defaults.
    static void setHandOffNeighbours(const BRHandOffNeighbours& neighbours);
    static const BRHandOffNeighbours& handOffNeighbours();
    // The plug-in id of the product's own module (the resize module here);
    // empty when the product has none.
    static QString productModuleID();
    // Opens a photo location in the product's module (the first-run page);
    // the caller keeps its location.
    static VXResult editFileInProductModule(VXPhotoLocation* location);
    // Opens a photo's location in the product's edit target module.
    static VXResult editPhotoAtLocation(VXPhotoLocation* location) {
        return editFileInProductModule(location);
    }
    // The photo locations of the supported selection, in order (one
    // reference each; release them with releasePhotoLocations). Keys
    // without a location are skipped.
    void selectedPhotoLocations(QList<VXPhotoLocation*>* locations);
    static void releasePhotoLocations(QList<VXPhotoLocation*>* locations);
    // The selection's photo locations, released when it goes.
    struct SelectedPhotoLocations {
        explicit SelectedPhotoLocations(BRController* controller) {
            controller->selectedPhotoLocations(&list);
        }
        ~SelectedPhotoLocations() { releasePhotoLocations(&list); }
        SelectedPhotoLocations(const SelectedPhotoLocations&) = delete;
        SelectedPhotoLocations& operator=(const SelectedPhotoLocations&) = delete;
        QList<VXPhotoLocation*> list;
    };
    // Hand-offs to modules this product does not have, and settings
    // commands of the edit module: 1025, logged once.
    VXResult openSelectionInDevelop();
    // The HDR merge of the selected photos, or one HDR photo per selected
    // folder (after a question).
    VXResult createHdr();
    // What follows an accepted merge: the new photo selected in the grid
    // and opened where the dialog said.
    std::function<void(const QString& openIn, const VXExploreKey& result)> hdrCompletion();
    // The focus stack and the panorama of the selection (suite): the
    // managers of the merge folder, the result saved beside the sources and
    // selected (brcontrollermerges.cpp).
    VXResult createFocusStack();
    // File > "Find Similar and Duplicates..." and the Sortelle tile: the
    // wizard (skipped with Shift held), then the find-similar window over
    // the grid's photos; its steps go on browse's undo stack.
    VXResult showFindSimilar();
    VXResult createPanorama();
    VXResult openAsLayers();
    // Photo versions (brcontrollerversions.cpp): one undoable step that makes
    // a version of each photo (SXUndoCmdCreateVersion), placed after its
    // photo in the album shown; `settings` (one archive per photo, else
    // ignored) gives the versions settings of their own. 1005 (logged) for
    // no photos or without the module's undo stack; 1007 when the check
    // refused; otherwise the command's result.
    VXResult createVersions(const QList<VXExploreKey>& keys, const QList<QByteArray>& settings) override;
    // The grid's and detail view's "Create Version": the selected photos.
    Q_INVOKABLE void createVersionForTargets();
    // Test route: versions of the photos at the paths; the command's code.
    Q_INVOKABLE int createVersion(const QStringList& paths);
    // The pending names: the GUIDs of new versions whose photo's previews
    // were copied under their keys and whose grid cells have not yet asked
    // for them. A version leaves the list once the grid that holds it asks
    // for its picture (read from the copies). Any thread.
    void addPendingName(const QString& guid);
    Q_INVOKABLE QStringList pendingNames() const;
    // The time-lapse of the selected photos (suite): the dialog, then the
    // build beside the reference photo (brcontrollertimelapse.cpp).
    VXResult createTimelapse();
    VXResult runFocusStack(BRFocusStackMgr* manager);
    VXResult copySettings();
    // The most selected photo's GUID and its stored edit settings; 1016
    // when it has none, 1005 without a selection or services.
    VXResult mostSelectedEditSettings(QString* guid, QByteArray* archive);
    VXResult syncSettings(bool withoutDialog);
    VXResult syncSettingsWithoutDialog() { return syncSettings(true); }
    VXResult syncSettingsWithDialog() { return syncSettings(false); }
    // Every edit setting of the photos reset as one undo step (Alt held:
    // removed entirely); the context menu's Reset Settings.
    VXResult resetPreset(const QStringList& guids);
    // The most selected photo's stored settings (the groups chosen in the
    // update-preset dialog) saved into the preset (empty: the preset
    // browser's selected one). 1016 without a preset or stored settings,
    // 1007 when the dialog is cancelled; a preset saved from settings that
    // cannot be read stays as it was.
    VXResult updatePresetFromPhoto(const QString& presetPath);
    VXResult updatePresetBrowserTarget();
    // The host's preset browser while browse is active: a double click on a
    // preset applies it to the selection (an empty identifier does
    // nothing): the preset is merged into the target photos' saved edit
    // settings as one undo step (layered photos of several layers are left
    // out; with only those a warning says so and nothing is pushed). 1003
    // for a preset without edit settings (a warning says so).
    VXResult applyPresetById(const QString& presetId, int32_t mode) override;
    VXResult applyPresetToSelection(const QString& presetId);
    // Creates the apply-preset command for the photos (GUIDs) and pushes it
    // onto browse's undo stack (its redo applies the preset), with the same
    // warnings and codes.
    VXResult presetApplied(const QString& presetId, const QStringList& guids);
    // The test route's roads: a preset applied to the detail photo or the
    // selection, as a double click in the preset browser does; the portrait
    // batch with the options dialog's values ("source", "subfolders",
    // "destination", "fileType", "quality"), its summary shown as the
    // dialog road shows it. The codes of those roads.
    Q_INVOKABLE int applyPreset(const QString& presetId) { return applyPresetToSelection(presetId); }
    // The master opacity of the detail photo (the most selected one) went
    // from `before` to `after` (0 ... 1): creates the master-opacity
    // command and pushes it onto browse's undo stack (its first redo
    // stores the photo's settings with the new opacity). 1005 without a
    // photo. The preset browser's road and the test route's.
    Q_INVOKABLE int masterOpacityChanged(double before, double after);
    // The preset browser's Opacity control (shown at the most selected
    // photo's master opacity while browse is active): the step above.
    void setMasterOpacity(float before, float after) override;
    Q_INVOKABLE int runPortraitBatch(const QVariantMap& options);
    // Whether the grid's current photo has photo settings (what updating a
    // preset from it needs).
    bool currentPhotoHasSettings();
    // The browse module's menu context of the host's preset browser (null
    // when the host has no browser).
    BRPresetBrowserContextMenuContext* presetMenuContext() const { return mPresetMenuContext; }
    VXResult availableSettings(const VXExploreKey& key, PCStackSettings* settings);
    // The test route: Edit Single Photo with a file chosen already, Quick
    // Export of the selection and Embed Metadata of the targets without
    // the question (their codes).
    Q_INVOKABLE int editSingleImagePath(const QString& path);
    Q_INVOKABLE int quickExportSelection();
    Q_INVOKABLE int embedMetadataOfTargets(bool askUser);

public slots:
    // Embed Metadata of the target photos (with RAW+JPEG partners), after
    // the question.
    void onEmbedMetadata();
    // Edit Single Photo: a file the user picks opens in the product's module.
    void onEditSingleImage();
    // Quick Export of the one selected photo.
    void onQuickExport();
    void onOpenAsLayers();
    // File > New Canvas... (the suite): the "New Canvas" dialog writes an
    // empty layered photo in the folder browse shows, which then opens in
    // the edit module. 1007 when cancelled or nothing was written.
    void onNewCanvas();
    void onTimelapse();
    void onFireTetheredCamera();
    void onResetPreset();

private:
    VXResult newCanvas();
    VXResult editSingleImage(const QString& path);
    VXResult quickExportSelected();
    VXResult embedMetadata(bool askUser);

    // ---- Navigation, what was left: the sub-folder contents box, the
    // history of locations, the sort box, the smooth-zoom drag and screens.
public:
    // Whether the box applies to the key's item (a folder under a
    // catalogued root, an album), whether it is checked and its text. Only
    // read when forced or while a folder or an album is shown.
    void subfolderCheckboxState(const VXExploreKey& key, bool force, bool* applicable, bool* checked,
                                QString* text);
    void updateShowSubfoldersCheckbox(const VXExploreKey& key);
    void hideShowSubfoldersCheckbox();
    // Back to the location shown before the current one (the grid shows
    // it); locations gone since are skipped.
    void goBack() override;
    Q_INVOKABLE bool goBackInHistory();
    Q_INVOKABLE int locationHistoryDepth() const;
    Q_INVOKABLE bool subfolderContentsShown() const { return mShowSubfolders; }
    Q_INVOKABLE void clickShowSubfolders(bool checked) { onShowSubFolderCheckboxClickedSlot(checked); }
    Q_INVOKABLE int chooseSortComboIndex(int index);
    bool isSmoothZoomDragging() const { return mSmoothZoomDrag; }

public slots:
    void onShowSubFolderCheckboxClickedSlot(bool checked);
    void onSortComboActivated(int index);
    void onMainWindowScreenChanged(QScreen* screen);

private:
    struct LocationHistory;
    void startupLocationHistory();
    void recordLocationInHistory();
    // The catalogued root that holds a folder (the longest); empty when
    // none does.
    VXQtPath catalogedRootFor(const VXQtPath& folder) const;
    void connectSmoothZoomSlider();
    void connectScreenChanges();
    void detachHostViewProviders();
    std::shared_ptr<LocationHistory> mHistory;
    bool mSmoothZoomDrag = false;
    bool mScreenConnected = false;
    // Set while the box follows an open: the open's own search follows.
    bool mHoldSubfolderSearch = false;
    // The location the option was last decided for from the remembered
    // roots.
    VXExploreKey mSubfolderKey;

    // ---- Second window ("dual mode") (brcontrollersecondary.cpp) -------------
public:
    // The second windows' controllers (the main window makes at most one);
    // the browse controller asks them for breadcrumbs, status texts, item
    // refreshes and preview reprocessing. Its own location listener.
    void addSecondaryWindowController(BRSecondaryWindowController* controller);
    void removeSecondaryWindowController(BRSecondaryWindowController* controller);
    QList<BRSecondaryWindowController*> secondaryWindowControllers() const {
        return mSecondaryWindowControllers;
    }
    // The first one (null while there is none).
    BRSecondaryWindowController* secondaryWindowController() const;
    // Made on the first request to show the second display.
    BRSecondaryWindowController* createSecondaryWindowController(QAbstractButton* dualModeButton);
    // Deletes them while the list and the views they use still exist.
    void deleteSecondaryWindowControllers();
    void updateSecondaryBreadcrumbs();
    void updateSecondaryStatusText();
    void refreshSecondaryCurrentItem();
    void reprocessSecondaryPhotoPreview(const VXExploreKey& key);
    // The flag a BRAutoAdvanceRulesEnabled raises around a command.
    bool& autoAdvanceRulesFlag() { return mAutoAdvance; }
    // Other names of the tag edits.
    bool setRatingForKeys(const QList<VXExploreKey>& keys, int32_t rating) { return setRating(keys, rating); }
    bool setColorLabelForKeys(const QList<VXExploreKey>& keys, const QString& label) {
        return setColorLabel(keys, label);
    }
    bool setUserFlagForKeys(const QList<VXExploreKey>& keys, int32_t flag) {
        return setLikeState(keys, flag);
    }

    // The test route's view of the second window.
    // Turns dual mode on or off through the host; true when it is so now.
    Q_INVOKABLE bool showDualMode(bool on);
    // "visible|view mode|selected count|shown photo's file name|status text|
    // grid columns|full screen" ("0" without a second window).
    Q_INVOKABLE QString dualModeState();
    // Selects the photos at the paths in the second window's grid.
    Q_INVOKABLE int dualModeSelectPaths(const QStringList& paths);
    Q_INVOKABLE bool dualModeShowView(int mode);
    // Presses one of the second window's own shortcuts ("3", "6", "P", "Esc").
    Q_INVOKABLE bool dualModePressShortcut(const QString& portableText);
    // Sends a key the window does not own to it (it goes to the main window).
    Q_INVOKABLE bool dualModeSendKey(const QString& portableText);
    // The context menu's entries as "text=1" (enabled) or "text=0", with
    // the submenus' entries after theirs; empty when it would only beep.
    Q_INVOKABLE QStringList dualModeMenuEntries();
    Q_INVOKABLE bool dualModeSetGridColumns(int columns);
    Q_INVOKABLE bool grabDualMode(const QString& path);
    Q_INVOKABLE QVariantList dualModeGeometry();
    Q_INVOKABLE void dualModeMoveTo(int x, int y);
    // The second window's crumbs (the appended text last, after "+") and a
    // click on one of them.
    Q_INVOKABLE QStringList dualModeBreadcrumbTexts();
    Q_INVOKABLE bool dualModeClickBreadcrumb(int index);

private:
    QList<BRSecondaryWindowController*> mSecondaryWindowControllers;
    bool mDeletingSecondaryWindows = false;
    // ---- crumbs: the recent pane and the breadcrumbs' source crumb
    // (brcontrollerrecent.cpp)
public:
    BRRecentPane* recentPane() const;
    // The test route's view of the recent pane and the breadcrumbs: the
    // rows' texts, a press on a row, the clear button, the crumbs' texts
    // and a click on one.
    Q_INVOKABLE QStringList recentRowTexts() const;
    // "<rows> <row height> <list height> <pane height> <visible>" of the
    // recent pane.
    Q_INVOKABLE QString recentPaneGeometry() const;
    Q_INVOKABLE bool pressRecentRow(int row);
    Q_INVOKABLE bool clickClearRecent();
    Q_INVOKABLE QStringList breadcrumbTexts() const;
    Q_INVOKABLE bool clickBreadcrumb(int index);
    // The selected photos handed to the external editor of that name, as
    // its "Send to" item does; the number of photos handed over, -1 when
    // no editor has that name.
    Q_INVOKABLE int sendSelectionToEditor(const QString& displayName);
    // A picture of the host's left column (its panes) as a PNG.
    Q_INVOKABLE bool saveLeftColumnShot(const QString& path);

private:
    // Made at start-up, put below the folders pane in the host's left
    // column; released at shutdown.
    void startupRecentPane();
    void startupKeywordsPane();
    void releaseRecentPane();
    // The tethered shooting pane (brcontrollertethered.cpp): made at
    // start-up in every product but the resize one, at the end of the left
    // column; released at shutdown (the camera link stops with it).
    void startupTetheredShootingPane();
    void releaseTetheredShootingPane();
    QPointer<BRTetheredShootingPane> mTetheredPane;
    QPointer<QWidget> mTetheredPaneFrame;

public:
    BRTetheredShootingPane* tetheredShootingPane() const;
    QObject* tetheredShootingPaneObject() const;
    void toggleTetheredShootingPane();

private:
    // What the breadcrumbs show after the trail: the detail or compare
    // view's photo.
    bool breadcrumbSource(VXExploreKey* key, QString* text);
    QPointer<BRRecentPane> mRecentPane;
    QPointer<QWidget> mRecentPaneFrame;
    // ---- Preview upkeep (brcontrollerpreviewwatch.cpp): the preview
    // watcher over the shown folders, folder preview discovery, the
    // one-time cache upgrade.
public:
    // The watcher watches a folder the view shows (0 without a watcher, or
    // for an empty path); unwatchPaths forgets every folder.
    VXResult watchPath(const VXQtPath& path);
    VXResult unwatchPaths();
    VXResult unwatchPath() { return unwatchPaths(); }
    BRPreviewWatcher* previewWatcher() const { return mPreviewWatcher; }
    // Hands the grid's folders to the discovery thread, whose photos this
    // controller's grid then shows for them (the callback is this
    // controller's unless another one holds it).
    VXResult discoverFolderPreviews(const QList<VXExploreKey>& keys);
    // A place without folders (or a view that looks for no folder photos)
    // is shown: the discovery drops this controller's list and stops the
    // folder in progress.
    void stopFolderPreviewDiscovery();
    // The one-time upgrade of both disk caches after a catalog upgrade from
    // an older version (always 0; a failure is logged).
    VXResult runCacheUpgrade();
    // For the test route: the watched folders ("watched"), whether the
    // watcher is suspended ("suspended") and how often its delay ran out
    // ("callbacks"); whether either disk cache holds an entry of the photo
    // at a path; the path of a folder's preview photo (empty: none).
    Q_INVOKABLE QVariantMap previewWatchState() const;
    Q_INVOKABLE bool diskCachesHoldPath(const QString& path) const;
    Q_INVOKABLE QString folderPreviewPhotoPath(const QString& folder) const;
    // Hands the folders at these paths (catalogued when new) to the
    // discovery as the grid does its folder cells; how many were handed.
    Q_INVOKABLE int discoverFolderPreviewsOfPaths(const QStringList& folders);
    // For the test route and the resource bench: the grid's cells ("total"),
    // those in view ("visible") and how many of them have their picture
    // ("visibleReady"), whether the last cell is among them ("lastVisible"),
    // the preview jobs still waiting ("jobs"), what
    // the grid's and the preview service's RAM caches hold ("gridImages",
    // "gridBytes", "serviceKB"), the files the service decoded and the
    // thumbnails it read from the disk caches since it started ("decodes",
    // "diskCacheHits"), and the entries of the two disk caches
    // ("cacheEntries").
    Q_INVOKABLE QVariantMap gridThumbnailState() const;
    // For the test route: the picture the grid's cell of the photo at
    // `photoPath` holds now, written as PNG to `outPath` (false without one).
    Q_INVOKABLE bool saveGridThumbnail(const QString& photoPath, const QString& outPath) const;
    // For the test route: the grid's layout as drawn. "columns" and the
    // columns the viewport's width fits at the asked cell width
    // ("fitColumns", "askedStep"), the room a row leaves ("leftover"),
    // "viewportWidth", "cellWidth" (as drawn), the
    // cells in view ("first", "last") and of those how many have no item
    // drawn at their cell's place ("misplaced": holes, overlaps); whether
    // the bar above the grid shows its count and search field whole
    // ("countWhole", "searchWhole").
    Q_INVOKABLE QVariantMap gridLayoutState() const;
    // For the test route: holds the preview service's workers (false lets
    // them go on), and the photos of its waiting jobs in the order they
    // will be decoded.
    Q_INVOKABLE void holdPreviewService(bool hold);
    Q_INVOKABLE QStringList previewQueuePaths() const;
    // Scrolls the grid until the cell at a position is in view, as a user
    // paging through the folder would; false when there is no such cell.
    Q_INVOKABLE bool scrollGridToIndex(int index);
    // Presses and releases a key ("End", "Down") in the widget that has the
    // keyboard focus in the browse window, as a user's key reaches it; the
    // class of that widget, empty when none has the focus.
    Q_INVOKABLE QString pressKeyInFocus(const QString& portableText);

private:
    void shutdownPreviewWatcher();
    BRPreviewWatcher* mPreviewWatcher = nullptr; // owned
    int mPreviewWatcherCallbacks = 0;
    // Nested pauses (browse left, an export running).
    int mPreviewWatcherPauses = 0;
};
