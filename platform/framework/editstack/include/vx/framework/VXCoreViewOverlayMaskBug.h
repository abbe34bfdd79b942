#pragma once
// The layer of the mask-bug tool: it draws the target bundle's bugs over the
// photo (each bug's centre; the selected one with its outline, feather and
// handles) and finds and drags their parts.
//
// Part codes of a hit:
// - 'bpBD' the centre handle and 'bpMR' the selected bug's inside: moving;
// - 'bpGL' / 'bpGR' the ellipse's side handles: the horizontal radius;
// - 'bpGT' / 'bpGB' the ellipse's top and bottom handles (the vertical
//   extent), or a band's top and bottom lines (each extent on its own);
// - 'bpRG' the rotation handle above the shape;
// - 'bpFB' the ellipse's feather handle (on the inner, fully covered
//   ellipse).
// With the Shift constraint bit a move keeps to one axis, a radius keeps
// the ellipse round and the rotation turns in 15 degree steps.
//
// GUI thread only.

#include <QSizeF>

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewOverlayTool.h"
#include "vx/framework/VXPreviewBugModel.h"

class VXCoreStackCtrlr;

inline constexpr uint32_t kVXBugPartBody = VXPreviewBugShapeCode("bpBD");
inline constexpr uint32_t kVXBugPartInside = VXPreviewBugShapeCode("bpMR");
inline constexpr uint32_t kVXBugPartLeft = VXPreviewBugShapeCode("bpGL");
inline constexpr uint32_t kVXBugPartRight = VXPreviewBugShapeCode("bpGR");
inline constexpr uint32_t kVXBugPartTop = VXPreviewBugShapeCode("bpGT");
inline constexpr uint32_t kVXBugPartBottom = VXPreviewBugShapeCode("bpGB");
inline constexpr uint32_t kVXBugPartRotate = VXPreviewBugShapeCode("bpRG");
inline constexpr uint32_t kVXBugPartFeather = VXPreviewBugShapeCode("bpFB");

struct VXBugHitRec {
    VXPreviewBugModelRef bug = nullptr; // borrowed
    uint32_t part = 0;
    double angle = 0; // the handle's direction from the centre, degrees
};

class VXCoreViewOverlayMaskBug : public VXCoreViewOverlayTool {
    Q_OBJECT
public:
    // Half the reach of a handle, in points of the view.
    static constexpr double kHandleReach = 6.0;
    // How far above the shape the rotation handle sits, in points.
    static constexpr double kRotateStem = 28.0;

    explicit VXCoreViewOverlayMaskBug(QObject* parent = nullptr);

    // The most bugs a mask may hold (the tool sets it; 6 by default).
    static void setMaximumMaskBugsAllowed(int32_t count);
    static int32_t maximumMaskBugsAllowed();

    // Whose bugs are drawn (borrowed; the tool keeps it current) and the
    // photo's size at 100 % that their relative places refer to.
    void setStackCtrlr(VXCoreStackCtrlr* ctrlr) { mStack = ctrlr; }
    VXCoreStackCtrlr* stackCtrlr() const { return mStack; }
    void setImageSize(const QSizeF& size) { mImageSize = size; }
    QSizeF imageSize() const { return mImageSize; }
    bool active() const { return mActive; }
    void setActive(bool on) { mActive = on; }

    // The part under a local point of the view (the selected bug's handles
    // first, then the centres from the newest bug down, then the selected
    // bug's inside); an empty record over none.
    VXBugHitRec hitTest(const QPointF& local) const;
    // Reshapes the hit bug by the pointer's move from `last` to `local`
    // (both local points of the view).
    void drag(const QPointF& local, const QPointF& last, const VXBugHitRec& hit);

    // Where a bug's handle is drawn (local points): the part codes above.
    QPointF handlePosition(VXPreviewBugModelRef bug, uint32_t part) const;

    void paintOverlay(QPainter& painter, const VXCoreViewController& controller) override;

private:
    QPointF toImage(const QPointF& relative) const;
    VXCoreStackCtrlr* mStack = nullptr;
    QSizeF mImageSize;
    bool mActive = false;
};
