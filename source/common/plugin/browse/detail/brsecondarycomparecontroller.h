#pragma once
// The compare controller of the second window's compare page: the main
// compare controller's behaviour on the window's view and footer controls,
// comparing the second grid's selection.
//
// GUI thread only.

#include "brcomparecontroller.h"

class BRSecondaryWindow;
class BRSecondaryWindowController;

class BRSecondaryCompareController : public BRCompareController {
    Q_OBJECT
public:
    BRSecondaryCompareController(IBRController* browseController, BRSecondaryWindow* window);
    ~BRSecondaryCompareController() override;
};
