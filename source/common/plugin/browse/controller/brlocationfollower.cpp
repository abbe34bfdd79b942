/*
 * Notes the shown location's path on construction and acts in the destructor, so setRename must be
 * called in between and the controller must outlive this object.
 */
#include "brlocationfollower.h"

#include "brcontroller.h"
#include "brviewlocation.h"
#include "vx/framework/VXExploreService.h"

BRLocationFollower::BRLocationFollower(BRController* controller) : mController(controller) {
    BRViewLocation* location = controller ? controller->viewLocation() : nullptr;
    if (!location) return;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    // The saved path stands in when there is no catalog or it cannot resolve the key.
    if (!catalog || catalog->pathForKey(location->key(), &mCurrentPath) != kVXNoErr)
        mCurrentPath = location->savedPath();
}

BRLocationFollower::~BRLocationFollower() {
    if (mController && !mCurrentPath.isEmpty() && !mOldPath.isEmpty() && !mNewPath.isEmpty())
        mController->followRename(mOldPath, mNewPath);
}

void BRLocationFollower::setRename(const VXQtPath& oldPath, const VXQtPath& newPath) {
    mOldPath = oldPath;
    mNewPath = newPath;
}
