#pragma once
// Keeps the browse location on a folder that is renamed or moved: the
// file-operation delegate holds one while it handles a rename or a move,
// tells it the folder's old and new paths, and when it goes out of scope
// (after the operation's own handling) the controller follows the folder
// (BRController::followRename) when the shown folder was it or lay inside
// it, and saves the location. A follower whose rename was never set, or
// made without a controller or a shown location, reports nothing.
//
// GUI thread.

#include "vx/framework/VXQtPath.h"

class BRController;

class BRLocationFollower {
public:
    explicit BRLocationFollower(BRController* controller);
    ~BRLocationFollower();
    BRLocationFollower(const BRLocationFollower&) = delete;
    BRLocationFollower& operator=(const BRLocationFollower&) = delete;

    void setRename(const VXQtPath& oldPath, const VXQtPath& newPath);
    // The shown location's path when the follower was made.
    const VXQtPath& currentPath() const { return mCurrentPath; }

private:
    VXQtPath mCurrentPath;
    BRController* mController = nullptr;
    VXQtPath mOldPath;
    VXQtPath mNewPath;
};
