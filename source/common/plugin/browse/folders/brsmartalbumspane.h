#pragma once
// The "Dates" pane of the browse module's left column (the "Catalog" tab's
// full layout): the "Date" album with one album per year (newest first),
// month and day on which catalogued photos were taken. Clicking a row opens
// its period's photos (smartAlbumSelectionChanged with the album's guid);
// the day, month or year open at the last run opens again once, when the
// dates have been gathered. The tree is its own albums model (the date
// albums live there for the life of the process, never in the catalog
// file); a photo catalogued while running adds its day.
//
// The catalog listener runs on the catalog's thread and only emits queued
// signals; everything else runs on the GUI thread.

#include <QModelIndex>
#include <QPointer>
#include <QStringList>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXExploreServiceChange.h"
#include "vx/widgets/TessolPanes.h"

class BRAlbumsPaneModel;
class BRAlbumsPaneTreeView;
class BRAlbumsViewDelegate;
class BRSmartAlbumsPaneESListener;
class QMenu;
class QVBoxLayout;
class VXExploreService;
class VXExploreSmartAlbum;

class BRSmartAlbumsPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    static constexpr int kListenerPriority = 100;
    // The remembered album is tried this many times, this far apart, while
    // a modal progress keeps the grid busy.
    static constexpr int kReopenTries = 5;
    static constexpr int kReopenDelayMs = 500;

    explicit BRSmartAlbumsPane(QWidget* parent = nullptr);
    ~BRSmartAlbumsPane() override;

    // The frame that hosts the pane (hidden with the pane while it has no
    // rows).
    void setHost(QWidget* host) { mHost = host; }
    QWidget* host() const { return mHost; }
    // Builds the Date root and starts gathering the dates (once).
    void activatePane();
    void deactivatePane();
    // Stops every connection and the gathering (shutdown).
    void disconnectAll();
    BRAlbumsPaneModel* model() const { return mModel; }
    BRAlbumsPaneTreeView* treeView() const { return mTree; }
    // The pane's header widget, made once ("+": a new smart album); the
    // controller places it in the pane's frame.
    QWidget* createHeader();
    // The menu of a row (none: the pane's empty room): "New Smart Album...",
    // and on one of the catalog's smart albums "Edit Smart Album...". The
    // caller owns it.
    QMenu* createContextMenu(const QModelIndex& index);
    // The catalog smart album of a row; none for a date album.
    VXExploreKey smartAlbumKeyAt(const QModelIndex& index) const;
    QWidget* header() const { return mHeader; }

    // A date album of this pane by its key (one reference for the caller),
    // null when the key is none of the pane's.
    VXExploreSmartAlbum* dateAlbumCopy(const VXExploreKey& key) const;
    bool ownsKey(const VXExploreKey& key) const;

    int visibleRowCount() const;
    void updateRowCount();
    // The catalog's changes (catalog thread): a photo added queues its day.
    void handleChanges(const QList<VXExploreServiceChange>& changes);

    // --- For functional-test scripts (the test route)
    // The tree as rows "name" indented by two spaces per level (expanded or
    // not).
    Q_INVOKABLE QStringList rows() const;
    Q_INVOKABLE bool clickRow(const QString& name);
    // A click on the row's badge, then on the row: the row stays closed.
    Q_INVOKABLE bool clickRowBadge(const QString& name);
    Q_INVOKABLE bool expandRow(const QString& name, bool expand);
    Q_INVOKABLE QString selectedRow() const;
    Q_INVOKABLE QString rowKeyText(const QString& name) const;
    Q_INVOKABLE bool isDiscoveryDone() const { return mDiscoveryDone; }
    Q_INVOKABLE int countVisibleRows() const { return visibleRowCount(); }
    Q_INVOKABLE bool isBodyVisible() const { return isVisible(); }
    // The right-click menu of a row by name ("": the empty room) as built
    // for it, and choosing one of its entries as the user would.
    Q_INVOKABLE QStringList contextMenuEntries(const QString& name);
    Q_INVOKABLE bool chooseContextMenuEntry(const QString& name, const QString& entry);
    // A click on the header's "+".
    Q_INVOKABLE bool clickNewSmartAlbumButton();
    // The key of a row by name: 0, or 1016 without such a row.
    VXResult albumKeyForName(const QString& name, VXExploreKey& key) const;

signals:
    void smartAlbumSelectionChanged(const QString& guid);
    // No row left to open after the open album went: the default source.
    void defaultSourceRequested();
    void datesQueued();
    // The catalog's smart albums (queued from the listener).
    void smartAlbumChanged(const VXExploreServiceChange& change);
    // A folder was catalogued or taken out (queued from the listener).
    void catalogedFoldersChanged();
    // The user asks for a new smart album ("+", the menu), or to edit one.
    void newSmartAlbumRequested();
    void editSmartAlbumRequested(const VXExploreKey& key);

public slots:
    // The grid opened a key: its row is selected, any other open clears
    // the selection.
    void onFolderOpened(const VXExploreKey& key);
    void onTreeClicked(const QModelIndex& index);
    // The row whose badge the next click belongs to (it opens nothing).
    void onBadgeItemClicked(const QModelIndex& index, const QPoint& point);
    // The row's menu at the point.
    void onRightClick(const QPoint& point);

private:
    void onDiscoveryDone();
    void onSmartAlbumChanged(const VXExploreServiceChange& change);
    void onRemoveAlbum(const VXExploreKey& key);
    void onDatesQueued();
    void reopenRemembered(int attempt);
    QModelIndex indexForName(const QString& name) const;
    void selectIndex(const QModelIndex& index);

    QVBoxLayout* mLayout = nullptr;
    BRAlbumsPaneTreeView* mTree = nullptr;
    BRAlbumsViewDelegate* mDelegate = nullptr;
    BRAlbumsPaneModel* mModel = nullptr;
    VXExploreService* mService = nullptr;
    BRSmartAlbumsPaneESListener* mListener = nullptr;
    QPointer<QWidget> mHost;
    QPointer<QWidget> mHeader;
    // The row of the last badge click, consumed by the next click.
    QModelIndex mBadgeIndex;
    bool mActivated = false;
    bool mDiscoveryDone = false;
    // Copied once at construction: the album to reopen (0: none).
    int32_t mRememberedDateKey = 0;
    bool mReopenDone = false;
    // What the grid opened last (the reopen's check).
    VXExploreKey mLastOpenedKey;
};
