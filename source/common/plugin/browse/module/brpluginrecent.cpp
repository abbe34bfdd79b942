// The browse module's recent items while browse is active: folders browsed
// into, photos handed to an external editor and the pane's clear button
// reach the recent pane; leaving the module ends the connections.
#include "SXExternalEditor.h"
#include "brcontroller.h"
#include "brplugin.h"
#include "brrecentpane.h"
#include "sxsettings.h"
#include "vx/widgets/TessolToolButton.h"

void BRPlugin::connectRecents() {
    disconnectRecents();
    BRRecentPane* pane = mController ? mController->recentPane() : nullptr;
    if (!pane) return;
    // What other modules added meanwhile (photos opened as documents)
    // shows on the way back.
    pane->rebuildList();
    mRecentConnections << connect(mController, &BRController::folderBrowsed, pane,
                                  &BRRecentPane::onFolderBrowsed);
    if (SXExternalEditorMgr* editors = SXExternalEditorMgr::instance())
        mRecentConnections << connect(editors, &SXExternalEditorMgr::favoriteAdded, this,
                                      &BRPlugin::onAddToRecents);
    if (TessolToolButton* clear = pane->clearButton())
        mRecentConnections << connect(clear, &TessolToolButton::clicked, this,
                                      &BRPlugin::onClearRecentClicked);
}

void BRPlugin::disconnectRecents() {
    for (const QMetaObject::Connection& c : mRecentConnections)
        disconnect(c);
    mRecentConnections.clear();
}

void BRPlugin::onAddToRecents(const VXExploreKey& key) {
    if (SXSettings* s = SXSettings::sharedInstance()) s->addRecentItem(key);
    if (BRRecentPane* pane = mController ? mController->recentPane() : nullptr) pane->rebuildList();
}

void BRPlugin::onClearRecentClicked() {
    if (BRRecentPane* pane = mController ? mController->recentPane() : nullptr) pane->clearRecent();
}
