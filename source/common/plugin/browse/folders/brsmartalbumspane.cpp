/*
 * Builds a tree pane of date albums and catalog smart albums and keeps it in step with the
 * catalog. activatePane creates the root and starts the gathering of dates; the model's queued
 * done signal leads to onDiscoveryDone, which builds the nodes and reopens the remembered album.
 * Catalog messages come in through the listener on another thread and cross to the GUI thread as
 * queued signals from the pane to itself. A row click goes out as smartAlbumSelectionChanged, and
 * the grid's answer comes back through onFolderOpened, which sets the selection and
 * mLastOpenedKey. Changes to the rows end in updateRowCount, which fits the height.
 */
#include "brsmartalbumspane.h"

#include <QHBoxLayout>
#include <QAction>
#include <QCursor>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMetaType>
#include <QMutex>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

#include "bralbumspanemodel.h"
#include "bralbumspanemodelnode.h"
#include "bralbumspanetreeview.h"
#include "bralbumsviewdelegate.h"
#include "sxsettings.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolProgressMgr.h"

// The catalog's messages reach the pane through this listener, on the
// catalog's thread; after clearPane the pane is never called again.
class BRSmartAlbumsPaneESListener : public IVXExploreServiceListener {
public:
    explicit BRSmartAlbumsPaneESListener(BRSmartAlbumsPane* pane) : mPane(pane) {}
    void clearPane() {
        // Waits for a messagesReceived call still in progress, so once clearPane returns no
        // handleChanges call is running on the pane.
        QMutexLocker lock(&mLock);
        mPane = nullptr;
    }
    void messagesReceived(const QList<VXExploreServiceChange>& messages) override {
        // Held for the whole of handleChanges. That call must therefore not wait for the GUI
        // thread, which may itself be waiting in clearPane.
        QMutexLocker lock(&mLock);
        if (mPane) mPane->handleChanges(messages);
    }

private:
    QMutex mLock;
    BRSmartAlbumsPane* mPane = nullptr;
};

BRSmartAlbumsPane::BRSmartAlbumsPane(QWidget* parent) : TessolPaneControlsWidget(parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRSmartAlbumsPane"));
    setWindowTitle(tr("Dates"));
    setHeaderName(tr("Dates"));
    mLayout = new QVBoxLayout(this);
    mLayout->setSpacing(0);
    mLayout->setContentsMargins(0, 0, 0, 0);
    mTree = new BRAlbumsPaneTreeView(this);
    mTree->setObjectName(QStringLiteral("mSmartAlbumsTree"));
    mTree->setFrameShape(QFrame::NoFrame);
    // The pane does not scroll by itself: updateRowCount makes it as tall as its visible rows.
    mTree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // updateRowCount relies on this, as it multiplies the height of the first row by the number of
    // rows.
    mTree->setUniformRowHeights(true);
    mTree->setHeaderHidden(true);
    mTree->setRootIsDecorated(true);
    mTree->setDragEnabled(false);
    mTree->setAcceptDrops(false);
    mTree->setAttribute(Qt::WA_MacShowFocusRect, false);
    mTree->setContextMenuPolicy(Qt::CustomContextMenu);
    mLayout->addWidget(mTree);
    setFont(TessolFont::mainFont());
    mDelegate = new BRAlbumsViewDelegate(mTree);
    mDelegate->addIcons(BRAlbumsViewDelegate::kBadgeIcons);
    mTree->setItemDelegate(mDelegate);

    mModel = new BRAlbumsPaneModel(this);
    mTree->setModel(mModel);

    qRegisterMetaType<VXExploreKey>("VXExploreKey");
    connect(mTree, &QAbstractItemView::clicked, this, &BRSmartAlbumsPane::onTreeClicked);
    connect(mTree, &QWidget::customContextMenuRequested, this, &BRSmartAlbumsPane::onRightClick);
    connect(mDelegate, &SXStyledItemDelegate::badgeItemClicked, this, &BRSmartAlbumsPane::onBadgeItemClicked);
    connect(mTree, &QTreeView::expanded, this, [this](const QModelIndex&) { updateRowCount(); });
    connect(mTree, &QTreeView::collapsed, this, [this](const QModelIndex&) { updateRowCount(); });
    connect(mModel, &BRAlbumsPaneModel::dateAlbumsDiscoveryDoneSignal, this,
            &BRSmartAlbumsPane::onDiscoveryDone, Qt::QueuedConnection);
    connect(this, &BRSmartAlbumsPane::datesQueued, this, &BRSmartAlbumsPane::onDatesQueued,
            Qt::QueuedConnection);
    // The queued connection below stores a copy of the change, so Qt has to know the type.
    qRegisterMetaType<VXExploreServiceChange>("VXExploreServiceChange");
    connect(this, &BRSmartAlbumsPane::smartAlbumChanged, this, &BRSmartAlbumsPane::onSmartAlbumChanged,
            Qt::QueuedConnection);
    connect(
        this, &BRSmartAlbumsPane::catalogedFoldersChanged, this,
        [this] {
            // Only a finished gathering is started anew. The flag drops before buildDateTree, so
            // when one batch brings three root changes, the signals handled before onDiscoveryDone
            // return here and do not start a second gathering beside the first.
            if (!mActivated || !mDiscoveryDone || !mModel) return;
            mDiscoveryDone = false;
            if (const VXResult err = mModel->buildDateTree()) VX_LOG_EVENT(err);
            updateRowCount();
        },
        Qt::QueuedConnection);
    connect(this, &TessolPaneControlsWidget::expandedChanged, this, [this](bool expanded) {
        // Written before updateRowCount on purpose of order: for a pane without rows that call
        // stores false over this value.
        if (SXSettings* s = SXSettings::sharedInstance()) s->setBrowseSmartAlbumsPaneExpanded(expanded);
        updateRowCount();
    });

    // The album open at the last run, copied once.
    if (SXSettings* s = SXSettings::sharedInstance()) mRememberedDateKey = s->lastDateAlbumDateKey();

    // Comes with a reference that disconnectAll gives back.
    mService = VXExploreService::sharedInstanceAddRef();
    // Created even without a service, because disconnectAll and the destructor use the listener
    // without a null check. The pane keeps its own reference until the destructor.
    mListener = new BRSmartAlbumsPaneESListener(this);
    if (mService)
        mService->addListener(mListener, VXMessageBus<VXExploreServiceChange>::kAllCategories,
                              kListenerPriority);
}

// The listener is released last, since disconnectAll still needs it to clear the pane and to leave
// the service.
BRSmartAlbumsPane::~BRSmartAlbumsPane() {
    disconnectAll();
    mListener->Release();
}

// May run twice, at shutdown and again from the destructor: the second time mService is null and
// the other steps repeat without effect. The pane is cleared from the listener first, so no
// message can reach the model while the service is let go and the gathering is waited for.
void BRSmartAlbumsPane::disconnectAll() {
    mListener->clearPane();
    if (mService) {
        mService->removeListener(mListener);
        mService->Release();
        mService = nullptr;
    }
    if (mModel) mModel->waitForDateDiscovery();
    disconnect(this, &BRSmartAlbumsPane::smartAlbumSelectionChanged, nullptr, nullptr);
}

// Returns while the dates are still being gathered; the rows below the root follow in
// onDiscoveryDone. The tree is built only if the root could be created, and the flag set at the
// top makes later calls do nothing, also after an error.
void BRSmartAlbumsPane::activatePane() {
    if (mActivated) return;
    mActivated = true;
    VXResult err = mModel->createDateRoot();
    if (err == kVXNoErr) err = mModel->buildDateTree();
    if (err != kVXNoErr) VX_LOG_EVENT(err);
    updateRowCount();
}

void BRSmartAlbumsPane::deactivatePane() {}

// Runs after the first gathering and after each one that a catalogued folder starts anew. The
// reopening at the end returns at once when mReopenDone is set, so a later gathering does not pull
// the user back to the remembered album.
void BRSmartAlbumsPane::onDiscoveryDone() {
    if (!mModel) return;
    if (const VXResult err = mModel->buildDateAlbumNodes()) VX_LOG_EVENT(err);
    mDiscoveryDone = true;
    // Date open at once: its years show.
    if (mModel->rowCount() > 0) mTree->expand(mModel->index(0, 0));
    updateRowCount();
    reopenRemembered(0);
}

void BRSmartAlbumsPane::onDatesQueued() {
    // While a gathering runs, be it the first or a repeated one, the model is not updated from
    // here and only the height is fitted.
    if (mModel && mDiscoveryDone) mModel->updateDateAlbums();
    updateRowCount();
}

// Runs on the catalog's thread under the listener's lock, so it touches no widget: it hands keys
// to the model's queue and emits signals that are connected as queued. Photos are collected over
// the whole batch, the other changes are signalled one by one. Three added photos and two changed
// smart albums give at most one datesQueued and two smartAlbumChanged.
void BRSmartAlbumsPane::handleChanges(const QList<VXExploreServiceChange>& changes) {
    QList<VXExploreKey> added;
    for (const VXExploreServiceChange& change : changes) {
        // A photo added, or one whose metadata came later (the folder's
        // watcher adds a new file before its record is read): its day.
        if ((change.type == kVXExploreChangeAdded ||
             (change.type == kVXExploreChangeUpdated && (change.flags & kVXExploreFlagMetadata))) &&
            (change.kind == kVXExploreItemPhoto || change.kind == kVXExploreItemVersion))
            added << change.key;
        // A folder catalogued or taken out of the catalog changes which
        // photos have days: the tree is gathered anew.
        if (change.type == kVXExploreChangeRootsChanged && (change.flags & kVXExploreFlagCatalogRoot))
            emit catalogedFoldersChanged();
        // A smart album added, changed or removed: the GUI thread reads it.
        if (change.kind == kVXExploreItemSmartAlbum &&
            (change.type == kVXExploreChangeAdded || change.type == kVXExploreChangeUpdated ||
             change.type == kVXExploreChangeRemoved))
            emit smartAlbumChanged(change);
    }
    // The model's answer decides whether the GUI thread is woken for these photos.
    if (!added.isEmpty() && mModel && mModel->queueCaptureDates(added)) emit datesQueued();
}

// Compares the catalog's record with the tree instead of trusting the type of the message. A
// record without a node adds a row, a node without a record removes it, and both together update
// it. An "added" message handled after the album was deleted finds neither and changes nothing. A
// failed read leaves the tree as it is.
void BRSmartAlbumsPane::onSmartAlbumChanged(const VXExploreServiceChange& change) {
    if (!mModel || !mService || !mModel->isPopulated()) return;
    // What the catalog holds now decides (records may come late, or for
    // albums gone meanwhile).
    VXRefOwner<VXExploreSmartAlbum> album;
    if (VXResult err = mService->readSmartAlbumCopy(change.key, album.out())) {
        VX_LOG_EVENT(err);
        return;
    }
    // nodeForKey hands over a reference that the owner releases, unlike nodeForIndex, whose result
    // is used as a plain pointer in this class.
    VXRefOwner<BRAlbumsPaneModelNode> node(mModel->nodeForKey(change.key));
    if (!album) {
        if (node) onRemoveAlbum(change.key);
    } else if (!node) {
        if (VXResult err = mModel->addAlbum(change.key)) VX_LOG_EVENT(err);
    } else {
        VXExploreServiceChange reread = change;
        // The message may say less than the record just read, so the name is marked as changed
        // whatever flags came with it.
        reread.flags |= kVXExploreFlagName;
        if (VXResult err = mModel->updateAlbum(album->guid(), reread)) VX_LOG_EVENT(err);
        // The album the grid shows is selected again.
        if (mLastOpenedKey == change.key) {
            const QModelIndex index = mModel->indexForAlbumKey(change.key);
            if (index.isValid()) selectIndex(index);
        }
    }
    updateRowCount();
}

// Removes the album's row and, if it was selected, opens a neighbour in its place. The neighbour
// is found and opened before the removal, while the indexes still hold, and selected again
// afterwards. An album that is not selected goes without touching the selection or the grid.
void BRSmartAlbumsPane::onRemoveAlbum(const VXExploreKey& key) {
    const QModelIndex index = mModel->indexForAlbumKey(key);
    VXExploreKey neighbourKey;
    bool openDefault = false;
    QItemSelectionModel* selection = mTree->selectionModel();
    if (index.isValid() && selection && selection->isSelected(index)) {
        selection->clearSelection();
        // The next row when the album was the first, else the one above;
        // without either its parent.
        QModelIndex neighbour = index.sibling(index.row() == 0 ? 1 : index.row() - 1, 0);
        // Row 0 looks at row 1 and row 3 at row 2. An only child has no row 1, so its parent is
        // taken; at the top level the parent is invalid too and the default source is asked for.
        if (!neighbour.isValid()) neighbour = index.parent();
        BRAlbumsPaneModelNode* n = neighbour.isValid() ? mModel->nodeForIndex(neighbour) : nullptr;
        if (n && n != mModel->rootNode()) {
            // The key is kept because the index goes stale with the removal: when row 0 goes, the
            // neighbour moves from row 1 to row 0.
            neighbourKey = n->key();
            onTreeClicked(neighbour);
        } else {
            openDefault = true;
        }
    }
    if (VXResult err = mModel->removeAlbum(key)) VX_LOG_EVENT(err);
    if (neighbourKey.isValid()) {
        const QModelIndex again = mModel->indexForAlbumKey(neighbourKey);
        if (again.isValid()) selectIndex(again);
    }
    // Sent only after the removal, so the receiver finds the tree without the album.
    if (openDefault) emit defaultSourceRequested();
}

// Opens the album of the last run, asking again by timer until one of the exits sets mReopenDone.
// The attempt number is shared by the waits for a progress and the repeated opens.
void BRSmartAlbumsPane::reopenRemembered(int attempt) {
    if (mReopenDone || mRememberedDateKey <= 0) return;
    // While a modal progress runs (a scan, a copy) the grid would refuse
    // the open: tried again a little later.
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // With five tries, attempts 0 to 3 wait 500 ms each while a progress runs; attempt 4 goes on
    // to ask for the open even if it still does.
    if (progress && progress->progressRunning() && attempt + 1 < kReopenTries) {
        QPointer<BRSmartAlbumsPane> self(this);
        QTimer::singleShot(kReopenDelayMs, this, [self, attempt] {
            if (self) self->reopenRemembered(attempt + 1);
        });
        return;
    }
    VXRefOwner<BRAlbumsPaneModelDateAlbumNode> node(mModel->nodeForDate(mRememberedDateKey));
    const QModelIndex index = node ? mModel->indexForNode(node.get()) : QModelIndex();
    // No album for that date is in the tree now, and later gatherings do not look for it again.
    if (!index.isValid()) {
        mReopenDone = true;
        return;
    }
    // The grid may still be opening the start-up location (which would
    // replace the album): the open is asked for again until the grid shows
    // it or the tries are used up.
    if (mLastOpenedKey == node->key() || attempt >= kReopenTries) {
        mReopenDone = true;
        return;
    }
    selectIndex(index);
    onTreeClicked(index);
    QPointer<BRSmartAlbumsPane> self(this);
    QTimer::singleShot(kReopenDelayMs, this, [self, attempt] {
        if (self) self->reopenRemembered(attempt + 1);
    });
}

// ---------------------------------------------------------------- selection

QWidget* BRSmartAlbumsPane::createHeader() {
    // mHeader is a QPointer, so it turns null if the frame that took the header deletes it, and
    // the next call makes a new one.
    if (mHeader) return mHeader;
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("BRSmartAlbumsPaneHeader"));
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // "+" makes a smart album (as Album > New Smart Album... does).
    auto* button = new QToolButton(header);
    button->setObjectName(QStringLiteral("mNewSmartAlbumButton"));
    button->setText(QStringLiteral("+"));
    button->setIcon(VXWidgetsLoadIcon(QStringLiteral(":/VXWidgets/Browse/BrowseAdd.png"),
                                      QStringLiteral(":/VXWidgets/Browse/BrowseAdd.png")));
    button->setIconSize(QSize(19, 19));
    button->setToolTip(tr("New Smart Album..."));
    connect(button, &QToolButton::clicked, this, &BRSmartAlbumsPane::newSmartAlbumRequested);
    layout->addWidget(button);
    mHeader = header;
    return header;
}

VXExploreKey BRSmartAlbumsPane::smartAlbumKeyAt(const QModelIndex& index) const {
    // One of the catalog's smart albums (the date albums are the pane's
    // own and have no definition to edit).
    if (!mModel || !index.isValid()) return VXExploreKey();
    BRAlbumsPaneModelNode* node = mModel->nodeForIndex(index);
    if (!node || node == mModel->rootNode()) return VXExploreKey();
    const VXExploreKey key = node->key();
    // The item type alone is not enough, as date albums are smart albums too; ownsKey sorts them
    // out.
    if (key.itemType() != kVXExploreItemSmartAlbum || ownsKey(key)) return VXExploreKey();
    return key;
}

QMenu* BRSmartAlbumsPane::createContextMenu(const QModelIndex& index) {
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), this);
    menu->setObjectName(QStringLiteral("BRSmartAlbumsPaneMenu"));
    QAction* create = menu->addAction(tr("New Smart Album..."));
    create->setObjectName(QStringLiteral("newSmartAlbum"));
    connect(create, &QAction::triggered, this, &BRSmartAlbumsPane::newSmartAlbumRequested);
    const VXExploreKey key = smartAlbumKeyAt(index);
    if (key.isValid()) {
        QAction* edit = menu->addAction(tr("Edit Smart Album..."));
        edit->setObjectName(QStringLiteral("editSmartAlbum"));
        // The key is captured by value, so the entry stays with its album even if rows move while
        // the menu is open.
        connect(edit, &QAction::triggered, this, [this, key] { emit editSmartAlbumRequested(key); });
    }
    return menu;
}

// Builds the menu without showing it. A name without a row gives an invalid index and so the
// entries of the empty room, the same as an empty name.
QStringList BRSmartAlbumsPane::contextMenuEntries(const QString& name) {
    QMenu* menu = createContextMenu(indexForName(name));
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    delete menu;
    return entries;
}

// Triggers the first entry whose text matches; the text is compared as translated. False means
// that the menu for this row has no such entry, as with "Edit Smart Album..." on a date album.
bool BRSmartAlbumsPane::chooseContextMenuEntry(const QString& name, const QString& entry) {
    QMenu* menu = createContextMenu(indexForName(name));
    bool chosen = false;
    for (QAction* action : menu->actions())
        if (!chosen && action->text() == entry) {
            chosen = true;
            action->trigger();
        }
    delete menu;
    return chosen;
}

// False as long as createHeader has not made the button.
bool BRSmartAlbumsPane::clickNewSmartAlbumButton() {
    auto* button =
        mHeader ? mHeader->findChild<QToolButton*>(QStringLiteral("mNewSmartAlbumButton")) : nullptr;
    if (!button) return false;
    button->click();
    return true;
}

void BRSmartAlbumsPane::onBadgeItemClicked(const QModelIndex& index, const QPoint& point) {
    if (mTree->indexAt(point).isValid()) mBadgeIndex = index;
}

void BRSmartAlbumsPane::onRightClick(const QPoint& point) {
    QMenu* menu = createContextMenu(mTree->indexAt(point));
    // popup returns with the menu still open, so the menu has to free itself. A direct delete
    // would come too early: aboutToHide is emitted before the chosen action's triggered signal.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(mTree->viewport()->mapToGlobal(point));
}

// Opens the row's album but does not select the row. The view selects on a real click; code that
// calls this has to use selectIndex itself. The model's root node opens nothing.
void BRSmartAlbumsPane::onTreeClicked(const QModelIndex& index) {
    // The click that follows a badge click belongs to the badge.
    const QModelIndex badge = std::exchange(mBadgeIndex, QModelIndex());
    if (badge.isValid() && index == badge) return;
    if (!mModel || !index.isValid()) return;
    BRAlbumsPaneModelNode* node = mModel->nodeForIndex(index);
    if (!node || node == mModel->rootNode()) return;
    node->rememberSelection();
    emit smartAlbumSelectionChanged(node->key().value());
}

// Selects without opening: no clicked signal comes from here, so onFolderOpened can call it
// without sending the grid a new open. Opening closed parents emits expanded, which fits the
// pane's height as well.
void BRSmartAlbumsPane::selectIndex(const QModelIndex& index) {
    QItemSelectionModel* selection = mTree->selectionModel();
    if (!selection || !index.isValid()) return;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        mTree->expand(p);
    selection->select(index, QItemSelectionModel::ClearAndSelect);
    // Moves only the keyboard position; NoUpdate leaves the selection made above alone.
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void BRSmartAlbumsPane::onFolderOpened(const VXExploreKey& key) {
    // Recorded also for keys that have no row here, since reopenRemembered and onSmartAlbumChanged
    // compare against whatever the grid shows.
    mLastOpenedKey = key;
    QItemSelectionModel* selection = mTree->selectionModel();
    if (!selection) return;
    // A date album or one of the catalog's smart albums shown here.
    const QModelIndex index = key.isValid() ? mModel->indexForAlbumKey(key) : QModelIndex();
    if (index.isValid())
        selectIndex(index);
    else
        selection->clearSelection();
}

VXExploreSmartAlbum* BRSmartAlbumsPane::dateAlbumCopy(const VXExploreKey& key) const {
    if (!mModel || !key.isValid()) return nullptr;
    return mModel->dateAlbumItem(key.value());
}

bool BRSmartAlbumsPane::ownsKey(const VXExploreKey& key) const {
    // dateAlbumCopy returns a reference even for this yes or no question, so an owner has to
    // release it.
    VXRefOwner<VXExploreSmartAlbum> album(dateAlbumCopy(key));
    return album != nullptr;
}

// ---------------------------------------------------------------- row count

int BRSmartAlbumsPane::visibleRowCount() const {
    int n = 0;
    for (QModelIndex i = mModel->index(0, 0, QModelIndex()); i.isValid(); i = mTree->indexBelow(i))
        ++n;
    return n;
}

void BRSmartAlbumsPane::updateRowCount() {
    const int n = visibleRowCount();
    // Without rows the pane and its frame go, and stay collapsed.
    if (n <= 0) {
        if (SXSettings* s = SXSettings::sharedInstance()) s->setBrowseSmartAlbumsPaneExpanded(false);
        if (mHost) mHost->hide();
        setMinimumHeight(0);
        updateGeometry();
        return;
    }
    // sizeHintForRow may return -1, which the max turns into 0. Four rows of 20 pixels give 80,
    // and minimum and maximum are both set to 82, which fixes the height.
    const int rowsHeight = n * std::max(0, mTree->sizeHintForRow(0));
    setMinimumHeight(rowsHeight + 2);
    setMaximumHeight(rowsHeight + 2);
    updateGeometry();
}

// ---------------------------------------------------------------- test route

QModelIndex BRSmartAlbumsPane::indexForName(const QString& name) const {
    QList<QModelIndex> work{QModelIndex()};
    while (!work.isEmpty()) {
        const QModelIndex parent = work.takeFirst();
        for (int r = 0; r < mModel->rowCount(parent); ++r) {
            const QModelIndex i = mModel->index(r, 0, parent);
            if (i.data(Qt::DisplayRole).toString() == name) return i;
            work.append(i);
        }
    }
    return QModelIndex();
}

QStringList BRSmartAlbumsPane::rows() const {
    QStringList out;
    // A std::function, because the walk has to call itself by name. Each row is written before its
    // children, so a day below root, year and month has depth 3 and six leading spaces.
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int r = 0; r < mModel->rowCount(parent); ++r) {
            const QModelIndex i = mModel->index(r, 0, parent);
            out.append(QString(depth * 2, QLatin1Char(' ')) + i.data(Qt::DisplayRole).toString());
            walk(i, depth + 1);
        }
    };
    walk(QModelIndex(), 0);
    return out;
}

bool BRSmartAlbumsPane::clickRow(const QString& name) {
    const QModelIndex index = indexForName(name);
    if (!index.isValid()) return false;
    selectIndex(index);
    onTreeClicked(index);
    return true;
}

bool BRSmartAlbumsPane::clickRowBadge(const QString& name) {
    const QModelIndex index = indexForName(name);
    if (!index.isValid()) return false;
    // As the delegate reports a press on the badge, then the tree's click.
    emit mDelegate->badgeItemClicked(index, mTree->visualRect(index).center());
    onTreeClicked(index);
    return true;
}

// Opens or closes this row only; inside a closed parent it stays out of sight. The tree's signals
// then fit the height.
bool BRSmartAlbumsPane::expandRow(const QString& name, bool expand) {
    const QModelIndex index = indexForName(name);
    if (!index.isValid()) return false;
    mTree->setExpanded(index, expand);
    return true;
}

QString BRSmartAlbumsPane::selectedRow() const {
    QItemSelectionModel* selection = mTree->selectionModel();
    const QModelIndexList selected = selection ? selection->selectedRows(0) : QModelIndexList();
    return selected.isEmpty() ? QString() : selected.first().data(Qt::DisplayRole).toString();
}

QString BRSmartAlbumsPane::rowKeyText(const QString& name) const {
    VXExploreKey key;
    return albumKeyForName(name, key) == kVXNoErr ? key.value() : QString();
}

VXResult BRSmartAlbumsPane::albumKeyForName(const QString& name, VXExploreKey& key) const {
    const BRAlbumsPaneModelNode* node = mModel->nodeForIndex(indexForName(name));
    // Covers an unknown name whether the model answers the invalid index with null or with its
    // root. The caller's key is left unchanged then.
    if (!node || node == mModel->rootNode()) return kVXErrNotFound;
    key = node->key();
    return kVXNoErr;
}
