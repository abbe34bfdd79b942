#pragma once
// The map panel as the map controller drives it: made ready when the map
// view is entered, told when it is left. GUI thread only.

#include "vx/core/VXResult.h"

class IBRMapViewToController {
public:
    virtual ~IBRMapViewToController() = default;
    // Makes the web view when there is none and has the page loaded.
    virtual VXResult activate() = 0;
    virtual VXResult deactivate() = 0;
};
