// The browse controller's part of tethered shooting: the pane in the left
// column (not in the resize product), its Window menu toggle and the File
// menu's Fire.

#include "brcontroller.h"

#include "brtetheredshootingpane.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolPanes.h"

void BRController::startupTetheredShootingPane() {
    if (mTetheredPane) return;
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    if (!config || config->isResizeProduct()) return;
    auto* pane = new BRTetheredShootingPane(nullptr);
    pane->setController(this);
    mTetheredPane = pane;
    if (SXSettings* s = SXSettings::sharedInstance())
        pane->setExpanded(s->browseTetheredShootingPaneExpaned());
    if (TessolPanes* column = mHost ? mHost->panes() : nullptr) {
        auto* frame = new TessolPane();
        frame->setBody(pane);
        mTetheredPaneFrame = frame;
        column->insertPane(frame, column->paneCount());
    }
}

void BRController::releaseTetheredShootingPane() {
    if (!mTetheredPane) return;
    // Switched off first: the capture program ends with the camera link.
    if (mTetheredPane->isOnOffChecked()) mTetheredPane->setOnOffChecked(false);
    mTetheredPane->setController(nullptr);
    if (mTetheredPaneFrame) delete mTetheredPaneFrame.data();
    if (mTetheredPane) delete mTetheredPane.data();
}

BRTetheredShootingPane* BRController::tetheredShootingPane() const {
    return mTetheredPane.data();
}

QObject* BRController::tetheredShootingPaneObject() const {
    return mTetheredPane.data();
}

void BRController::onFireTetheredCamera() {
    if (mTetheredPane) mTetheredPane->fireIfReady();
}
