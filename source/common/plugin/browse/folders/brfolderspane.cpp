/*
 * Runs the tree of browse sources. Catalog messages wait under mMessagesMutex until
 * newExploreMessagesSlot works them off in the pane's thread: it sets published marks, asks for
 * scans or a refresh, and passes the batch to the model. Tree and model signals are connected only
 * between activatePane and deactivatePane, while messages go on gathering outside that span.
 * Changes of the rows lead to doRowCountNow, which hides rows by mode, counts the rest and has the
 * tree sized to them, so that the scroll area around the pane does the scrolling. The script
 * functions near the end drive the same slots as a user's clicks.
 */
#include "brfolderspane.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "brcontextmenu.h"
#include "SXStyledItemDelegate.h"
#include "brcontroller.h"
#include "brfoldersmultisynchselectionmodel.h"
#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"
#include "brfolderspanemodelnode.h"
#include "brfolderspanemodelroots.h"
#include "brfolderspanescanthread.h"
#include "brfolderspanetreeview.h"
#include "brfoldersviewdelegate.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreService.h"
#include "sxsourcesmodel.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/VXDropTargetEventFilter.h"

// Hears the catalog on its thread and hands each batch to the pane while
// the pane lives (the pane clears itself before it goes).
class BRFoldersPaneListener : public IVXExploreServiceListener {
public:
    explicit BRFoldersPaneListener(BRFoldersPane* pane) : mPane(pane) {}
    // Takes the lock that messagesReceived holds while it calls the pane, so on return no delivery
    // is under way and later ones are dropped. The pane must call it before its own members go.
    void clearPane() {
        QMutexLocker lock(&mLock);
        mPane = nullptr;
    }
    // The lock is held through the call into the pane. That is short: queueExploreMessages only
    // filters, appends and emits, and the slot runs later in the pane's thread.
    void messagesReceived(const QList<VXExploreServiceChange>& messages) override {
        QMutexLocker lock(&mLock);
        if (mPane) mPane->queueExploreMessages(messages);
    }

private:
    QMutex mLock;
    BRFoldersPane* mPane;
};

namespace {
// The message's "state value": 1 once the run it reports has finished (or
// for records that carry no progress at all).
int stateValue(const VXExploreServiceChange& m) {
    // A progress of -1 gives 1, 0.4 gives 0 and 1.0 gives 1; exactly 0.0 is a run that has just
    // begun and gives 0.
    return (m.progress < 0.0 || m.progress >= 1.0) ? 1 : 0;
}
} // namespace

namespace {
// The locate routine the pane installs in its model: a missing root asked
// to resolve comes here, and moves itself before it tells the pane.
BRFoldersPaneModel::LocateAnswer locateRoutineAnswer(BRFoldersPaneModel* model, QWidget* parent,
                                                     const VXQtPath& missing, const QString& title,
                                                     const QString& displayName) {
    BRFoldersPaneModel::LocateAnswer answer;
    // The folder is filled in through the pointer; the choice is mapped one to one. A result added
    // to the pane's enumeration needs its own case here, or the answer keeps its initial choice.
    switch (BRFoldersPane::askLocateMissingRoot(model, missing, title, displayName, parent, &answer.folder)) {
    case BRFoldersPane::kLocateCancelled:
        answer.choice = BRFoldersPaneModel::LocateAnswer::kCancelled;
        break;
    case BRFoldersPane::kLocateDeleted:
        answer.choice = BRFoldersPaneModel::LocateAnswer::kRemove;
        break;
    case BRFoldersPane::kLocateMoved:
        answer.choice = BRFoldersPaneModel::LocateAnswer::kLocated;
        break;
    case BRFoldersPane::kLocateRefused:
        answer.choice = BRFoldersPaneModel::LocateAnswer::kRefused;
        break;
    }
    return answer;
}
} // namespace

BRFoldersPane::BRFoldersPane(QWidget* parent, BRFoldersPaneModel* model)
    : TessolPaneControlsWidget(parent), mModel(model) {
    // Registered by name so that these types can be carried by queued connections, which copy
    // their arguments through the meta-type system.
    qRegisterMetaType<BRPhotoSource>("BRPhotoSource");
    qRegisterMetaType<VXQtPath>("VXQtPath");
    setupUi();
    mTree->setFont(TessolFont::mainFont());
    setAcceptDrops(true);
    // A model handed in stays the caller's; only one made here is deleted by the destructor.
    if (!mModel) {
        mModel = new BRFoldersPaneModel();
        mOwnsModel = true;
    }
    mTree->setModel(mModel);
    mTree->setRootIndex(mRootIndex);
    // A missing cataloged folder or favourite is located through the
    // pane's dialog.
    {
        // This local hides the constructor's parameter, which is null when the pane made its own
        // model. The routine captures the model and not the pane, so a handed-in model that
        // outlives the pane does not call into it.
        BRFoldersPaneModel* model = mModel;
        mModel->setLocateRoutine([model](QWidget* parent, const VXQtPath& missing, const QString& title,
                                         const QString& displayName, bool) {
            return locateRoutineAnswer(model, parent, missing, title, displayName);
        });
    }
    // The tree shows the model's first column only; columns 1 to 3 are hidden.
    for (int c = 1; c < 4; ++c)
        mTree->setColumnHidden(c, true);
    mSynchedSelection = new BRFoldersMultiSynchSelectionModel(this, mModel);

    mTree->setAttribute(Qt::WA_MacShowFocusRect, false);
    mTree->setContextMenuPolicy(Qt::CustomContextMenu);
    mTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTree->setDragEnabled(true);
    mTree->setDropIndicatorShown(true);
    mTree->setAcceptDrops(true);
    mTree->viewport()->setAcceptDrops(true);
    mTree->setDragDropMode(QAbstractItemView::DragDrop);
    // Drops reach the pane, not the model (which takes none itself).
    mTree->viewport()->installEventFilter(this);

    mRowCountTimer = new QTimer(this);
    mRowCountTimer->setObjectName(QStringLiteral("mRowCountTimer"));
    mRowCountTimer->setSingleShot(true);
    mRowCountTimer->setInterval(kRowCountDelayMs);

    // The delegate keeps using the synchronised selection, so the selection has to exist before it
    // and may only be deleted once the tree has let go of the delegate.
    mDelegate = new BRFoldersViewDelegate(mTree, mSynchedSelection, 0);
    mDelegate->addIcons(BRFoldersViewDelegate::kBadgeIcons);
    mTree->setItemDelegate(mDelegate);
    mTree->setPane(this);
    mTree->setStyle(new SXOverrideDropFrameStyle(mTree));

    mAnimationTimer.setObjectName(QStringLiteral("mAnimationTimer"));
    mAnimationTimer.setInterval(kAnimationMs);
    connect(&mAnimationTimer, &QTimer::timeout, this, &BRFoldersPane::onAnimationTimer);
    connect(mDelegate, &SXStyledItemDelegate::badgeItemClicked, this, &BRFoldersPane::onBadgeItemClicked);
    connect(this, &BRFoldersPane::scheduleFolderScanSignal, this, &BRFoldersPane::onScheduleFolderScan,
            Qt::QueuedConnection);

    // The reference taken here is held for the pane's life and released in the destructor, after
    // the listener was removed. The listener is added now and not in activatePane, so messages
    // gather in mPendingMessages even while the pane is inactive.
    mExploreService = VXExploreService::sharedInstanceAddRef();
    if (mExploreService) {
        mListener = new BRFoldersPaneListener(this);
        mExploreService->addListener(mListener, VXMessageBus<VXExploreServiceChange>::kAllCategories,
                                     kListenerPriority);
    }
    applyLogSwitches();
    // A change of the switches applies at once (the configuration keeps its
    // callbacks for good: the guard stops them once the pane is gone).
    if (VXConfig* config = VXConfig::sharedInstance()) {
        QPointer<BRFoldersPane> guard(this);
        config->registerCallback(QStringLiteral("folders_pane"), [guard](VXConfig*) {
            // The guard is tested on the application's thread, where the pane is destroyed, so the
            // pane cannot go between the test and the call.
            QMetaObject::invokeMethod(qApp, [guard] {
                if (guard) guard->applyLogSwitches();
            });
        });
    }
}

// The order matters. The value responder captures this and is removed first; the listener forgets
// the pane before it is taken off the service, which ends any delivery under way; and the tree
// lets go of the delegate and the model before the selection and an owned model are deleted,
// because the tree itself goes only later, with the pane's children.
BRFoldersPane::~BRFoldersPane() {
    if (mAnswersChoosers) TessolDialogSeam::setValueResponder({});
    if (mActive) deactivatePane();
    if (mModel) mModel->stopWatchingAll();
    if (mListener) {
        mListener->clearPane();
        if (mExploreService) mExploreService->removeListener(mListener);
        mListener->Release();
        mListener = nullptr;
    }
    if (mExploreService) mExploreService->Release();
    mExploreService = nullptr;
    mRowCountTimer->stop();
    mAnimationTimer.stop();
    // The tree goes with the pane's children; it must not paint through the
    // selection once that is gone.
    mTree->setItemDelegate(nullptr);
    delete mSynchedSelection;
    mSynchedSelection = nullptr;
    mTree->setModel(nullptr);
    if (mOwnsModel) delete mModel;
}

void BRFoldersPane::setupUi() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRFoldersPane"));
    resize(159, 76);
    mLayout = new QVBoxLayout(this);
    mLayout->setObjectName(QStringLiteral("verticalLayout"));
    mLayout->setSpacing(0);
    mLayout->setContentsMargins(0, 0, 0, 0);
    mTree = new BRFoldersPaneTreeView(this);
    mTree->setObjectName(QStringLiteral("mBrowseSourcesView"));
    mTree->setFrameShape(QFrame::NoFrame);
    mTree->setFrameShadow(QFrame::Plain);
    // Both scroll bars stay off because onVisibleRowCountChanged makes the tree as tall as its
    // rows; an enclosing scroll area moves it instead.
    mTree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTree->setAnimated(true);
    mTree->setHeaderHidden(true);
    mLayout->addWidget(mTree);
    setWindowTitle(QString());
}

// Without a configuration the level is 0 and the output goes to the maker's log. Runs once in the
// constructor and again on each change of the configuration.
void BRFoldersPane::applyLogSwitches() {
    int level = 0;
    bool toTrace = false;
    if (VXConfig* config = VXConfig::sharedInstance()) {
        level = config->valueInt(QStringLiteral("folders_pane"), QStringLiteral("log_level"), 0);
        toTrace = config->valueInt(QStringLiteral("folders_pane"), QStringLiteral("log_to_trace"), 0) != 0;
    }
    BRFoldersPaneLog::setLevel(level,
                               toTrace ? BRFoldersPaneLog::kToDebugOutput : BRFoldersPaneLog::kToMakersLog);
}

QWidget* BRFoldersPane::createHeader() {
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    mAddButton = new QToolButton(header);
    mAddButton->setObjectName(QStringLiteral("mAddButton"));
    mAddButton->setText(QStringLiteral("+"));
    mAddButton->setIcon(VXWidgetsLoadIcon(QStringLiteral(":/VXWidgets/Browse/BrowseAdd.png"),
                                          QStringLiteral(":/VXWidgets/Browse/BrowseAdd.png")));
    mAddButton->setIconSize(QSize(19, 19));
    mAddButton->setCheckable(false);
    mAddButton->setToolTip(tr("Click + button or drag & drop a folder onto the + button to create a new "
                              "Cataloged Folder"));
    layout->addWidget(mAddButton);
    connect(mAddButton, &QToolButton::clicked, this, &BRFoldersPane::onAddCatalogSourceClicked);
    mDropFilter = new VXDropTargetEventFilter(mAddButton);
    // The + button takes folders dropped as URLs and as keys, each kind through its own slot;
    // plain text is refused.
    mDropFilter->acceptsText = false;
    mDropFilter->acceptsUrls = true;
    mDropFilter->acceptsKeys = true;
    mAddButton->setAcceptDrops(true);
    mAddButton->installEventFilter(mDropFilter);
    connect(mDropFilter, &VXDropTargetEventFilter::dropEventUrls, this, &BRFoldersPane::catalogDropEventSlot);
    connect(mDropFilter, &VXDropTargetEventFilter::dropEventKeys, this, &BRFoldersPane::catalogDropKeysSlot);
    return header;
}

// Every connection made here is kept in mActiveConnections so that deactivatePane can undo exactly
// these. A second call returns early, since connecting twice would run each slot twice per signal.
void BRFoldersPane::activatePane() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::activatePane()"));
    if (mActive) return; // each connection once
    mActive = true;
    auto& c = mActiveConnections;
    // The expansion is followed only when a controller is set by now; one set later is not picked
    // up until the pane is deactivated and activated again.
    if (mController)
        c << connect(this, &TessolPaneControlsWidget::expandedChanged, this,
                     &BRFoldersPane::onExpandedChanged);
    c << connect(this, &BRFoldersPane::visibleRowCountChanged, this,
                 &BRFoldersPane::onVisibleRowCountChanged);
    c << connect(mTree, &QTreeView::clicked, this, &BRFoldersPane::onFolderClicked);
    c << connect(mTree, &BRFoldersPaneTreeView::folderClickedSignal, this, &BRFoldersPane::onFolderClicked);
    c << connect(mTree, &QTreeView::expanded, this, &BRFoldersPane::onExpandSlot);
    c << connect(mTree, &QTreeView::collapsed, this, &BRFoldersPane::onCollapseSlot);
    c << connect(mTree, &QWidget::customContextMenuRequested, this, &BRFoldersPane::onRightClickSlot);
    c << connect(mTree, &BRFoldersPaneTreeView::onPseudoExpandNodeSignal, this,
                 &BRFoldersPane::onPseudoExpandNodeSlot);
    c << connect(mTree, &BRFoldersPaneTreeView::onPseudoCollapseNodeSignal, this,
                 &BRFoldersPane::onPseudoCollapseNodeSlot);
    c << connect(mRowCountTimer, &QTimer::timeout, this, &BRFoldersPane::doRowCountNow);
    if (mModel) {
        c << connect(mModel, &BRFoldersPaneModel::nodeAboutToBeDeletedSignal, this,
                     &BRFoldersPane::onNodeAboutToBeDeleted);
        c << connect(mModel, &BRFoldersPaneModel::renameCatalogSignal, this,
                     &BRFoldersPane::renameCatalogInternalSlot);
        c << connect(mModel, &BRFoldersPaneModel::deleteCatalogSignal, this,
                     &BRFoldersPane::deleteCatalogInternalSlot);
        c << connect(mModel, &BRFoldersPaneModel::rowCountChangedSignal, this,
                     &BRFoldersPane::doRowCountDeferred);
        c << connect(mModel, &BRFoldersPaneModel::rootChangedSignal, this,
                     &BRFoldersPane::onSourcesChangedSlot);
        c << connect(mModel, &BRFoldersPaneModel::onPseudoExpandNodeSignal, this,
                     &BRFoldersPane::onPseudoExpandNodeSlot);
        c << connect(mModel, &BRFoldersPaneModel::renamePathsBeginSignal, this,
                     &BRFoldersPane::onRenamePathsBeginSlot);
        c << connect(mModel, &BRFoldersPaneModel::renamePathsEndSignal, this,
                     &BRFoldersPane::onRenamePathsEndSlot);
        // The model is activated after its signals are connected, so what it reports while
        // starting is not lost.
        mModel->activate();
        refreshSources();
    }
    c << connect(this, &BRFoldersPane::newExploreMessagesSignal, this,
                 &BRFoldersPane::newExploreMessagesSlot);
    // Messages that came while the pane was inactive emitted a signal that nobody heard; this call
    // works them off.
    newExploreMessagesSlot();
}

// The catalog listener stays registered, so messages go on gathering for the next activatePane.
// The row count timer is stopped as well, or a count started earlier would stay pending without a
// receiver.
void BRFoldersPane::deactivatePane() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::deactivatePane()"));
    if (!mActive) return;
    mActive = false;
    mRowCountTimer->stop();
    if (mModel) mModel->deactivate();
    for (const QMetaObject::Connection& c : mActiveConnections)
        disconnect(c);
    mActiveConnections.clear();
}

int BRFoldersPane::mode() const {
    return mMode;
}

// Only the header's name changes at once. The rows follow when the timer fires and doRowCountNow
// calls applyModeToRows, which needs the pane to be active, since the timer is connected only
// then.
void BRFoldersPane::setMode(int mode) {
    if (!mModel) return;
    mMode = mode;
    renewHeaderName();
    mRowCountTimer->start(kRowCountDelayMs);
}

void BRFoldersPane::renewHeaderName() {
    const QString name = mode() == 0 ? tr("Favorites") : tr("Cataloged Folders");
    setHeaderName(name);
}

// A header is judged by the section it heads, any other row by its own type, and the two lists
// differ on purpose of the mode. In mode 0 a favourite (type 5) is shown while the header of
// section 5 is hidden; in mode 1 a cataloged folder (type 3) is shown while the header of section
// 3 is hidden. Mode 2 shows all other rows and hides only that header. Any other mode hides
// nothing.
bool BRFoldersPane::isHiddenInMode(int mode, int nodeType, int headedSection) {
    if (nodeType == BRFoldersPaneModelNode::kTypeHeader) {
        switch (mode) {
        case 0:
            return headedSection == 3 || headedSection == 4 || headedSection == 5 || headedSection == 10;
        case 1:
            return headedSection == 3 || headedSection == 5 || headedSection == 6 || headedSection == 7;
        case 2:
            return headedSection == 3;
        default:
            return false;
        }
    }
    switch (mode) {
    case 0:
        return nodeType == 3 || nodeType == 4 || nodeType == 10;
    case 1:
        return nodeType == 5 || nodeType == 6 || nodeType == 7;
    default:
        return false;
    }
}

// Works on the top-level rows only; what lies below a hidden row is hidden with it. A mode above 2
// leaves the rows as they are, and a row is touched only when its state differs, which spares the
// tree needless layouts.
void BRFoldersPane::applyModeToRows() {
    if (!mModel) return;
    const int m = mode();
    if (m > 2) return;
    const int rows = mModel->rowCount(mRootIndex);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex i = mModel->index(r, 0, mRootIndex);
        BRFoldersPaneModelNode* node = mModel->nodeFromIndex(i);
        if (!node) continue;
        int section = 0;
        // The cast is valid only because the type was checked; for other rows the section stays 0
        // and is not looked at.
        if (node->type() == BRFoldersPaneModelNode::kTypeHeader)
            section = static_cast<BRFoldersPaneModelHeader*>(node)->section();
        const bool hide = isHiddenInMode(m, node->type(), section);
        if (mTree->isRowHidden(r, mRootIndex) != hide) mTree->setRowHidden(r, mRootIndex, hide);
    }
}

// ---- Catalog messages

bool BRFoldersPane::wantsMessage(const VXExploreServiceChange& m) {
    // Keeps the queue to messages that newExploreMessagesSlot or the model may act on. A type 3
    // message at progress 0.5 is dropped, while one at 1.0 or without progress is kept. A type 2
    // message kept for 0x200000 alone passes the publishing step untouched and reaches just the
    // model.
    switch (m.type) {
    case 2:
        return (m.flags & (0x200000u | 0x400000u | 0x1000000u | 0x4000000u)) != 0;
    case 3:
        return stateValue(m) == 1;
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 101:
    case 103:
    case 104:
    case 105:
    case 112:
        return true;
    default:
        return false;
    }
}

void BRFoldersPane::queueExploreMessages(const QList<VXExploreServiceChange>& messages) {
    bool kept = false;
    {
        QMutexLocker lock(&mMessagesMutex);
        for (const VXExploreServiceChange& m : messages)
            if (wantsMessage(m)) {
                mPendingMessages.append(m);
                kept = true;
            }
    }
    // Emitted once per batch and after the lock is released: were the sender in the pane's own
    // thread, the slot would run at once and wait for the same mutex, which is not recursive.
    if (kept) emit newExploreMessagesSignal();
}

int BRFoldersPane::pendingMessageCount() const {
    QMutexLocker lock(&mMessagesMutex);
    return mPendingMessages.size();
}

// One key can stand in several rows, for instance under a cataloged folder and a favourite, so
// each of them is set.
void BRFoldersPane::setPublishedForKey(const QString& keyText, bool published) {
    if (!mModel || keyText.isEmpty()) return;
    for (const QModelIndex& i : mModel->indexesForKey(keyText))
        mModel->setPublished(i, published);
}

void BRFoldersPane::newExploreMessagesSlot() {
    BRFP_TRACE(2, QStringLiteral(">>>> BRFoldersPane::newExploreMessagesSlot()"));
    QList<VXExploreServiceChange> batch;
    {
        QMutexLocker lock(&mMessagesMutex);
        // The swap keeps the lock short, so the catalog's thread is not held up while the batch is
        // worked off. One call can take the messages of several signals; the later signals then
        // find an empty list and return.
        batch.swap(mPendingMessages);
    }
    if (batch.isEmpty()) return;
    bool refresh = false;
    for (const VXExploreServiceChange& m : batch) {
        // These types only ask for a refresh, done once after the loop however many there are. The
        // continue skips just the publishing step: the model still gets them with the whole batch.
        if (m.type == 101 || m.type == 105 || m.type == 112) {
            refresh = true;
            continue;
        }
        const bool publishFlags = (m.flags & (0x400000u | 0x1000000u | 0x4000000u)) != 0;
        if (stateValue(m) != 1 || !(m.type == 103 || m.type == 104 || publishFlags)) continue;
        if (!mExploreService || m.guid.isEmpty()) continue;
        bool local = true;
        // An item whose place cannot be told is left out of this step and changes no row here.
        if (mExploreService->isLocal(m.guid, &local) != kVXNoErr) continue;
        if (local) {
            // This test comes first, so taking back wins over publishing: flags 0x400000 and
            // 0x1000000 together give an unpublished row.
            if ((m.flags & (0x1000000u | 0x4000000u)) || m.type == 104) {
                // Published exactly while the item's sync state says so;
                // the stand-in service never publishes.
                setPublishedForKey(m.guid, false);
            } else if ((m.flags & 0x400000u) || m.type == 103) {
                setPublishedForKey(m.guid, true);
            }
        } else {
            // For an item that is not local, a folder that can be read and has a row is only
            // scanned again. One that cannot be read, or that no row shows, needs the source list
            // built anew. The owner releases the copy at the end of the branch.
            VXRefOwner<VXExploreBaseItem> item;
            if (mExploreService->readCopy(m.guid, 64, item.out()) != kVXNoErr || !item) {
                refresh = true;
            } else if (!mModel || mModel->indexesForKey(m.guid).isEmpty()) {
                refresh = true;
            } else {
                onScheduleFolderScan(m.guid);
            }
        }
    }
    if (mModel) {
        int started = 0, ended = 0;
        mModel->newExploreMessagesSlot(batch, &started, &ended);
        // Starts are counted before ends. With one run under way, a batch that starts one and ends
        // one goes 1, 2, 1 and the animation runs on; the other order would touch 0 and let
        // endBusy stop all activity, the new run's included.
        for (int i = 0; i < started; ++i)
            beginBusy();
        for (int i = 0; i < ended; ++i)
            endBusy();
    }
    if (refresh) refreshSources();
}

// Also called directly by newExploreMessagesSlot; through scheduleFolderScanSignal it is queued
// and runs later in the pane's thread. Each row that shows the key is asked to scan, and a key
// without a row does nothing.
void BRFoldersPane::onScheduleFolderScan(const QString& keyText) {
    if (!mModel || keyText.isEmpty()) return;
    for (const QModelIndex& i : mModel->indexesForKey(keyText)) {
        BRFoldersPaneModelNode* node = mModel->nodeFromIndex(i);
        if (node) node->requestFileSystemScan(false, true);
    }
}

void BRFoldersPane::onFileOperationBegin() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::onFileOperationBegin()"));
    ++mFileOperationDepth;
}

void BRFoldersPane::onFileOperationEnd() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::onFileOperationEnd()"));
    // Begin and End nest, so the depth returns to 0 only with the outermost End. An End without a
    // Begin is ignored, as a negative depth would swallow the next Begin.
    if (mFileOperationDepth > 0) --mFileOperationDepth;
}

bool BRFoldersPane::isValidCatalogPath(const VXQtPath& path, bool ignoreDuplicates, bool showUi) {
    return isValidFavoritePath(hostWindow(), path, mModel, ignoreDuplicates, showUi);
}

QWidget* BRFoldersPane::hostWindow() const {
    if (QWidget* w = window()) return w;
    return TessolApplication::dialogParent();
}

// ---- Expansion, row count, busy animation

void BRFoldersPane::onExpandSlot(const QModelIndex& index) {
    BRFP_TRACE(1, QStringLiteral(">>>> BRFoldersPane::onExpandSlot: ") +
                      (mModel ? mModel->filePath(index).toString() : QString()));
    if (!index.isValid() || !mModel) return;
    mModel->setExpanded(index, true);
    const QString key = mModel->keyText(index);
    // Gives back the row that onCollapseSlot remembered for this source, but only while the source
    // is still the current row. If the user has moved elsewhere since, the entry is just
    // forgotten, so that expanding does not take the selection away.
    if (mModel->isSourceNode(index) && mCollapsedSelections.contains(key)) {
        const QString remembered = mCollapsedSelections.value(key);
        if (mTree->currentIndex() == index) {
            const QModelIndex found = findIndexForKey(remembered, true, index, false);
            if (found.isValid()) setCurrentItem(found, true);
            watchPath(remembered, index);
        }
        mCollapsedSelections.remove(key);
    }
    mModel->onNodeExpanded(index);
    doRowCountNow();
    BRFP_TRACE(1, QStringLiteral("<<<<< BRFoldersPane::onExpandedSlot()"));
}

void BRFoldersPane::onCollapseSlot(const QModelIndex& index) {
    BRFP_TRACE(1, QStringLiteral(">>>> BRFoldersPane::onCollapedSlot: ") +
                      (mModel ? mModel->filePath(index).toString() : QString()));
    if (!index.isValid() || !mModel) return;
    mModel->setExpanded(index, false);
    const QModelIndex current = mTree->currentIndex();
    // A collapse would hide the current row, so the source itself becomes current. With x current
    // below source A, collapsing A stores x under A's key and selects A; the next onExpandSlot of
    // A selects x again. This holds for source rows only, not for folders further down.
    if (mModel->isSourceNode(index) && current.isValid() && mModel->isSameOrAncestor(index, current)) {
        // Remember the row itself when it is deeper than the source.
        if (current != index) mCollapsedSelections.insert(mModel->keyText(index), mModel->keyText(current));
        setCurrentItem(index, true);
    }
    stopWatchingBelow(index);
    doRowCountNow();
}

// Stops the watch on this row after those of the expanded rows below it. The tree remembers the
// expansion of rows inside a collapsed parent, so isExpanded still finds them here. The caller has
// checked the model.
void BRFoldersPane::stopWatchingBelow(const QModelIndex& index) {
    const int rows = mModel->rowCount(index);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex child = mModel->index(r, 0, index);
        if (child.isValid() && mTree->isExpanded(child)) stopWatchingBelow(child);
    }
    mModel->stopWatchingPath(index);
}

void BRFoldersPane::onPseudoExpandNodeSlot(const QModelIndex& index) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::onPseudoExpandNodeSlot"));
    if (!mModel || !mModel->checkIndex(index)) return;
    mTree->expand(index);
    // Set here as well because expand() emits nothing for a row that is expanded already, and then
    // onExpandSlot does not run to set it.
    mModel->setExpanded(index, true);
}

void BRFoldersPane::onPseudoCollapseNodeSlot(const QModelIndex& index) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::onPseudoCollapseNodeSlot"));
    if (!mModel || !mModel->checkIndex(index)) return;
    mTree->collapse(index);
    mModel->setExpanded(index, false);
}

void BRFoldersPane::onExpandedChanged(bool expanded) {
    if (expanded) doRowCountNow();
    if (mController) mController->setFoldersPaneExpanded(expanded);
}

// Starting the single-shot timer again puts it back to the full delay, so a burst of row changes
// leads to one count after the last of them.
void BRFoldersPane::doRowCountDeferred() {
    mRowCountTimer->start(kRowCountDelayMs);
}

// Walks the tree as it is drawn, into expanded rows and past closed ones: two shown top rows, the
// first expanded with three closed children, count 5.
int BRFoldersPane::countVisibleRows() const {
    if (!mModel || mModel->rowCount(mRootIndex) == 0) return 0;
    int count = 0;
    for (QModelIndex i = mModel->index(0, 0, mRootIndex); i.isValid(); i = mTree->indexBelow(i))
        ++count;
    return count;
}

// The mode is applied before the count, so rows it hides do not add to the height. An invisible
// pane only renews its name, and onExpandedChanged counts when the pane is opened.
void BRFoldersPane::doRowCountNow() {
    if (!isVisible()) {
        renewHeaderName();
        return;
    }
    renewHeaderName();
    applyModeToRows();
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::doRowCountNow"));
    const int count = countVisibleRows();
    mLastRowCount = count;
    emit visibleRowCountChanged(count);
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::doRowCountNow %1").arg(count));
}

void BRFoldersPane::onVisibleRowCountChanged(int rows) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::onVisibleRowCountChanged"));
    int rowHeight = mTree->sizeHintForRow(0);
    // A tree without rows has no row height (-1), so its size hint stands in. At 20 pixels a row,
    // 12 rows give 240; 0 rows count as 1, so the tree never shrinks to nothing. The height of the
    // first row is taken for all of them.
    if (rowHeight < 0) rowHeight = mTree->sizeHint().height();
    const int newHeight = std::max(rows, 1) * rowHeight;
    BRFP_TRACE(
        1, QStringLiteral("In onVisibleRowCountChanged, newHeight = %1, currentHeight = %2, rowHeight: %3")
               .arg(newHeight)
               .arg(mTree->height())
               .arg(rowHeight));
    // The tree takes exactly its rows' height; the column around the pane
    // follows the pane's size hint.
    mTree->setMinimumHeight(newHeight);
    mTree->setMaximumHeight(newHeight);
    updateGeometry();
}

// Brings the row into view and keeps following it while the layout settles, until the user moves
// the scroll bar. The column is the nearest scroll area above the pane; it is looked up until one
// is found, and the bar's signals are connected at that moment only, so later calls add no second
// set.
void BRFoldersPane::keepRowInView(const QModelIndex& row) {
    if (!row.isValid()) return;
    // Besides scrolling, this expands the row's closed parents; without that the row would have no
    // rectangle for showKeptRow to use.
    mTree->scrollTo(row);
    mKeptRow = QPersistentModelIndex(row);
    if (!mColumn) {
        // The tree is as tall as its rows and never scrolls itself: the
        // column it stands in does.
        for (QWidget* w = parentWidget(); w && !mColumn; w = w->parentWidget())
            mColumn = qobject_cast<QScrollArea*>(w);
        if (QScrollBar* bar = mColumn ? mColumn->verticalScrollBar() : nullptr) {
            // The column takes the tree's new height after the rows came:
            // the row is shown again once its range has changed.
            connect(bar, &QScrollBar::rangeChanged, this, [this] { showKeptRow(); });
            // A hand on the column ends the following.
            connect(bar, &QScrollBar::actionTriggered, this, [this] { mKeptRow = QPersistentModelIndex(); });
            connect(bar, &QScrollBar::sliderPressed, this, [this] { mKeptRow = QPersistentModelIndex(); });
        }
    }
    showKeptRow();
}

// Does nothing once the kept row is dropped by the user's scrolling or has left the model, as the
// persistent index is invalid then.
void BRFoldersPane::showKeptRow() {
    if (!mColumn || !mColumn->widget() || !mKeptRow.isValid()) return;
    const QRect rect = mTree->visualRect(mKeptRow);
    if (!rect.isValid()) return;
    const QPoint centre = mTree->viewport()->mapTo(mColumn->widget(), rect.center());
    // The margin of a full row height above and below the centre brings the whole row in: a centre
    // at 500 with a height of 20 shows 480 to 520. The scroll bar is set by value here, which
    // raises neither of the signals that end the following.
    mColumn->ensureVisible(centre.x(), centre.y(), 0, rect.height());
}

void BRFoldersPane::beginBusy() {
    if (mBusyCount.fetchAndAddOrdered(1) + 1 > 0) mAnimationTimer.start(kAnimationMs);
}

void BRFoldersPane::endBusy() {
    // The atomic returns the count before the change. With two runs the first end sees 2 - 1 = 1
    // and leaves the animation on, the second sees 0 and stops it. An end too many would leave -1,
    // which is set back to 0 so that the next beginBusy starts the timer again.
    if (mBusyCount.fetchAndAddOrdered(-1) - 1 > 0) return;
    if (mBusyCount.loadRelaxed() < 0) mBusyCount.storeRelaxed(0);
    if (mAnimationTimer.isActive()) mAnimationTimer.stop();
    if (mModel) mModel->stopAllActivity();
}

// Goes level by level from the cataloged folders, descending only below rows that are active, so
// the cost follows the activity and not the size of the tree. The cataloged folders themselves are
// advanced in any case, deeper rows only while active.
void BRFoldersPane::onAnimationTimer() {
    if (!mModel) return;
    QList<QModelIndex> work = mModel->catalogFolderIndexes();
    QList<QModelIndex> animate = work;
    while (!work.isEmpty()) {
        const QModelIndex row = work.takeFirst();
        if (!row.isValid() || !row.data(BRFoldersPaneModel::kRoleActivity).toBool()) continue;
        const int rows = mModel->rowCount(row);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex child = mModel->index(r, 0, row);
            if (child.data(BRFoldersPaneModel::kRoleActivity).toBool()) animate << child;
            work << child;
        }
    }
    // The rows are gathered first and advanced afterwards, so the walk is over before
    // advanceActivity touches the model.
    for (const QModelIndex& i : animate)
        mModel->advanceActivity(i);
}

void BRFoldersPane::onBadgeItemClicked(const QModelIndex& index, const QPoint&) {
    mBadgeClickedIndex = index;
    if (mModel) mModel->badgeClicked(index, QPoint());
}

// ---- Drops on the tree's viewport

bool BRFoldersPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mTree->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* e = static_cast<QDragMoveEvent*>(event);
            const QMimeData* mime = e->mimeData();
            if (mime &&
                (mime->hasUrls() || mime->hasFormat(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId)))) {
                e->acceptProposedAction();
                // An accepted DragEnter ends here, while a DragMove goes on to the tree's own
                // handling. Anything without URLs or keys is left to the tree altogether.
                return event->type() == QEvent::DragEnter;
            }
        } else if (event->type() == QEvent::Drop) {
            // The drop is handled by the pane and consumed, so the tree does not offer it to the
            // model as well.
            urlsDroppedSlot(static_cast<QDropEvent*>(event));
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            return true;
        }
    }
    return TessolPaneControlsWidget::eventFilter(watched, event);
}

// ---- The test route

QModelIndex BRFoldersPane::rowForScript(const QString& path, const QString& section) const {
    if (!mModel) return QModelIndex();
    const VXQtPath wanted(QDir::cleanPath(path), true);
    // The same folder can have a row under several sources, and section picks by the type of the
    // top row. Without a section the first row found is taken; a name that is not listed here
    // matches nothing.
    for (const QModelIndex& i : mModel->indexesForPath(wanted)) {
        const QModelIndex top = mModel->topLevelIndexOf(i);
        BRFoldersPaneModelNode* node = mModel->nodeFromIndex(top);
        if (!node) continue;
        if (section.isEmpty() || (section == QLatin1String("catalog") && node->type() == 3) ||
            (section == QLatin1String("favorite") && node->type() == 5) ||
            (section == QLatin1String("drive") && node->type() == 6) ||
            (section == QLatin1String("cloud") && node->type() == 7))
            return i;
    }
    return QModelIndex();
}

bool BRFoldersPane::clickPath(const QString& path, const QString& section) {
    QModelIndex i = rowForScript(path, section);
    if (!i.isValid()) {
        // Walk there from the source, as a user opening rows would.
        const VXQtPath wanted(QDir::cleanPath(path), true);
        QModelIndex source;
        for (const QModelIndex& top : mModel ? mModel->topLevelIndexes() : QList<QModelIndex>()) {
            BRFoldersPaneModelNode* node = mModel->nodeFromIndex(top);
            if (!node) continue;
            const int t = node->type();
            const bool inSection = section.isEmpty() || (section == QLatin1String("catalog") && t == 3) ||
                                   (section == QLatin1String("favorite") && t == 5) ||
                                   (section == QLatin1String("drive") && t == 6);
            // When several sources hold the path, the last one in the model's order is used, since
            // the loop does not stop at a match.
            if (inSection && SXSourcesModel::pathHolds(mModel->filePath(top).toString(), wanted.toString()))
                source = top;
        }
        if (!source.isValid()) return false;
        i = findIndexForPath(wanted, true, source, false);
        // The row found has to be the folder itself: a walk that ends at another row counts as a
        // failure and nothing is clicked.
        if (!i.isValid() || mModel->filePath(i).toString() != wanted.toString()) return false;
    }
    // Setting the current index does not emit clicked, so the slot is called by hand to get the
    // effect of a click.
    mTree->setCurrentIndex(i);
    onFolderClicked(i);
    return true;
}

// Goes through the tree and not the model, so the expanded and collapsed signals run the usual
// slots while the pane is active.
bool BRFoldersPane::expandPath(const QString& path, const QString& section, bool expand) {
    const QModelIndex i = rowForScript(path, section);
    if (!i.isValid()) return false;
    if (expand)
        mTree->expand(i);
    else
        mTree->collapse(i);
    return true;
}

// Returns -2 when no such row exists.
int BRFoldersPane::rowBadge(const QString& path, const QString& section) const {
    const QModelIndex i = rowForScript(path, section);
    return i.isValid() ? i.data(BRFoldersPaneModel::kRoleBadge).toInt() : -2;
}

// Two windows have to contain the row's centre: the tree's own viewport and that of the nearest
// scroll area around it. The second is the one that counts in practice, as the tree is as tall as
// its rows. Without a scroll area the first is enough.
bool BRFoldersPane::isRowShown(const QString& path, const QString& section) const {
    const QModelIndex i = rowForScript(path, section);
    if (!i.isValid()) return false;
    const QRect rect = mTree->visualRect(i);
    if (!rect.isValid() || !mTree->viewport()->rect().contains(rect.center())) return false;
    for (QWidget* w = mTree->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area->viewport()->rect().contains(
                mTree->viewport()->mapTo(area->viewport(), rect.center()));
    return true;
}

// Both tests are needed: an idle thread can still have results waiting that no row shows yet.
bool BRFoldersPane::scansSettled() const {
    if (!mModel) return true;
    const BRFoldersPaneScanThread* scans = mModel->scanThread();
    // A result taken from the queue is in the rows (taken and applied in
    // one go).
    return !scans || (scans->isIdle() && scans->pendingResults() == 0);
}

QStringList BRFoldersPane::markedPaths() const {
    QStringList out;
    if (!mModel || !mSynchedSelection) return out;
    for (const QModelIndex& top : mModel->topLevelIndexes()) {
        const QModelIndex m = mSynchedSelection->markedRow(top);
        if (m.isValid()) out << mModel->filePath(m).toString();
    }
    return out;
}

// Rows hidden by the mode are left out, so this gives the top level as the user sees it, headers
// included.
QStringList BRFoldersPane::topLevelNames() const {
    QStringList out;
    if (!mModel) return out;
    const int rows = mModel->rowCount(mRootIndex);
    for (int r = 0; r < rows; ++r)
        if (!mTree->isRowHidden(r, mRootIndex)) out << mModel->index(r, 0, mRootIndex).data().toString();
    return out;
}

void BRFoldersPane::addCatalogFolderPath(const QString& path) {
    addCatalogFolders({VXQtPath(QDir::cleanPath(path), true)}, AddCatalogOptions());
}

// Installs a responder that hands out the folders in order, one per chooser; an empty list takes
// it away again. The responder captures this, so mAnswersChoosers makes the destructor remove it.
void BRFoldersPane::answerFolderChoosers(const QStringList& folders) {
    mScriptedFolders = folders;
    mAnswersChoosers = !folders.isEmpty();
    if (!mAnswersChoosers) {
        TessolDialogSeam::setValueResponder({});
        return;
    }
    TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& request, QVariant* value) {
        if (request.kind != QLatin1String("folder")) return false;
        // The title is noted before the list is looked at, so with two folders and three choosers
        // takeAskedChoosers gives three titles, while the third chooser gets no answer from here.
        mAskedChoosers << request.title;
        const QString next = mScriptedFolders.isEmpty() ? QString() : mScriptedFolders.takeFirst();
        if (next.isEmpty()) return false;
        *value = next;
        return true;
    });
}

QStringList BRFoldersPane::takeAskedChoosers() {
    QStringList asked;
    asked.swap(mAskedChoosers);
    return asked;
}

QStringList BRFoldersPane::contextMenuOffEntries(const QString& path, const QString& section) {
    const QModelIndex i = rowForScript(path, section);
    if (!i.isValid()) return {};
    std::unique_ptr<QMenu> menu(buildContextMenu(i));
    // mMenuActions points at actions the menu owns, so it is emptied before the menu is deleted on
    // return.
    mMenuActions.clear();
    return BRContextMenu::offEntries(menu.get());
}

QStringList BRFoldersPane::contextMenuOnEntries(const QString& path, const QString& section) {
    const QModelIndex i = rowForScript(path, section);
    if (!i.isValid()) return {};
    std::unique_ptr<QMenu> menu(buildContextMenu(i));
    mMenuActions.clear();
    return BRContextMenu::onEntries(menu.get());
}

bool BRFoldersPane::triggerMenuEntry(const QString& path, const QString& section, const QString& text) {
    const QModelIndex i = rowForScript(path, section);
    if (!i.isValid()) return false;
    std::unique_ptr<QMenu> menu(buildContextMenu(i));
    if (!menu) return false;
    // As a click would: an entry that is on, in a submenu that is on.
    std::function<QAction*(QMenu*)> find = [&](QMenu* m) -> QAction* {
        // Searches depth first and takes the first entry with the text. A disabled submenu is
        // skipped with all it holds, even entries that are on themselves, and a submenu's own
        // title is never a match.
        for (QAction* a : m->actions()) {
            if (a->isSeparator() || !a->isEnabled()) continue;
            if (QMenu* sub = a->menu()) {
                if (QAction* found = find(sub)) return found;
            } else if (a->text() == text) {
                return a;
            }
        }
        return nullptr;
    };
    QAction* chosen = find(menu.get());
    // trigger() runs the entry's handlers before it returns, so the menu and mMenuActions have to
    // live until then.
    if (chosen) chosen->trigger();
    mMenuActions.clear();
    return chosen != nullptr;
}

QStringList BRFoldersPane::menuEntries(const QString& path, const QString& section) {
    QStringList out;
    const QModelIndex i = rowForScript(path, section);
    if (!i.isValid()) return out;
    // Read before the menu goes: its actions go with it.
    QMenu* menu = buildContextMenu(i);
    // Lists the entries under their keys in mMenuActions, not their visible texts: a key k whose
    // action is enabled gives "k=on".
    for (auto it = mMenuActions.cbegin(); it != mMenuActions.cend(); ++it)
        out << it.key() + (it.value()->isEnabled() ? QStringLiteral("=on") : QStringLiteral("=off"));
    mMenuActions.clear();
    delete menu;
    return out;
}

#include "moc_brfolderspane.cpp"
