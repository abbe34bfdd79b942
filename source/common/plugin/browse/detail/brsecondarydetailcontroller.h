#pragma once
// The detail controller of the second window's detail page: the main
// detail view's behaviour on the window's own view and footer controls,
// without a navigator, stepping through the second grid's photos with an
// iterator of its own.
//
// GUI thread only.

#include "brdetailviewcontroller.h"

class BRController;
class BRSecondaryWindow;
class BRSecondaryWindowController;

class BRSecondaryDetailController : public BRDetailViewController {
    Q_OBJECT
public:
    BRSecondaryDetailController(BRController* browseController, KMFHost* host,
                                VXCoreViewController* viewController, BRSecondaryWindow* window,
                                BRSecondaryWindowController* windowController);
    ~BRSecondaryDetailController() override;

    // Shows the key, or the iterator's photo for an empty key, in the second
    // window's detail view; changes nothing outside the window. 1007 passes
    // up unlogged; other failures are logged.
    VXResult showPhoto(const VXExploreKey& key);
    BRDetailViewIterator* iterator() const { return mIterator; }

protected:
    BRDetailViewIterator* photoIterator() const override { return mIterator; }

private:
    BRController* mBrowseController;
    BRSecondaryWindowController* mWindowController;
    BRDetailViewIterator* mIterator = nullptr;
};
