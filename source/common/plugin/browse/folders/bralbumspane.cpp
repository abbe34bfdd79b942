/*
 * Builds the albums tree with its delegate, model and header, and keeps the rows, the selection
 * and the pane's height in step with the catalog. Changes enter through handleChanges, which turns
 * them into signals with queued connections; the slots behind those change the model on the GUI
 * thread. Slots that add or remove rows end in a new count of the visible rows, which sets the
 * height and hides the body at zero. mVisibleRows holds the last count and mRefreshed marks a
 * loaded tree. The controller is optional, so mController is tested before it is used.
 */
#include "bralbumspane.h"

#include <QHBoxLayout>
#include <QMetaType>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "bralbumspaneeslistener.h"
#include "bralbumspanemodel.h"
#include "bralbumspanemodelnode.h"
#include "bralbumspanetreeview.h"
#include "bralbumsviewdelegate.h"
#include "brcontroller.h"
#include "brviewlocation.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/VXDropTargetEventFilter.h"

void BRAlbumsPaneLogFailure(VXResult err, int line) {
    if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, "bralbumspane.qt", line);
}

Q_DECLARE_METATYPE(VXExploreServiceChange)

BRAlbumsPane::BRAlbumsPane(QWidget* parent) : TessolPaneControlsWidget(parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRAlbumsPane"));
    resize(161, 71);
    setAcceptDrops(true);
    setWindowTitle(tr("Albums"));
    setHeaderName(tr("Albums"));
    mLayout = new QVBoxLayout(this);
    mLayout->setObjectName(QStringLiteral("verticalLayout"));
    mLayout->setSpacing(0);
    mLayout->setContentsMargins(0, 0, 0, 0);
    mTree = new BRAlbumsPaneTreeView(this);
    mTree->setObjectName(QStringLiteral("mAlbumsTree"));
    mTree->setFrameShape(QFrame::NoFrame);
    mTree->setFrameShadow(QFrame::Plain);
    mTree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mLayout->addWidget(mTree);
    setFont(TessolFont::mainFont());

    mTree->setUniformRowHeights(true);
    mTree->setAttribute(Qt::WA_MacShowFocusRect, false);
    mTree->setDropIndicatorShown(true);
    mTree->setAcceptDrops(true);
    mTree->viewport()->setAcceptDrops(true);
    mTree->setDragEnabled(true);
    mTree->setDragDropMode(QAbstractItemView::DragDrop);
    mTree->setSortingEnabled(true);
    mTree->setContextMenuPolicy(Qt::CustomContextMenu);
    mTree->setHeaderHidden(true);
    // The branch area left of each row holds the delegate's arrow.
    mTree->setRootIsDecorated(true);
    mTree->setStyle(new SXOverrideDropFrameStyle(mTree));

    mDelegate = new BRAlbumsViewDelegate(mTree);
    mDelegate->addIcons(BRAlbumsViewDelegate::kBadgeIcons);
    mTree->setItemDelegate(mDelegate);

    // The queued connections below copy their arguments into events, which needs both types known
    // to Qt's meta-type system.
    qRegisterMetaType<VXExploreKey>("VXExploreKey");
    qRegisterMetaType<VXExploreServiceChange>("VXExploreServiceChange");
    connect(mTree, &BRAlbumsPaneTreeView::dropUrls, this, &BRAlbumsPane::onDropUrls);
    connect(mTree, &BRAlbumsPaneTreeView::dropKeys, this, &BRAlbumsPane::onDropKeys);
    connect(mTree, &QWidget::customContextMenuRequested, this, &BRAlbumsPane::onRightClick);
    connect(mTree, &QAbstractItemView::clicked, this, &BRAlbumsPane::onTreeClicked);
    connect(mDelegate, &SXStyledItemDelegate::badgeItemClicked, this, &BRAlbumsPane::onBadgeItemClicked);
    connect(this, &BRAlbumsPane::visibleRowCountChanged, this, &BRAlbumsPane::onVisibleRowCountChanged);
    connect(mTree, &QTreeView::expanded, this, &BRAlbumsPane::onExpandSlot);
    connect(mTree, &QTreeView::collapsed, this, &BRAlbumsPane::onCollapseSlot);
    // handleChanges emits these signals on the catalog's thread. The queued connections carry them
    // to the GUI thread, where the model and the tree may be changed; a direct connection would
    // run the slot on the emitting thread.
    connect(this, &BRAlbumsPane::addAlbum, this, &BRAlbumsPane::onAlbumAdded, Qt::QueuedConnection);
    connect(this, &BRAlbumsPane::removeAlbum, this, &BRAlbumsPane::onRemoveAlbum, Qt::QueuedConnection);
    connect(this, &BRAlbumsPane::updateAlbum, this, &BRAlbumsPane::onUpdateAlbum, Qt::QueuedConnection);
    connect(this, &BRAlbumsPane::nimbrelReset, this, &BRAlbumsPane::onNimbrelReset, Qt::QueuedConnection);

    mAnimationTimer.setObjectName(QStringLiteral("mAnimationTimer"));
    connect(&mAnimationTimer, &QTimer::timeout, this, &BRAlbumsPane::onAnimationTimer);

    mModel = new BRAlbumsPaneModel(this);
    mTree->setModel(mModel);

    connect(this, &BRAlbumsPane::refreshAlbumsSignal, this, &BRAlbumsPane::onRefreshSignal,
            Qt::QueuedConnection);
    connect(this, &BRAlbumsPane::updateStaticAlbumTreeSignal, this,
            &BRAlbumsPane::onUpdateStaticAlbumTreeSignal, Qt::QueuedConnection);

    installNameDialog();
    // The listener is added last: changes can arrive on the catalog's thread from that moment, and
    // the model and the connections they go through must be in place by then.
    mService = VXExploreService::sharedInstanceAddRef();
    mListener = new BRAlbumsPaneESListener(this);
    if (mService)
        mService->addListener(mListener, VXMessageBus<VXExploreServiceChange>::kAllCategories,
                              kListenerPriority);
}

BRAlbumsPane::~BRAlbumsPane() {
    // The responder is held by TessolDialogSeam and not by the pane, so a run of scripted names
    // that is still active must be ended here.
    if (mAnswersNames) TessolDialogSeam::setValueResponder({});
    // clearPane comes before the removal from the service, so that a change arriving in between
    // does not meet a pane that is being destroyed. The pane's own reference to the listener goes
    // only after the listener has left the service.
    mListener->clearPane();
    if (mService) {
        mService->removeListener(mListener);
        mService->Release();
    }
    mListener->Release();
    mAnimationTimer.stop();
}

void BRAlbumsPane::setController(BRController* controller) {
    // The null slot argument drops every connection from expandedChanged to the old controller.
    // Passing a null controller therefore just detaches the pane.
    if (mController) disconnect(this, &TessolPaneControlsWidget::expandedChanged, mController, nullptr);
    mController = controller;
    if (controller)
        connect(this, &TessolPaneControlsWidget::expandedChanged, controller,
                &BRController::setAlbumsPaneExpanded);
}

BRController* BRAlbumsPane::controller() const {
    return mController.data();
}

QWidget* BRAlbumsPane::createHeader() {
    // The header is built once and handed out again on later calls. mHeader is a QPointer, so a
    // header destroyed elsewhere reads as null and the next call builds a new one.
    if (mHeader) return mHeader;
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("BRAlbumsPaneHeader"));
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* button = new QToolButton(header);
    button->setObjectName(QStringLiteral("mCreateAlbumButton"));
    button->setText(QStringLiteral("+"));
    button->setIcon(VXWidgetsLoadIcon(QStringLiteral(":/VXWidgets/Browse/BrowseAdd.png"),
                                      QStringLiteral(":/VXWidgets/Browse/BrowseAdd.png")));
    button->setIconSize(QSize(19, 19));
    button->setToolTip(tr("Click + button or drag & drop photos on the + button to create an Album"));
    button->setCheckable(false);
    connect(button, &QToolButton::clicked, this, &BRAlbumsPane::onCreateAlbumContextMenu);
    layout->addWidget(button);
    mDropFilter = new VXDropTargetEventFilter(button);
    mDropFilter->acceptsText = false;
    mDropFilter->acceptsUrls = true;
    mDropFilter->acceptsKeys = true;
    button->setAcceptDrops(true);
    button->installEventFilter(mDropFilter);
    connect(mDropFilter, &VXDropTargetEventFilter::dropEventKeys, this, &BRAlbumsPane::onNewAlbumDropKeys);
    connect(mDropFilter, &VXDropTargetEventFilter::dropEventUrls, this, &BRAlbumsPane::onNewAlbumDropUrls);
    mCreateButton = button;
    mHeader = header;
    setRightHeaderWidget(header);
    return header;
}

void BRAlbumsPane::activatePane() {
    refresh();
    updateRowCount();
}

void BRAlbumsPane::deactivatePane() {
    mAnimationTimer.stop();
}

void BRAlbumsPane::showEvent(QShowEvent* event) {
    TessolPaneControlsWidget::showEvent(event);
    // Whoever shows the pane while the tree is empty gets the body hidden again here.
    updateRowCount();
}

// ---------------------------------------------------------------- selection

void BRAlbumsPane::onTreeClicked(const QModelIndex& index) {
    // onBadgeItemClicked stores the row of a clicked badge in mBadgeIndex, and a following click
    // on that row is swallowed. The exchange empties the field on every click, so the next click
    // on the same row opens the album as usual.
    const QModelIndex badge = std::exchange(mBadgeIndex, QModelIndex());
    if ((badge.isValid() && index == badge) || !mModel || !index.isValid()) return;
    VXRefOwner<VXExploreBaseItem> item(mModel->itemForIndex(index));
    if (item && item->type() == kVXExploreItemStaticAlbum) emit albumSelectionChanged(item->guid());
}

void BRAlbumsPane::onBadgeItemClicked(const QModelIndex& index, const QPoint& point) {
    if (mTree->indexAt(point).isValid()) mBadgeIndex = index;
}

// Keeps the tree in step with a folder opened elsewhere. selectAlbum works on the selection only,
// and QAbstractItemView emits clicked for the mouse alone, so this does not come back as another
// albumSelectionChanged.
void BRAlbumsPane::onFolderOpened(const VXExploreKey& key) {
    if (!mService || !key.isValid()) {
        clearSelection();
        return;
    }
    VXRefOwner<VXExploreBaseItem> item;
    const VXResult err = mService->readCopy(key, kVXExploreReadWithoutChildren, item.out());
    BRAlbumsPaneLogFailure(err, __LINE__);
    if (item && item->type() == kVXExploreItemStaticAlbum)
        selectAlbum(item->key());
    else
        clearSelection();
}

VXResult BRAlbumsPane::selectAlbum(const VXExploreKey& key) {
    const QModelIndex index = mModel->indexForAlbumKey(key);
    // An album without a row is no error: the selection stays as it is and the result is kVXNoErr.
    if (!index.isValid()) return kVXNoErr;
    QItemSelectionModel* selection = mTree->selectionModel();
    if (!selection) return kVXNoErr;
    for (const QModelIndex& selected : selection->selectedIndexes())
        if (selected != index) {
            selection->clearSelection();
            break;
        }
    // Rows above it open so that the selected album shows.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        mTree->expand(p);
    if (!selection->isSelected(index)) selection->select(index, QItemSelectionModel::Select);
    // NoUpdate moves the current row without touching the selection made above.
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (BRAlbumsPaneModelNode* node = mModel->nodeForIndex(index)) node->rememberSelection();
    return kVXNoErr;
}

QModelIndex BRAlbumsPane::selectedIndex() const {
    QItemSelectionModel* selection = mTree->selectionModel();
    if (!selection) return QModelIndex();
    const QModelIndexList rows = selection->selectedRows(0);
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

void BRAlbumsPane::clearSelection() {
    if (QItemSelectionModel* selection = mTree->selectionModel()) selection->clearSelection();
}

bool BRAlbumsPane::isTopLevelAlbum(const VXExploreKey& key) const {
    // An album the tree does not know counts as top level here, whereas isTopLevelAlbumKey, which
    // reads the catalog, answers false for an item it cannot read.
    VXRefOwner<BRAlbumsPaneModelNode> node(mModel->nodeForKey(key));
    if (!node || !node->item()) {
        VXLogMessage("BRAlbumsPane::isTopLevelAlbum NOT FOUND");
        return true;
    }
    return isTopLevelItem(node->item());
}

bool BRAlbumsPane::isTopLevelItem(VXExploreBaseItem* item) const {
    // Null and items other than static albums count as top level, which keeps "Move to Top"
    // disabled for them. The lock covers the read of the parent GUID; an empty one means no parent
    // album.
    if (!item || item->type() != kVXExploreItemStaticAlbum) return true;
    VXExploreItemLocker lock(item);
    return item->parentGuid().isEmpty();
}

bool BRAlbumsPane::isTopLevelAlbumKey(const VXExploreKey& key) const {
    if (!mService) return false;
    VXRefOwner<VXExploreBaseItem> item;
    const VXResult err = mService->readCopy(key, kVXExploreReadWithoutChildren, item.out());
    BRAlbumsPaneLogFailure(err, __LINE__);
    return item && isTopLevelItem(item.get());
}

// ---------------------------------------------------------------- row count

int BRAlbumsPane::visibleRowCount() const {
    // indexBelow steps through the rows as laid out, so children count only while their parents
    // are expanded. Three top-level albums, the first open with two children, give 5; with the
    // first closed they give 3.
    int n = 0;
    for (QModelIndex i = mModel->index(0, 0, QModelIndex()); i.isValid(); i = mTree->indexBelow(i))
        ++n;
    return n;
}

void BRAlbumsPane::showBody(bool show) {
    // The hosting frame keeps its header (and the "+" button); only the
    // body goes while there are no rows.
    setVisible(show && isExpanded());
}

void BRAlbumsPane::updateRowCount() {
    // The count comes first, since it decides both whether the body shows and how tall the pane
    // is. An empty tree is reported to the controller as collapsed even while isExpanded() is
    // true.
    const int n = visibleRowCount();
    mVisibleRows = n;
    if (mController) mController->setAlbumsPaneExpanded(n > 0 ? isExpanded() : false);
    showBody(n > 0);
    if (n <= 0) mVisibleRows = 0;
    onVisibleRowCountChanged(mVisibleRows);
}

void BRAlbumsPane::onVisibleRowCountChanged(int rows) {
    const int rowHeight = std::max(0, mTree->sizeHintForRow(0));
    if (rows <= 0) {
        setMinimumHeight(0);
        updateGeometry();
        return;
    }
    const int rowsHeight = rows * rowHeight;
    // Equal minimum and maximum pin the height to the rows plus 2 pixels: 5 rows of 20 pixels make
    // 102. The tree's scroll bars are off, so a lower pane would cut rows off.
    setMinimumHeight(rowsHeight + 2);
    setMaximumHeight(rowsHeight + 2);
    updateGeometry();
}

void BRAlbumsPane::onExpandedChanged(bool expanded) {
    if (mController) mController->setAlbumsPaneExpanded(expanded);
    showBody(expanded && mVisibleRows > 0);
    if (!expanded) mVisibleRows = 0;
}

void BRAlbumsPane::onExpandSlot(const QModelIndex& index) {
    if (index.isValid()) updateRowCount();
}

void BRAlbumsPane::onCollapseSlot(const QModelIndex& index) {
    if (index.isValid()) updateRowCount();
}

// ---------------------------------------------------------------- catalog changes

bool BRAlbumsPane::isRelevantUpdate(uint32_t flags) {
    // One matching bit is enough. kVXExploreFlagLocation is not in the mask: handleChanges sends
    // moves down their own path before it asks here.
    return flags & (kVXExploreFlagName | kVXExploreFlagMemberAdded | kVXExploreFlagContents |
                    kVXExploreFlagPublished | kVXExploreFlagUnpublished | kVXExploreFlagNimbrel);
}

void BRAlbumsPane::emitUpdateIfRelevant(const VXExploreServiceChange& change) {
    if (isRelevantUpdate(change.flags)) emit updateAlbum(change);
}

void BRAlbumsPane::handleChanges(const QList<VXExploreServiceChange>& changes) {
    // The catalog's thread: only signals leave here.
    for (const VXExploreServiceChange& change : changes) {
        // The two resets concern the whole catalog, so they are handled before the test of the
        // item kind below; continue goes on with the next change in the list.
        switch (change.type) {
        case kVXExploreChangeNimbrelReset:
            emit nimbrelReset();
            continue;
        case kVXExploreChangeCatalogReset:
            emit refreshAlbumsSignal();
            continue;
        default:
            break;
        }
        if (change.kind != kVXExploreItemStaticAlbum) continue;
        switch (change.type) {
        case kVXExploreChangeAdded:
            emit addAlbum(change.key);
            break;
        // The location flag wins: an update that carries both a new parent and a new name sends
        // updateStaticAlbumTreeSignal and not updateAlbum.
        case kVXExploreChangeUpdated:
            // The add command's own writes change nothing the tree shows.
            if (change.context == QLatin1String("BRUndoCmdAddToAlbum")) break;
            // A new parent moves the row.
            if (change.flags & kVXExploreFlagLocation)
                emit updateStaticAlbumTreeSignal();
            else
                emitUpdateIfRelevant(change);
            break;
        case kVXExploreChangeRemoved:
            emit removeAlbum(change.key);
            break;
        default:
            break;
        }
    }
}

void BRAlbumsPane::onAlbumAdded(const VXExploreKey& key) {
    BRAlbumsPaneLogFailure(mModel->addAlbum(key), __LINE__);
    if (!mModel->hasNodeForKey(key)) return;
    // The first album opens the pane again.
    if (!isExpanded()) setExpanded(true);
    updateRowCount();
}

void BRAlbumsPane::onAddAlbum(const VXExploreKey& key) {
    BRAlbumsPaneLogFailure(mModel->addAlbum(key), __LINE__);
    if (mVisibleRows != 0) {
        updateRowCount();
        return;
    }
    mVisibleRows = visibleRowCount();
    if (isExpanded()) onExpandedChanged(mVisibleRows > 0);
}

void BRAlbumsPane::onRemoveAlbum(const VXExploreKey& key) {
    const QModelIndex index = mModel->indexForAlbumKey(key);
    // The index of the removed row dies with the row, so the neighbour is remembered by key and
    // selected after the removal.
    VXExploreKey neighbour;
    QItemSelectionModel* selection = mTree->selectionModel();
    if (index.isValid() && selection && selection->isSelected(index)) {
        selection->clearSelection();
        // The row above takes over, or row 1 when row 0 goes; an only child hands over to its
        // parent album. Of three rows, removing row 2 selects row 1. With neither sibling nor
        // parent the controller falls back to its default source.
        QModelIndex next = index.sibling(index.row() == 0 ? 1 : index.row() - 1, 0);
        if (!next.isValid()) next = index.parent();
        if (next.isValid()) {
            if (BRAlbumsPaneModelNode* node = mModel->nodeForIndex(next)) neighbour = node->key();
            onTreeClicked(next);
        } else if (mController) {
            mController->selectDefaultSource();
        }
    }
    mModel->removeAlbum(key);
    if (neighbour.isValid()) selectAlbum(neighbour);
    updateRowCount();
}

void BRAlbumsPane::onUpdateAlbum(const VXExploreServiceChange& change) {
    if (mModel->updateAlbum(change.guid, change) != kVXNoErr) return;
    const VXExploreKey shown =
        mController && mController->viewLocation() ? mController->viewLocation()->key() : VXExploreKey();
    const bool isShown = shown.isValid() && shown.value() == change.key.value();
    if ((change.flags & kVXExploreFlagName) && !isShown && mController)
        emit mController->rebuildBreadcrumbsSignal();
    if (isShown) selectAlbum(change.key);
    if (isVisible()) {
        mTree->viewport()->update();
        updateRowCount();
    }
}

void BRAlbumsPane::refresh() {
    // The first call loads the tree and later ones return at once, so activatePane can be
    // repeated; reload clears the flag to force a new load.
    if (mRefreshed) return;
    mTree->setUpdatesEnabled(false);
    BRAlbumsPaneLogFailure(mModel->reload(), __LINE__);
    mTree->setUpdatesEnabled(true);
    mVisibleRows = visibleRowCount();
    updateRowCount();
    mRefreshed = true;
}

void BRAlbumsPane::reload() {
    mRefreshed = false;
    refresh();
}

void BRAlbumsPane::onRefreshSignal() {
    reload();
}

void BRAlbumsPane::onNimbrelReset() {
    reload();
}

void BRAlbumsPane::onUpdateStaticAlbumTreeSignal() {
    mTree->setUpdatesEnabled(false);
    BRAlbumsPaneLogFailure(mModel->mergeStaticAlbumTree(), __LINE__);
    mTree->setUpdatesEnabled(true);
    // The album shown may have moved: its row is selected again.
    if (mController && mController->viewLocation()) selectAlbum(mController->viewLocation()->key());
    updateRowCount();
}

void BRAlbumsPane::beginUpdate() {
    // fetchAndAddOrdered returns the old value, hence the + 1. The test looks at the timer and not
    // for a first update, so a begin after deactivatePane has stopped the timer starts it again.
    if (mPendingUpdates.fetchAndAddOrdered(1) + 1 > 0 && !mAnimationTimer.isActive())
        mAnimationTimer.start(kAnimationMs);
}

void BRAlbumsPane::endUpdate() {
    // An end without a begin leaves the count at zero instead of making it negative. After two
    // begins and one end the count is 1 and the timer goes on; the second end stops it and closes
    // the update in the model.
    if (mPendingUpdates.loadAcquire() > 0) mPendingUpdates.fetchAndAddOrdered(-1);
    if (mPendingUpdates.loadAcquire() <= 0) {
        mAnimationTimer.stop();
        mModel->endUpdate();
    }
}

void BRAlbumsPane::onAnimationTimer() {
    QList<QModelIndex> indexes;
    mModel->allNodeIndexes(indexes);
    for (const QModelIndex& index : indexes)
        mModel->refreshIndex(index);
}

#include "moc_bralbumspane.cpp"
