/*
 * Passes the second window's compare view and footer controls to BRCompareController, which holds
 * the behaviour; nothing is added here.
 */
#include "brsecondarycomparecontroller.h"

#include "brsecondarywindow.h"
#include "vx/widgets/TessolControls.h"

// The window is used only to fetch the widgets and is not kept; a null window gives the base a
// null pointer for each of them.
BRSecondaryCompareController::BRSecondaryCompareController(IBRController* browseController,
                                                           BRSecondaryWindow* window)
    : BRCompareController(browseController, window ? window->compareView() : nullptr, true,
                          window ? window->compareLockPanAndZoomCheckBox() : nullptr,
                          window ? window->compareMatchAllButton() : nullptr,
                          window ? window->compareRatingWidget() : nullptr,
                          window ? window->compareLikeDislikeWidget() : nullptr,
                          window ? window->compareColorButton() : nullptr) {}

BRSecondaryCompareController::~BRSecondaryCompareController() = default;

#include "moc_brsecondarycomparecontroller.cpp"
