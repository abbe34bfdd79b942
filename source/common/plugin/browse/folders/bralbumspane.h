#pragma once
// The "Albums" pane of the browse module's left column: the tree of the
// catalog's static albums (albums inside albums). Clicking an album opens
// it (albumSelectionChanged); the pane grows and shrinks with its visible
// rows and hides its body while it has none; it follows the catalog's
// change messages, so albums made, renamed, moved, published or deleted
// anywhere show at once. Its header carries the "+" button for new albums.
//
// The pane never writes the catalog itself: creating, moving, deleting,
// renaming and filling albums go through the album commands or the browse
// controller. The catalog listener runs on the catalog's thread and only
// emits queued signals; everything else runs on the GUI thread.

#include <QAtomicInt>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include "bralbumparams.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXExploreServiceChange.h"
#include "vx/widgets/TessolPanes.h"

class BRAlbumsPaneESListener;
class BRAlbumsPaneModel;
class BRAlbumsPaneTreeView;
class BRAlbumsViewDelegate;
class BRController;
class QDropEvent;
class QMenu;
class QToolButton;
class QVBoxLayout;
class VXDropTargetEventFilter;
class VXExploreBaseItem;
class VXExploreService;
class VXPhotoLocation;

// A failing code of the albums pane's files (not a cancel), logged under
// the pane's name.
void BRAlbumsPaneLogFailure(VXResult err, int line);

class BRAlbumsPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    static constexpr int kListenerPriority = 100;
    static constexpr int kAnimationMs = 100;
    // Delays before the name dialog of a drop on "+" opens (after the drop
    // has finished).
    static constexpr int kNewAlbumKeysDelayMs = 400;
    static constexpr int kNewAlbumUrlsDelayMs = 100;

    explicit BRAlbumsPane(QWidget* parent = nullptr);
    ~BRAlbumsPane() override;

    // --- Construction and hosting
    void setController(BRController* controller);
    BRController* controller() const;
    QWidget* createHeader();
    QWidget* header() const { return mHeader; }
    QToolButton* createButton() const { return mCreateButton; }
    // The frame that hosts the pane (its header stays when the body hides).
    void setHost(QWidget* host) { mHost = host; }
    void activatePane();
    void deactivatePane();
    BRAlbumsPaneModel* model() const { return mModel; }
    BRAlbumsPaneTreeView* treeView() const { return mTree; }
    BRAlbumsViewDelegate* delegate() const { return mDelegate; }

    // --- Selection
    VXResult selectAlbum(const VXExploreKey& key);
    QModelIndex selectedIndex() const;
    void clearSelection();
    bool isTopLevelAlbum(const VXExploreKey& key) const;
    bool isTopLevelItem(VXExploreBaseItem* item) const;
    bool isTopLevelAlbumKey(const VXExploreKey& key) const;

    // --- Row count
    int visibleRowCount() const;
    void updateRowCount();
    int visibleRows() const { return mVisibleRows; }

    // --- Catalog changes (handleChanges runs on the catalog's thread)
    void handleChanges(const QList<VXExploreServiceChange>& changes);
    static bool isRelevantUpdate(uint32_t flags);
    void emitUpdateIfRelevant(const VXExploreServiceChange& change);
    void refresh();
    void reload();
    bool isRefreshed() const { return mRefreshed; }
    void beginUpdate();
    void endUpdate();

    // --- Actions
    void createAlbumWithItems(const QList<VXPhotoLocation*>& locations);
    void renameAlbum(VXExploreBaseItem* item);
    void renameAlbumItem(VXExploreBaseItem* item);
    void renameSelectedAlbum();
    // Null: the selected album.
    void deleteAlbum(VXExploreBaseItem* item);
    void moveAlbumToTop(VXExploreBaseItem* item);
    void publishAlbum(VXExploreBaseItem* item);
    void unpublishAlbum(VXExploreBaseItem* item);
    void changeSyncPolicy(VXExploreBaseItem* album, int32_t policy);
    // Publishes or unpublishes the album of the row with that GUID through
    // the cloud-sync service and marks the row (pending cleared, published
    // set); 1016 without such a row. The publish command's way in (an int,
    // so that meta-object calls match it too).
    Q_INVOKABLE int setAlbumPublished(const QString& albumId, bool published);
    VXResult verifyAlbum(const VXExploreKey& key, bool withProgress);
    // Whether albumKey is startKey or one of the albums that hold it.
    bool isAncestorOrSelf(const VXExploreKey& albumKey, const VXExploreKey& startKey) const;
    VXResult moveAlbumNode(const VXExploreKey& key, const VXExploreKey& fromKey, const VXExploreKey& toKey);
    // The context menu of a row (not shown; the caller owns it), null for
    // a row without album.
    QMenu* buildContextMenu(const QModelIndex& index);
    // What a drop on the tree does, worked out from its data (the target
    // row, the drop indicator, the keys or files). Applied by the slots
    // below and by the test route.
    void dropKeysAt(const QModelIndex& index, int position, const QList<VXExploreKey>& keys);
    void dropPathsAt(const QModelIndex& index, const QStringList& paths);

    // --- For functional-test scripts (the test route)
    // The tree as rows "name" indented by two spaces per level (expanded or
    // not).
    Q_INVOKABLE QStringList albumRows() const;
    Q_INVOKABLE QStringList topLevelNames() const;
    Q_INVOKABLE bool clickAlbum(const QString& name);
    Q_INVOKABLE bool expandAlbum(const QString& name, bool expand);
    Q_INVOKABLE QString selectedAlbumName() const;
    Q_INVOKABLE QString albumKeyText(const QString& name) const;
    Q_INVOKABLE int countVisibleRows() const { return visibleRowCount(); }
    Q_INVOKABLE bool isBodyVisible() const { return isVisible(); }
    Q_INVOKABLE void clickCreate() { onCreateAlbum(); }
    Q_INVOKABLE QStringList createMenuEntries();
    Q_INVOKABLE QStringList menuEntries(const QString& name);
    // Its entries that are off: "name|text|tooltip" (BRContextMenu::offEntries).
    Q_INVOKABLE QStringList contextMenuOffEntries(const QString& name);
    // Its entries a click reaches: "name|text" (BRContextMenu::onEntries).
    Q_INVOKABLE QStringList contextMenuOnEntries(const QString& name);
    Q_INVOKABLE bool triggerMenuEntry(const QString& name, const QString& entry);
    Q_INVOKABLE void renameByName(const QString& name);
    Q_INVOKABLE void deleteByName(const QString& name);
    // Drops as the tree would hand them over: keys given in their variant
    // text form, the target row by name (empty: the viewport).
    Q_INVOKABLE void dropKeyTexts(const QString& targetName, int position, const QStringList& keyTexts);
    Q_INVOKABLE void dropFiles(const QString& targetName, const QStringList& paths);
    Q_INVOKABLE void dropKeyTextsOnCreate(const QStringList& keyTexts);
    Q_INVOKABLE void dropFilesOnCreate(const QStringList& paths);
    Q_INVOKABLE bool isAncestorOrSelfByName(const QString& album, const QString& start) const;
    // How many photos the catalog holds in the album of that name; -1 for
    // no such album.
    Q_INVOKABLE int albumMemberCount(const QString& name);
    // The grid's selection dropped on an album row, as a drag would.
    Q_INVOKABLE void dropGridSelection(const QString& targetName);
    // The grid's selection dropped on the create button: a new album
    // holding it, once the name is given.
    Q_INVOKABLE void dropGridSelectionOnCreate();
    // Name dialogs answered from a list: each takes the next name; an empty
    // entry, or none left, cancels. What they asked (title, and the reason
    // of a refusal after "|") is kept for takeAskedNames. An empty list
    // gives the dialogs back to the user.
    Q_INVOKABLE void answerAlbumNames(const QStringList& names);
    Q_INVOKABLE QStringList takeAskedNames();
    // A picture of the name dialog as it opens with a typed name.
    Q_INVOKABLE bool saveNameDialogShot(const QString& path, const QString& typedName);

signals:
    void albumSelectionChanged(const QString& guid);
    void visibleRowCountChanged(int rows);
    void addAlbum(const VXExploreKey& key);
    void removeAlbum(const VXExploreKey& key);
    void updateAlbum(const VXExploreServiceChange& change);
    void nimbrelReset();
    void refreshAlbumsSignal();
    void updateStaticAlbumTreeSignal();

public slots:
    void onFolderOpened(const VXExploreKey& key);
    void onCreateAlbumContextMenu();
    void onCreateAlbum();
    void onNimbrelReset();
    VXResult createMigrationAlbum(const BRAlbumParams& params, const QList<VXExploreKey>& keys);
    VXResult createMigrationAlbum(const BRAlbumParams& params);
    VXResult albumKeyForName(const QString& name, VXExploreKey& key);
    VXResult moveMigrationAlbumToParent(const VXExploreKey& parentKey, const VXExploreKey& childKey);
    VXResult isAlbumNameFree(const QString& name, bool& free);
    void onRefreshSignal();
    void onUpdateStaticAlbumTreeSignal();
    void onAddAlbum(const VXExploreKey& key);
    void onRemoveAlbum(const VXExploreKey& key);
    void onUpdateAlbum(const VXExploreServiceChange& change);
    void onDropUrls(QDropEvent* event);
    void onDropKeys(QDropEvent* event, int dropIndicatorPosition);
    void onNewAlbumDropUrls(const QStringList& paths);
    void onNewAlbumDropKeys(const QList<VXExploreKey>& keys);
    void onRightClick(const QPoint& point);
    void onBadgeItemClicked(const QModelIndex& index, const QPoint& point);
    void onAnimationTimer();
    void onVisibleRowCountChanged(int rows);
    void onExpandedChanged(bool expanded);
    void onExpandSlot(const QModelIndex& index);
    void onCollapseSlot(const QModelIndex& index);
    void onTreeClicked(const QModelIndex& index);

protected:
    void showEvent(QShowEvent* event) override;

    // Gives the album-creation command this pane's name dialog.
    static void installNameDialog();

private:
    void onAlbumAdded(const VXExploreKey& key);
    // The name dialog and the album-creation command for a new album.
    void createAlbum(const VXExploreKey& parentKey, const QList<VXPhotoLocation*>& locations,
                     bool addSelected);
    QModelIndex indexForName(const QString& name) const;
    void showBody(bool show);
    // Asks for a new album holding `locations` once a drop has finished
    // (`delayMs` later); the locations are released afterwards.
    void createAlbumWithItemsLater(QList<VXPhotoLocation*> locations, int delayMs, const QString& name);

    QVBoxLayout* mLayout = nullptr;
    BRAlbumsPaneTreeView* mTree = nullptr;
    BRAlbumsViewDelegate* mDelegate = nullptr;
    VXExploreService* mService = nullptr;
    BRAlbumsPaneESListener* mListener = nullptr;
    QPointer<BRController> mController;
    QToolButton* mCreateButton = nullptr;
    QPointer<QWidget> mHeader;
    QPointer<QWidget> mHost;
    BRAlbumsPaneModel* mModel = nullptr;
    QAtomicInt mPendingUpdates{0};
    QTimer mAnimationTimer;
    QModelIndex mBadgeIndex;
    bool mRefreshed = false;
    int mVisibleRows = 0;
    VXDropTargetEventFilter* mDropFilter = nullptr;
    bool mAnswersNames = false;
    QStringList mScriptedNames;
    QStringList mAskedNames;
};
