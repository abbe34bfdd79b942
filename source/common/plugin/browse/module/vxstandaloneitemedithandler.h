#pragma once
// The handler of in-place edits on the cells of the filmstrip that shows
// photos opened for editing from outside the catalog browser. Those photos
// have no grid behind them to take a rating or a rotation, so every edit
// is refused with the base handler's 1025 (not supported); the stand-alone
// edit leader hands it to its filmstrip so the strip has a handler to ask.
//
// Reference counted (its leader holds one reference); GUI thread.

#include "vx/widgets/browser/TessolBrowserItemEditHandler.h"

class VXStandaloneItemEditHandler : public TessolBrowserItemEditHandler {
public:
    VXStandaloneItemEditHandler();

protected:
    ~VXStandaloneItemEditHandler() override;
};
