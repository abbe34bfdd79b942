/*
 * Runs a one-row strip of photos on behalf of a leader, which supplies the photo set, the metadata
 * and the edit handler. Setting a leader passes it to the model and rebuilds the scene from it.
 * User picks and arrow keys go back to the leader as requests to open the current photo. In the
 * other direction, the filmstrip... methods bring the leader's changes into the strip's items.
 */
#include "vx/widgets/browser/TessolFilmstripController.h"

#include <QKeyEvent>
#include <QScrollBar>

#include "vx/widgets/browser/TessolBrowserItemEditHandler.h"
#include "vx/widgets/browser/TessolFilmstripModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

TessolFilmstripController::TessolFilmstripController(TessolGraphicsView* view, TessolFilmstripModel* model,
                                                     bool multiSelection, QObject* parent)
    : TessolBrowserController(view, model, 0, 0, parent), mFilmstripModel(model),
      mMultiSelection(multiSelection) {
    setLayoutHorizontal(true);
    if (view) {
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // Filmstrips reorder by drags but take no files.
    setEnableCustomSortOrder(true);
    // With a single shot and no delay, several starts within one pass of the event loop end in one
    // updateForModelChanges().
    mUpdateTimer.setSingleShot(true);
    mUpdateTimer.setInterval(0);
    connect(&mUpdateTimer, &QTimer::timeout, this, [this] { updateForModelChanges(); });
    // A pick by the user opens the photo in the leader's module; a
    // selection made by a call (the module showing its photo) does not.
    connect(this, &TessolBrowserController::userSelectionChanged, this, [this] { openCurrent(); });
}

TessolFilmstripController::~TessolFilmstripController() {
    // The leader is told to forget this strip before the reference goes, or it could call a
    // destroyed controller.
    if (mLeader) {
        mLeader->setFilmstrip(nullptr);
        mLeader->Release();
    }
    if (mMetadataDelegate) mMetadataDelegate->Release();
}

// Holds a reference on the leader for as long as it is set. Setting the same leader again does
// nothing, not even a refresh; null empties the strip.
void TessolFilmstripController::setLeader(IFilmstripLeader* leader) {
    if (leader == mLeader) return;
    if (leader) leader->AddRef();
    if (mLeader) {
        mLeader->setFilmstrip(nullptr);
        mLeader->Release();
    }
    mLeader = leader;
    // The delegate was made by the previous leader and must not answer for the new one's photos.
    if (mMetadataDelegate) {
        mMetadataDelegate->Release();
        mMetadataDelegate = nullptr;
    }
    // The model needs the leader before filmstripRefresh() below, because createScene() reads the
    // photo set through it.
    if (mFilmstripModel) mFilmstripModel->setLeader(leader);
    if (mLeader) {
        mMetadataDelegate = mLeader->createMetadataDelegate();
        setEditHandler(mLeader->editHandler());
        // Registered after the model and the edit handler are set, so a call back from the leader
        // finds them in place.
        mLeader->setFilmstrip(this);
    } else {
        setEditHandler(nullptr);
        stopAllTimers();
    }
    filmstripRefresh();
}

void TessolFilmstripController::selectionKeys(VXExploreKey* current, QList<VXExploreKey>* keys) const {
    if (current) *current = mostSelectedKey();
    if (keys) *keys = TessolBrowserController::selectionKeys();
}

void TessolFilmstripController::setLabelOptions(std::function<TessolBrowserLabelOptions()> provider) {
    mLabelProvider = std::move(provider);
}

void TessolFilmstripController::handleLeftArrowKeyDown() {
    // When the selection does not move, nothing is scrolled and the current photo is not opened
    // again.
    if (!selectPreviousBrowseItem()) return;
    ensureItemVisible(mostSelectedKey());
    openCurrent();
}

void TessolFilmstripController::handleRightArrowKeyDown() {
    if (!selectNextBrowseItem()) return;
    ensureItemVisible(mostSelectedKey());
    openCurrent();
}

void TessolFilmstripController::horizontallyCenterSelection() {
    const VXExploreKey key = mostSelectedKey();
    const int32_t i = getGridItemPosition(key);
    if (i < 0 || !view()) return;
    const QRect cell = layout().cellRect(i);
    QScrollBar* bar = view()->horizontalScrollBar();
    // A cell centred at 1000 in a viewport 600 wide scrolls to 700. The scroll bar limits the
    // value to its range, so cells near either end stay off centre.
    bar->setValue(cell.center().x() - view()->viewport()->width() / 2);
    updateViewportItems();
}

void TessolFilmstripController::setUpdateTimer(int32_t ms) {
    // A negative delay counts as 0.
    mUpdateTimer.setInterval(ms < 0 ? 0 : ms);
}

void TessolFilmstripController::stopAllTimers() {
    mUpdateTimer.stop();
}

void TessolFilmstripController::filmstripRefresh() {
    // The leader's set as it is now; the selection stays on the keys that
    // remain.
    TessolBrowserControllerScene* scene = nullptr;
    // If no scene can be made, the present one stays attached. The reference that createScene()
    // hands out is given back below.
    if (mFilmstripModel && mFilmstripModel->createScene(VXExploreKey(), &scene) == kVXNoErr) {
        attachScene(scene, true);
    }
    if (scene) scene->Release();
}

void TessolFilmstripController::filmstripImageReady(const VXExploreKey& key) {
    browserItemUpdate(key);
}

void TessolFilmstripController::filmstripItemChanged(const VXExploreKey& key) {
    // A key without an item in the strip is ignored.
    if (BrowserItem* item = browserItemForKey(key)) {
        item->finishInit();
        item->update();
    }
}

void TessolFilmstripController::filmstripMetadataChanged(const VXExploreKey& key) {
    updateItemMetaData(key);
}

void TessolFilmstripController::filmstripKeyChanged(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    rekey(oldKey, newKey);
}

void TessolFilmstripController::finishItemInit(BrowserItem* item, TessolBrowserModelItem* modelItem) {
    // The base class goes first, so the strip's label options, when a provider is set, are applied
    // last.
    TessolBrowserController::finishItemInit(item, modelItem);
    if (mLabelProvider) item->setLabelOptions(mLabelProvider);
}

void TessolFilmstripController::configureBrowserItem(BrowserItem* item, TessolBrowserModelItem* modelItem) {
    TessolBrowserController::configureBrowserItem(item, modelItem);
    // Applied after the base configuration, so the leader's handler is the one that remains.
    if (mLeader) item->setEditHandler(mLeader->editHandler());
}

void TessolFilmstripController::setBrowserItemMetaData(BrowserItem* item, bool force) {
    // The leader's metadata is put in first, and the base class runs in either case. If the
    // delegate fails for a key, the item's metadata is left to the base class.
    if (item && item->key().isValid() && mMetadataDelegate) {
        BItemMetadataParams params;
        if (mMetadataDelegate->metadataForItem(item->key(), &params) == kVXNoErr) item->setMetadata(params);
    }
    TessolBrowserController::setBrowserItemMetaData(item, force);
}

void TessolFilmstripController::getMetadataActionSelection(const VXExploreKey& key,
                                                           QList<VXExploreKey>& keys) const {
    // Without multiple selection an edit applies to the photo alone.
    if (mMultiSelection) {
        TessolBrowserController::getMetadataActionSelection(key, keys);
        return;
    }
    keys = key.isValid() ? QList<VXExploreKey>{key} : QList<VXExploreKey>();
}

// Reached from user picks and from the arrow keys, and asks the leader for openKey();
// handleOpenAction() uses activateKey() instead.
void TessolFilmstripController::openCurrent() {
    const VXExploreKey key = mostSelectedKey();
    // An open runs the event loop (a module switch): a pick during it is
    // not opened a second time.
    if (!mLeader || !key.isValid() || mOpening) return;
    mOpening = true;
    mLeader->openKey(key);
    mOpening = false;
}

// Without a leader the base class handles the action, whereas openCurrent() does nothing then.
void TessolFilmstripController::handleOpenAction() {
    const VXExploreKey key = mostSelectedKey();
    if (!key.isValid()) return;
    if (mLeader)
        mLeader->activateKey(key);
    else
        TessolBrowserController::handleOpenAction();
}

// In a single row, up and down act as left and right. These four keys are accepted even when the
// selection cannot move, so they do not travel on to a parent widget.
void TessolFilmstripController::keyPressed(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        handleLeftArrowKeyDown();
        event->accept();
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        handleRightArrowKeyDown();
        event->accept();
        return;
    default:
        TessolBrowserController::keyPressed(event);
    }
}

#include "vx/widgets/browser/moc_TessolFilmstripController.cpp"
