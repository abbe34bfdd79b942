// The browse controller's side of the second window ("dual mode"): its list
// of second window controllers and the calls it makes on them.

#include "brcontroller.h"
#include "brsecondarywindowcontroller.h"

// Null and repeated controllers are ignored, so one window takes one place in the list and gets
// one call from the loops below.
void BRController::addSecondaryWindowController(BRSecondaryWindowController* controller) {
    if (controller && !mSecondaryWindowControllers.contains(controller))
        mSecondaryWindowControllers.append(controller);
}

// A controller that is not in the list is no error: removeAll() then removes nothing.
void BRController::removeSecondaryWindowController(BRSecondaryWindowController* controller) {
    mSecondaryWindowControllers.removeAll(controller);
}

// The first controller added stands for the second window; null when there is none.
BRSecondaryWindowController* BRController::secondaryWindowController() const {
    return mSecondaryWindowControllers.isEmpty() ? nullptr : mSecondaryWindowControllers.first();
}

// Hands back the existing controller if there is one, and then dualModeButton is not used.
// Otherwise null while the controllers are being deleted or the program shuts down, so callers
// must check the result.
BRSecondaryWindowController* BRController::createSecondaryWindowController(QAbstractButton* dualModeButton) {
    if (BRSecondaryWindowController* existing = secondaryWindowController()) return existing;
    if (mDeletingSecondaryWindows || mShuttingDown) return nullptr;
    return new BRSecondaryWindowController(this, dualModeButton);
}

void BRController::deleteSecondaryWindowControllers() {
    // Set for the whole loop, so that code run by a destructor cannot get a new controller from
    // createSecondaryWindowController() and keep the list from emptying.
    mDeletingSecondaryWindows = true;
    // Each removes itself from the list as it goes.
    while (!mSecondaryWindowControllers.isEmpty())
        delete mSecondaryWindowControllers.takeLast();
    mDeletingSecondaryWindows = false;
}

void BRController::updateSecondaryBreadcrumbs() {
    for (BRSecondaryWindowController* c : mSecondaryWindowControllers)
        c->updateBreadcrumbs();
}

void BRController::updateSecondaryStatusText() {
    for (BRSecondaryWindowController* c : mSecondaryWindowControllers)
        c->updateStatusText();
}

// Unlike the two updates above, this and the preview call below reach the first controller only.
void BRController::refreshSecondaryCurrentItem() {
    if (BRSecondaryWindowController* c = secondaryWindowController()) c->refreshCurrentItem();
}

void BRController::reprocessSecondaryPhotoPreview(const VXExploreKey& key) {
    if (BRSecondaryWindowController* c = secondaryWindowController()) c->reprocessPhotoPreview(key);
}
