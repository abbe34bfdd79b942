/*
 * Every copy path ends in copyShared, and every controller the item gives up passes through letGo,
 * which hands the item's reference to the releaser or drops it.
 */
#include "brcompareviewitem.h"

#include "vx/framework/VXCoreStackDocCtrlr.h"

BRCompareViewItem::BRCompareViewItem(const BRCompareViewItem& other) : CBaseCore() {
    copyShared(other);
}

BRCompareViewItem& BRCompareViewItem::operator=(const BRCompareViewItem& other) {
    if (this != &other) copyShared(other);
    return *this;
}

// The releaser is not copied, so a clone drops its controller with Release unless it is given a
// releaser of its own.
void BRCompareViewItem::copyShared(const BRCompareViewItem& other) {
    key = other.key;
    position = other.position;
    inSelection = other.inSelection;
    current = other.current;
    requestToken = other.requestToken;
    jobId = other.jobId;
    needsReload = other.needsReload;
    setStackController(other.stackController_);
    metadata_ = other.metadata_;
}

VXResult BRCompareViewItem::clone(BRCompareViewItem** outItem) const {
    if (!outItem) return kVXErrInternal;
    *outItem = new BRCompareViewItem(*this);
    return kVXNoErr;
}

void BRCompareViewItem::setStackController(VXCoreStackDocCtrlr* controller) {
    if (controller == stackController_) return;
    if (controller) controller->AddRef();
    // The member is switched before letGo runs, so a releaser that reads the item sees the new
    // controller.
    VXCoreStackDocCtrlr* old = stackController_;
    stackController_ = controller;
    letGo(old);
}

void BRCompareViewItem::letGo(VXCoreStackDocCtrlr* controller) {
    if (!controller) return;
    if (controllerReleaser)
        controllerReleaser(controller);
    else
        controller->Release();
}

BRCompareViewItem::~BRCompareViewItem() {
    VXCoreStackDocCtrlr* old = stackController_;
    stackController_ = nullptr;
    letGo(old);
}
