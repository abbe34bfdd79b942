#pragma once
// The HDR dialog's ghost layer: a tool layer of the preview view that marks,
// over what the view shows, the places the last preview merge took from its
// base bracket because something moved there. It keeps the merge's ghost
// map as mip levels and, each time the view draws, takes the level that
// matches the drawn magnification, lays it over the drawn photo and marks
// the frame through the edit stack's HDR-overlay filter. The dialog keeps
// the layer hidden until "Show Ghosting" is on.
//
// GUI thread (the dialog's view draws on it).

#include <QImage>
#include <QPointer>
#include <QRectF>

#include "vx/core/VXResult.h"
#include "vx/framework/VXCoreStackMips.h"
#include "vx/framework/VXCoreViewLayer.h"
#include "vx/imaging/VXImage.h"

class VXCoreViewController;

class BRHDROverlay : public VXCoreViewLayer {
    Q_OBJECT
public:
    explicit BRHDROverlay(VXCoreViewController* controller, QObject* parent = nullptr);
    ~BRHDROverlay() override;

    // The 8-bit ghost map of the last merge (0: nothing moved). Its code;
    // a failure leaves no map, so nothing is marked.
    VXResult loadGhostMap(VXImageRef ghostMap);
    bool hasGhostMap() const { return mMips.levelCount() > 0; }
    // What the ghost map covers, in the view's image pixels at 100 %.
    void setOverlayRect(const QRectF& rect) { mOverlayRect = rect; }
    QRectF overlayRect() const { return mOverlayRect; }

    // `image` (the whole photo as the view has it) with the ghosted places
    // marked; the image itself without a map or on a failure.
    QImage markedImage(const QImage& image) const;
    // The view's drawn frame: becomes the layer's overlay, marked where
    // the ghost map falls on the photo.
    void onUpdateOverlayImage(const QImage& frame) override;

private:
    // `frame` marked by `mask` (one 8-bit plane, stretched over the frame).
    static VXResult mark(const QImage& frame, const QImage& mask, QImage* out);

    QPointer<VXCoreViewController> mController;
    VXCoreStackMips mMips;
    QRectF mOverlayRect;
};
