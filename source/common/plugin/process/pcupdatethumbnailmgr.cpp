/*
 * Gathers changed stack nodes and refreshes their layer thumbnails in one batch once changes pause
 * and no mouse button is held. Nodes enter through add(), wait in a referenced set, and leave
 * through clear(), either after a tick has served them or when the view changes.
 */
#include "pcupdatethumbnailmgr.h"

#include <QApplication>

#include <utility>

#include "pcview.h"
#include "pcviewlayers.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackNode.h"

PCUpdateThumbnailMgr* PCUpdateThumbnailMgr::instance() {
    // Never freed: layers panels of any module may feed it until the
    // process ends.
    static PCUpdateThumbnailMgr* manager = new PCUpdateThumbnailMgr();
    return manager;
}

PCUpdateThumbnailMgr::PCUpdateThumbnailMgr() {
    mTimer.setObjectName(QStringLiteral("mTimer"));
    QObject::connect(
        &mTimer, &QTimer::timeout, &mTimer, [this] { tick(); }, Qt::DirectConnection);
}

PCUpdateThumbnailMgr::~PCUpdateThumbnailMgr() {
    clear();
}

void PCUpdateThumbnailMgr::setView(PCView* view) {
    if (mView == view) return;
    mView = view;
    // The layers waiting belong to the view that goes.
    clear();
}

void PCUpdateThumbnailMgr::add(VXCoreStackNode* node) {
    if (!node || !mView) return;
    // One reference per waiting node, however often it is added; clear() gives it back.
    if (!mItems.contains(node)) {
        node->AddRef();
        mItems.insert(node);
    }
    // A running timer is not restarted; only the time moves. Adds at 0 and half a period fail the
    // first tick's check, so the second tick updates.
    if (!mTimer.isActive()) mTimer.start(kQuietMs);
    mLastAddTime = now();
}

void PCUpdateThumbnailMgr::clear() {
    // The set is emptied before any Release() runs.
    const QSet<VXCoreStackNode*> items = std::exchange(mItems, {});
    for (VXCoreStackNode* node : items)
        node->Release();
    mTimer.stop();
}

void PCUpdateThumbnailMgr::tick() {
    // Returning here keeps the nodes and the timer, so the next timeout tries again.
    if (!mView || !mView->documentReady()) return;
    if (!mLastAddTime.isValid() || mLastAddTime.msecsTo(now()) < kQuietMs) return;
    const Qt::MouseButtons held = mButtons ? mButtons() : QApplication::mouseButtons();
    if (held != Qt::NoButton) {
        // The stroke is not over: the update waits for its end.
        mLastAddTime = now();
        return;
    }
    if (PCViewLayers* panel = mView->layersPanel())
        for (VXCoreStackNode* node : std::as_const(mItems))
            if (node->nodeKind() == kVXCoreStackNodeLayer)
                panel->updateLayerThumbnails(static_cast<VXCoreStackLayer*>(node));
    // Nodes that are not layers, or that found no panel, are dropped here too.
    clear();
}

QDateTime PCUpdateThumbnailMgr::now() const {
    return mClock ? mClock() : QDateTime::currentDateTime();
}

void PCUpdateThumbnailMgr::setClockForTesting(std::function<QDateTime()> clock) {
    mClock = std::move(clock);
}

void PCUpdateThumbnailMgr::setMouseButtonsForTesting(std::function<Qt::MouseButtons()> buttons) {
    mButtons = std::move(buttons);
}
