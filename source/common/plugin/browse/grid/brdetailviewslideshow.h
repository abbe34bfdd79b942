#pragma once
// What the detail view and the full-screen slide show ask of one another.
//
// The full-screen preview controller (BRFullscreenPreviewController) runs
// the slide show over the detail view: it moves the detail-view iterator,
// and the detail view tells it about every image it puts on screen. The
// detail view's controller (BRDetailViewController) implements
// IBRSlideshowDetailView; the full-screen preview controller implements
// IBRDetailViewSlideshow. Each side holds the other through its interface,
// so either can be tested against a double.
//
// GUI thread only.

#include <QSize>

#include <cstdint>

#include "vx/framework/VXExploreKey.h"

class SXSlideshowImageDataProvider;
class VXCoreImage;
class VXCoreViewController;
class VXCoreViewDataProvider;

// The slide show as the detail view sees it.
class IBRDetailViewSlideshow {
public:
    virtual ~IBRDetailViewSlideshow() = default;
    // A provider over the detail view's image source that keeps the last
    // image it produced (one reference for the caller; null without a
    // source).
    virtual SXSlideshowImageDataProvider* makeSlideshowDataProvider(VXCoreViewDataProvider* source) = 0;
    // Called after the detail view set a new image source: true when the
    // slide show takes the display over (the cross-dissolve shows the new
    // photo); false when the detail view shows it itself at once.
    virtual bool loadImageForSlideshow() = 0;
    // The detail view produced an image of the photo (not retained beyond
    // the call unless the slide show takes a reference).
    virtual void onNewPreviewLoaded(const VXExploreKey& key, VXCoreImage* image, const QSize& size) = 0;
    // False while the slide show waits for the current slide's image: the
    // detail view then holds newly loaded previews back from the screen.
    virtual bool canLoadPreview() = 0;
    // Whether a slide show runs.
    virtual bool isSlideshowRunning() const = 0;
    // Space in the detail view: pauses or resumes a running slide show.
    virtual void togglePause() = 0;
};

// The detail view as the slide show sees it.
class IBRSlideshowDetailView {
public:
    virtual ~IBRSlideshowDetailView() = default;
    // The detail view's zoom state: 0 nothing shown, 1 a thumbnail or
    // embedded preview, 2 fit, 3 actual pixels.
    virtual int32_t loadState() const = 0;
    // True while the detail view is putting a preview on screen.
    virtual bool isBusy() const = 0;
    // The view controller the detail view draws with (borrowed; may be
    // null).
    virtual VXCoreViewController* coreViewController() const = 0;
    // The slide show takes the pointer: the pan-and-zoom tool goes off the
    // view, and comes back with attachPanZoomTool.
    virtual void releasePanZoomTool() = 0;
    virtual void attachPanZoomTool() = 0;
};
