#pragma once
// The browse module's folders pane: one tree of the sources of the browser
// (cataloged folders, favourites, drives, cloud-drive folders and cloud-sync
// devices) over the folders-pane model. The user picks a folder here; the
// pane tells the browse controller (folderPaneFolderChangedSignal), marks
// the same folder under every other source that shows it, follows the
// catalog's messages (cataloging runs, published marks, sources that come
// and go), grows and shrinks with its visible rows, and runs the folder
// commands of its context menu, its "+" button and its drops, undoably.
//
// Everything runs on the GUI thread except the catalog listener, which
// only queues messages under a lock and signals the GUI thread.

#include <QAtomicInt>
#include <QScrollArea>
#include <QMap>
#include <QMutex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

#include "brphotosource.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXExploreServiceChange.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolPanes.h"

class BRController;
class BRFoldersMultiSynchSelectionModel;
class BRFoldersPaneModel;
class BRFoldersPaneTreeView;
class BRFoldersViewDelegate;
class QAction;
class QDropEvent;
class QMenu;
class QToolButton;
class QVBoxLayout;
class VXDropTargetEventFilter;
class VXExploreService;
class BRFoldersPaneListener;
class BRFoldersPaneModelNode;
class VXExploreFolder;
class VXPhotoLocation;

using VXExploreGlobalID = QString;

class BRFoldersPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    // Options of adding cataloged folders.
    struct AddCatalogOptions {
        bool useCommand = true; // confirm with the dialog and add undoably
        bool showUI = true;     // let the path check tell the user why not
        bool reserved = true;   // carried, not read
        bool ignoreDuplicates = false;
        int previewPolicy = 3; // 1 minimal, 2 medium, 3 standard
        int syncPolicy = 0;    // 0 none, 1 sync previews, 2 originals
    };
    static constexpr int kRowCountDelayMs = 750;
    static constexpr int kAnimationMs = 100;
    static constexpr int kListenerPriority = 1000;

    explicit BRFoldersPane(QWidget* parent = nullptr, BRFoldersPaneModel* model = nullptr);
    ~BRFoldersPane() override;

    // --- Structure and activation
    void setController(BRController* controller) { mController = controller; }
    BRController* controller() const { return mController; }
    void activatePane();
    void deactivatePane();
    bool isActive() const { return mActive; }
    // 0 favourites, 1 cataloged folders, 2 everything.
    void setMode(int mode);
    int mode() const;
    QWidget* createHeader();
    QToolButton* addButton() const { return mAddButton; }
    BRFoldersPaneModel* model() const { return mModel; }
    BRFoldersPaneTreeView* treeView() const { return mTree; }
    // Shows the row in the column around the pane and keeps it there while
    // background scans add rows above it, until the user scrolls the column.
    void keepRowInView(const QModelIndex& row);
    // The row kept in view (invalid once the user scrolled the column).
    QModelIndex rowKeptInView() const { return mKeptRow; }
    BRFoldersViewDelegate* delegate() const { return mDelegate; }
    BRFoldersMultiSynchSelectionModel* synchedSelection() const { return mSynchedSelection; }
    // The rows a display mode hides (applied at each recount).
    static bool isHiddenInMode(int mode, int nodeType, int headedSection);
    void applyModeToRows();
    // Reads the "folders_pane" diagnostics switches.
    void applyLogSwitches();

    // Catalog messages. The listener calls this on the catalog's thread.
    void queueExploreMessages(const QList<VXExploreServiceChange>& messages);
    // Whether a message is one the pane acts on.
    static bool wantsMessage(const VXExploreServiceChange& message);
    int pendingMessageCount() const;

    // File operations under way (the browse file-operation delegate).
    void onFileOperationBegin();
    void onFileOperationEnd();
    int fileOperationDepth() const { return mFileOperationDepth; }

    // Whether a folder may become a cataloged folder (with messages).
    static bool isValidFavoritePath(QWidget* parent, const VXQtPath& path, BRFoldersPaneModel* model,
                                    bool ignoreDuplicates, bool showUI);
    // Asks before cataloging a system location ("/", the system folders,
    // "/home" itself); true when it may go ahead.
    static bool confirmCatalogLocation(const VXQtPath& path, QWidget* parent);
    static bool isSystemLocation(const VXQtPath& path);
    // A cataloged folder or favourite root whose folder is gone (its volume
    // online): asks in the missing-folder dialog, then has the model delete
    // the entry or move it to the folder located there (when that folder may
    // be a source). What happened: kLocateCancelled, kLocateDeleted,
    // kLocateMoved, or kLocateRefused for a located folder not taken.
    enum LocateOutcome { kLocateCancelled, kLocateDeleted, kLocateMoved, kLocateRefused };
    static LocateOutcome locateMissingRoot(BRFoldersPaneModel* model, const VXQtPath& missing,
                                           const QString& displayName, QWidget* parent);
    // The asking and checking part of it, without telling the model: the
    // dialog titled `title`, the outcome, and the folder taken (kLocateMoved).
    static LocateOutcome askLocateMissingRoot(BRFoldersPaneModel* model, const VXQtPath& missing,
                                              const QString& title, const QString& displayName,
                                              QWidget* parent, VXQtPath* located);

    // --- Selection and navigation
    QModelIndex currentSelectedIndex() const;
    VXQtPath selectedPath() const;
    QModelIndex getSourceIndexGivenPath(const VXQtPath& path, const QModelIndex& hint) const;
    QModelIndex getSourceIndexGivenKey(const QString& keyText, const QModelIndex& hint) const;
    BRPhotoSource getSourcePathGivenKey(const QString& keyText, const QModelIndex& hint) const;
    BRPhotoSource getSourceGivenPath(const VXQtPath& path, const QModelIndex& hint) const;
    BRPhotoSource sourceOf(const QModelIndex& sourceRow) const;
    QModelIndex findIndexForPath(const VXQtPath& path, bool expand, const QModelIndex& source,
                                 bool onlyThroughExpanded);
    QModelIndex findIndexForKey(const QString& keyText, bool expand, const QModelIndex& source,
                                bool onlyThroughExpanded);
    // Walks down from `current` through the children that lead there until
    // the wanted row (or as far as the tree goes); the last row reached.
    QModelIndex walkTowards(QModelIndex current, bool expand, bool onlyThroughExpanded,
                            const std::function<bool(const QModelIndex&)>& leadsThere,
                            const std::function<bool(const QModelIndex&)>& isWanted);
    bool isKeyWithin(const QString& wanted, const QString& candidate) const;
    bool isTopNodeExpandedForPath(const VXQtPath& path) const;
    bool isTopNodeExpandedForKey(const QString& keyText) const;
    bool isSourceUsable(const QModelIndex& index) const;
    void setCurrentItem(const QModelIndex& index, bool emitSignals);
    void clearFolderSelection(bool emitSignals);
    void selectPath(const VXQtPath& path, bool scanOnTheWay);
    void refreshSources();
    void popCurrentSelection(bool emitSignals);
    void findNewSourceSelection(const QModelIndex& gone, QModelIndex* row, QString* keyText) const;
    void expandTopNodeForPath(const VXQtPath& path);
    void expandToPath(const VXQtPath& path);
    bool expandToKey(const QString& keyText);
    void watchPath(const QString& keyText, const QModelIndex& source);
    void emitFolderPaneFolderChangedSignal(const BRPhotoSource& source, const VXQtPath& path,
                                           const VXExploreGlobalID& keyText);
    QMap<QString, QString> collapsedSelections() const { return mCollapsedSelections; }
    VXQtPath pendingPath() const { return mPendingPath; }
    // Controller pass-throughs.
    bool isCatalogedFolderPath(const VXQtPath& path) const;
    bool containsCatalogedKey(const VXExploreKey& key) const;

    // --- Expansion, row count, busy animation
    int busyCount() const { return mBusyCount.loadRelaxed(); }
    bool isAnimating() const { return mAnimationTimer.isActive(); }
    int lastRowCount() const { return mLastRowCount; }
    // Counts the rows the tree shows now (no emission).
    int countVisibleRows() const;

    // --- Context menu and folder commands
    // The menu for a row (not shown); its actions land in menuActions().
    QMenu* buildContextMenu(const QModelIndex& index);
    QMap<QString, QAction*> menuActions() const { return mMenuActions; }
    void setContextRow(const QModelIndex& index);
    VXQtPath contextPath() const { return mContextPath; }
    void addCatalogFolders(const QList<VXQtPath>& paths, const AddCatalogOptions& options);
    void addCatalogSourceImpl(const QList<VXQtPath>& paths, bool ignoreDuplicates, int previewPolicy);
    void removeCatalogSourceImpl(const VXQtPath& path);
    void confirmRemoveCatalogFolder(const VXQtPath& path);
    bool canRemoveSelectedItem() const;
    void removeFavoriteByKey(const QString& keyText);
    void rescanFoldersAtPath(const VXQtPath& path);
    // A tree drop as the pane takes it: the locations, whether it copies,
    // and the file operation's code (1005 refused before running).
    struct DropPlan {
        QList<VXQtPath> paths; // the items that travel
        bool copy = false;
        VXQtPath target;
        QString refusal; // why nothing runs; empty when it runs
    };
    DropPlan planDrop(const QList<VXQtPath>& urls, const QList<VXExploreKey>& keys, const VXQtPath& target,
                      bool fromInside, Qt::KeyboardModifiers modifiers) const;
    VXResult runDrop(const DropPlan& plan);

    // --- For functional-test scripts (the test route)
    Q_INVOKABLE bool clickPath(const QString& path, const QString& section);
    Q_INVOKABLE bool expandPath(const QString& path, const QString& section, bool expand);
    Q_INVOKABLE QString currentPath() const { return selectedPath().toString(); }
    Q_INVOKABLE QStringList markedPaths() const;
    // The badge number a row shows (15 to 22 the cataloging progress), -1
    // for none; -2 when the section has no row of the path.
    Q_INVOKABLE int rowBadge(const QString& path, const QString& section) const;
    // Whether the row of the path is within the visible part of the column around the pane.
    Q_INVOKABLE bool isRowShown(const QString& path, const QString& section) const;
    // No folder scan waits or runs and every result is in the rows.
    Q_INVOKABLE bool scansSettled() const;
    Q_INVOKABLE QStringList topLevelNames() const;
    Q_INVOKABLE int visibleRowCount() const { return countVisibleRows(); }
    Q_INVOKABLE void addCatalogFolderPath(const QString& path);
    Q_INVOKABLE void setPaneMode(int mode) { setMode(mode); }
    Q_INVOKABLE void clickAddButton() { onAddCatalogSourceClicked(); }
    Q_INVOKABLE QStringList menuEntries(const QString& path, const QString& section);
    // Its entries that are off: "name|text|tooltip" (BRContextMenu::offEntries).
    Q_INVOKABLE QStringList contextMenuOffEntries(const QString& path, const QString& section);
    // Its entries a click reaches: "name|text" (BRContextMenu::onEntries).
    Q_INVOKABLE QStringList contextMenuOnEntries(const QString& path, const QString& section);
    // Chooses the row's menu entry of that text as a click would (in the
    // submenus too); false when none is there and on.
    Q_INVOKABLE bool triggerMenuEntry(const QString& path, const QString& section, const QString& text);
    // The same for a cloud-sync device's row.
    QStringList deviceMenuEntries(BRFoldersPaneModelNode* device);
    // The context menu of a row (the caller owns it); its row becomes the
    // context row.
    QMenu* contextMenuFor(const QString& path, const QString& section);
    // Folder choosers answered from a list: each takes the next folder; an
    // empty entry, or none left, cancels. The captions asked are kept for
    // takeAskedChoosers. An empty list gives the choosers back to the user.
    Q_INVOKABLE void answerFolderChoosers(const QStringList& folders);
    Q_INVOKABLE QStringList takeAskedChoosers();

signals:
    void scheduleFolderScanSignal(const QString& keyText);
    void folderPaneFolderChangedSignal(const BRPhotoSource& source, const VXQtPath& path,
                                       const QString& keyText);
    void visibleRowCountChanged(int rows);
    void addAsFavoriteSignal(const QString& keyText);
    void newExploreMessagesSignal();

public slots:
    void onExpandedChanged(bool expanded);
    void newExploreMessagesSlot();
    void onScheduleFolderScan(const QString& keyText);
    bool isValidCatalogPath(const VXQtPath& path, bool ignoreDuplicates = false, bool showUi = true);

    void selectPathNoSource(const VXQtPath& path) { selectPath(path, false); }
    void selectPathDeferred();
    void onFolderClicked(const QModelIndex& index);
    void onFolderOpenedSlot(int strategyType, const VXExploreKey& key);
    void onSourcesChangedSlot();
    void onNodeAboutToBeDeleted(const QModelIndex& gone);
    void onRenamePathsBeginSlot(const QList<VXPhotoLocation*>& locations);
    void onRenamePathsEndSlot(const QList<VXQtPath>& oldPaths, const QList<VXQtPath>& newPaths);

    void onExpandSlot(const QModelIndex& index);
    void onCollapseSlot(const QModelIndex& index);
    void onPseudoExpandNodeSlot(const QModelIndex& index);
    void onPseudoCollapseNodeSlot(const QModelIndex& index);
    void doRowCountDeferred();
    void doRowCountNow();
    void onVisibleRowCountChanged(int rows);
    void beginBusy();
    void endBusy();
    void onAnimationTimer();
    void onBadgeItemClicked(const QModelIndex& index, const QPoint& point);

    void onRightClickSlot(const QPoint& point);
    void onCopySelectionClicked();
    void onPasteClicked();
    void onRenameClicked();
    void onDeleteSelectionClicked();
    void onAddSubfolderClicked();
    void onAddFavorite();
    void onRemoveFavorite();
    void onAddCatalogClicked();
    void onRemoveCatalogClicked();
    void onPublishToNimbrel();
    void onUnpublishFromNimbrel();
    void onMenuColorChanged();
    void previewSizePolicyChanged();
    void onExportSlot();
    void onShowSelectionInFileBrowser();
    void onAddCatalogSourceClicked();
    void removeCurrentlySelectedCatalog();
    // Cloud sync and export (the context row's folder).
    void exportWithPreset(const QString& presetID);
    void changeSyncPolicy(const QString& keyText, int policy);
    void removeDevice(BRFoldersPaneModelNode* device);
    void handleDeleteSyncClient(const QString& keyText);
    void deleteCatalogInternalSlot(const VXQtPath& path);
    void renameCatalogInternalSlot(const VXQtPath& oldPath, const VXQtPath& newPath);

    void catalogDropEventSlot(const QStringList& paths);
    void catalogDropKeysSlot(const QList<VXExploreKey>& keys);
    void onDropFavoriteUrls(const QStringList& paths);
    void onDropFavoriteKeys(const QList<VXExploreKey>& keys);
    void urlsDroppedSlot(QDropEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // Whether the sync servers can be reached (tests answer it; by default
    // while the cloud-sync service has its servers).
    static void setNetworkReachableProbe(std::function<bool()> probe);
    static bool isNetworkReachable();
    // Whether the host offers "Export..." on folders.
    static bool offersExport();

private:
    void addSyncEntries(QMenu* menu, const VXExploreFolder* folder, const QModelIndex& index, bool writable);
    void addExportEntries(QMenu* menu, bool online);
    QMenu* buildDeviceMenu(BRFoldersPaneModelNode* device);
    VXResult folderLocation(VXPhotoLocation** location, bool byKey) const;
    void setupUi();
    void setPublishedForKey(const QString& keyText, bool published);
    void renewHeaderName();
    void stopWatchingBelow(const QModelIndex& index);
    void clearContext();
    void pushFavorite(bool add, const std::vector<QString>& keys, bool check);
    void confirmAndAddCatalog(const QList<VXQtPath>& paths);
    QWidget* hostWindow() const;
    QModelIndex rowForScript(const QString& path, const QString& section) const;

    VXQtPath mContextPath;
    QString mContextKey;
    QVBoxLayout* mLayout = nullptr;
    BRFoldersPaneTreeView* mTree = nullptr;
    QToolButton* mAddButton = nullptr;
    VXDropTargetEventFilter* mDropFilter = nullptr;
    BRController* mController = nullptr;
    QTimer* mRowCountTimer = nullptr;
    BRFoldersPaneModel* mModel = nullptr;
    bool mOwnsModel = false;
    QModelIndex mRootIndex;
    QMap<QString, QAction*> mMenuActions;
    QStringList mScriptedFolders;
    QStringList mAskedChoosers;
    bool mAnswersChoosers = false;
    QMap<QString, QString> mCollapsedSelections;
    VXQtPath mPendingPath;
    int mFileOperationDepth = 0;
    QAtomicInt mBusyCount;
    mutable QMutex mMessagesMutex;
    QList<VXExploreServiceChange> mPendingMessages;
    BRFoldersMultiSynchSelectionModel* mSynchedSelection = nullptr;
    VXExploreService* mExploreService = nullptr;
    BRFoldersPaneListener* mListener = nullptr;
    QMutex mEmitMutex;
    QString mSavedSelectionKey;
    QTimer mAnimationTimer;
    QPersistentModelIndex mBadgeClickedIndex;
    VXQtPath mPathBeforeRename;
    BRFoldersViewDelegate* mDelegate = nullptr;
    QList<QMetaObject::Connection> mActiveConnections;
    bool mActive = false;
    int mLastRowCount = -1;
    int mMode = 2;
    QPointer<QMenu> mMenu;
    // The row the column keeps in view, and the column's scroll area.
    QPersistentModelIndex mKeptRow;
    QPointer<QScrollArea> mColumn;
    void showKeptRow();
};
