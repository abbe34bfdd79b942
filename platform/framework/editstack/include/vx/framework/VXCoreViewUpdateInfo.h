#pragma once
// A request for a new image of a preview view, with what the caller wants
// to hear back (VXCoreViewController::setNeedsImage).
//
// Every request ends exactly once, on the GUI thread, and never inside the
// call that made it: `completion` when its image was made (and, unless it was
// a dry run, drawn by the view), `dropped` when it could not be served (no
// view or a hidden one, the computer asleep, the controller going) or a later
// request took its place before the view drew. Either callback may be empty.

#include <functional>

#include "vx/framework/VXCoreStackParams.h"

struct VXCoreViewUpdateInfo {
    // The image request; a default one means the view's own (its
    // magnification and region).
    VXCoreStackCreateImageParams request;
    // Set: the view draws the new image at once (a synchronous repaint).
    // Cleared: it is drawn with the next repaint the event loop runs, folded
    // together with any other repaint asked for meanwhile.
    bool leading = true;
    // Set: the image is made but the view keeps showing what it showed (a
    // caller that puts the new image on screen itself, e.g. by a
    // cross-fade). The next request without the marker shows it.
    bool dryRun = false;
    std::function<void()> completion;
    std::function<void()> dropped;
};
