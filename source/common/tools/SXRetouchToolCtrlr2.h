#pragma once
// The retouching brushes of the edit view. A stroke collects dabs along the
// pointer's way and, at the release, becomes one stroke bundle of the
// photo's retouch group (VXCoreStackHealing.h), one undo step named after
// the bundle ("Blemish Stroke", "Clone Stroke", "Erase Stroke"). The
// strokes are kept with the photo's edit settings: every render (the view,
// browse's previews, exports) works them in anew, in the order they were
// made, and they are there again when the photo is opened again.
// - Blemish ('P2bl', "Blemish Brush Tool"): heals the spot under the stroke
//   from texture found nearby (the source is looked for once, when the
//   stroke is made), the search reaching a few brush sizes;
// - Clone ('P2cs', "Clone Brush Tool"): Alt-click picks the source point;
//   the first stroke after it fixes the offset from its start to that
//   point, and every stroke after it copies from that same offset (also
//   after the tool is left and taken again) until a new Alt-click picks a
//   new source; a stroke without a source shows a warning and paints
//   nothing.
//   The source is shown under the brush;
// - Erase ('P2pe', "Erase Brush Tool"): puts back the photo's pixels from
//   before the strokes made before it (heal strokes too), stroke by stroke.
// A stroke that would change no pixel (beside the photo, an erase where
// nothing is retouched, a clone from beyond the photo) makes no step.
// Size comes from the palette in view points, feather and opacity in
// percent. Strokes follow the layer as the document shows it: turned,
// cropped, straightened, moved, scaled, turned or flipped on the canvas;
// a photo mirrored by its orientation or warped by the Transform pane's
// keystone refuses the stroke and says why.
//
// GUI thread only.

#include <QPointF>
#include <functional>
#include <memory>
#include <vector>

#include "SXBrushToolCtrlr2.h"
#include "vx/effects/VXEffectsMaskBrush.h"
#include "vx/effects/VXEffectsRetouch.h"
#include "vx/framework/VXCoreStackRetouch.h"

class KMFUndoStack;
class PCStackCtrlr;
class VXCoreStackBundleHealingStroke;

class SXRetouchToolCtrlrBase2 : public SXBrushToolCtrlr2 {
    Q_OBJECT
public:
    // What re-renders the document after a stroke, its undo and its redo.
    void setChangedCallback(std::function<void()> changed) { mChanged = std::move(changed); }
    Q_INVOKABLE void setBrushFeather(int percent) { setFeather(percent); }
    Q_INVOKABLE void setBrushOpacity(float percent) { setOpacity(percent); }

    bool retouchStrokeOpen() const { return mStrokeOpen; }
    // The last stroke's dabs (stack pixels).
    const std::vector<VXEffectsBrushDab>& lastDabs() const { return mDabs; }
    // A view point in the target layer's pixels; false where the layer is
    // not shown as its pixels lie.
    bool layerPoint(const QPointF& local, QPointF* out) const;
    // The map from the view's image pixels to the target layer's (see
    // VXCoreStackRetouchMapFromRender); false, with the reason in words
    // when the layer is drawn through what has no inverse.
    bool layerMap(VXEffectsHomography* toLayer, QString* reason) const;
    // A layer pixel where the view shows it (local points).
    QPointF layerToView(const QPointF& layerPixel) const;
    // Layer pixels per view image pixel at the stroke's start.
    double layerScale() const { return mLayerScale; }

protected:
    ~SXRetouchToolCtrlrBase2() override = default;
    virtual int32_t retouchKind() const = 0;
    // Called at the press (image point in layer pixels); false refuses the
    // stroke.
    virtual bool strokeMayBegin(const QPointF& at, QMouseEvent* event) {
        (void)at;
        (void)event;
        return true;
    }
    // Fills in what the kind needs (offsets, search) before the stroke is
    // applied.
    virtual void prepareStroke(VXCoreStackRetouchStroke& stroke) { (void)stroke; }
    // Takes the finished stroke and answers true; the base then applies
    // nothing to the pixels. The blemish, clone and erase brushes make one
    // bundle of the retouch group (setUpStroke fills in the kind's
    // settings).
    virtual bool commitStroke(const VXCoreStackRetouchStroke& stroke);
    // The kind's settings on a new retouch bundle, given the pixels as the
    // strokes before it left them and the photo's own; false drops the
    // stroke. The base drops a stroke that changes no pixel.
    virtual bool setUpStroke(VXCoreStackBundleHealingStroke* bundle, VXImageRef pixels, VXImageRef original,
                             const VXCoreStackRetouchStroke& stroke);
    using StrokeSetUp = std::function<bool(VXCoreStackBundleHealingStroke*, VXImageRef, VXImageRef)>;
    // One stroke bundle of `classID` made in the photo's group `groupID`
    // (made when missing) from the stroke's dabs and opacity, set up by
    // `setUp` (false drops the stroke), inserted as the group's newest
    // stroke and pushed as one undo step named `text` ("%1 Stroke" with the
    // bundle's name when empty). The bundle (borrowed) when inserted, else
    // null; failures are logged.
    VXCoreStackBundleHealingStroke* insertStrokeBundle(const char* groupID, const char* classID,
                                                       const VXCoreStackRetouchStroke& stroke,
                                                       const StrokeSetUp& setUp, const QString& text);
    // The photo's stack when it keeps strokes as bundles, else null.
    PCStackCtrlr* strokeStack() const;
    // True (said to the user) when `dabs` cover the whole of pixels `bounds`:
    // no edge to heal from.
    static bool coversWholePhoto(const std::vector<VXEffectsBrushDab>& dabs, const VXRect& bounds);
    // After a stroke bundle came or changed: the document renders again.
    virtual void strokesChanged();

    void mousePress(QMouseEvent* event) override;
    void mouseMove(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    void tabletPress(QTabletEvent* event) override;
    void tabletMove(QTabletEvent* event) override;
    void tabletRelease(QTabletEvent* event) override;
    void updateOverlay() override;
    int32_t modeIndicator() const override { return 0; }

    // A message for the user titled with the product's name (the dialog
    // seam answers it in tests).
    static void tellUser(const QString& text, bool warning);
    // The wait cursor while a stroke's pixels are worked out.
    class BusyCursor {
    public:
        BusyCursor();
        ~BusyCursor();
        BusyCursor(const BusyCursor&) = delete;
        BusyCursor& operator=(const BusyCursor&) = delete;

    private:
        bool mShown = false;
    };

    void beginRetouch(const QPointF& local);
    void extendRetouch(const QPointF& local);
    void finishRetouch();

    std::function<void()> mChanged;

private:
    void dabAt(const QPointF& layer);
    bool mStrokeOpen = false;
    std::vector<VXEffectsBrushDab> mDabs;
    // A copy stroke's coverage, worked out dab by dab as it is painted and
    // handed to the render that takes the stroke in.
    std::shared_ptr<VXEffectsRetouchCoverageCanvas> mCoverage;
    QPointF mLast;
    QPointF mShown; // view image pixels minus layer pixels
    double mCarry = 0;
    double mLayerScale = 1.0;
};

class SXRetouchToolCtrlrBlemish2 : public SXRetouchToolCtrlrBase2 {
    Q_OBJECT
public:
    // The patch search reaches this many brush radii around the spot.
    static constexpr double kSearchRadii = 4.0;

protected:
    ~SXRetouchToolCtrlrBlemish2() override = default;
    int32_t retouchKind() const override { return kVXCoreStackRetouchHeal; }
    void prepareStroke(VXCoreStackRetouchStroke& stroke) override;
    bool setUpStroke(VXCoreStackBundleHealingStroke* bundle, VXImageRef pixels, VXImageRef original,
                     const VXCoreStackRetouchStroke& stroke) override;
};

class SXRetouchToolCtrlrClone2 : public SXRetouchToolCtrlrBase2 {
    Q_OBJECT
public:
    void OrderIn() override;
    // The source point (layer pixels) and the strokes' offset; "no
    // anchor" and "no offset" are states of their own (0, 0 is a pixel).
    bool hasAnchor() const { return mHasAnchor; }
    QPointF anchor() const { return mAnchor; }
    bool hasOffset() const { return mHasOffset; }
    QPointF offset() const { return mOffset; }
    // The warning of a press without a source.
    static QString missingAnchorText();

protected:
    ~SXRetouchToolCtrlrClone2() override = default;
    int32_t retouchKind() const override { return kVXCoreStackRetouchClone; }
    bool strokeMayBegin(const QPointF& at, QMouseEvent* event) override;
    void prepareStroke(VXCoreStackRetouchStroke& stroke) override;
    bool setUpStroke(VXCoreStackBundleHealingStroke* bundle, VXImageRef pixels, VXImageRef original,
                     const VXCoreStackRetouchStroke& stroke) override;
    void mouseMove(QMouseEvent* event) override;
    void updateOverlay() override;

private:
    void showSource(const QPointF& local);
    bool mHasAnchor = false;
    QPointF mAnchor;
    bool mHasOffset = false;
    QPointF mOffset;
    QPointF mPointer;
};

class SXRetouchToolCtrlrErase2 : public SXRetouchToolCtrlrBase2 {
    Q_OBJECT

protected:
    ~SXRetouchToolCtrlrErase2() override = default;
    int32_t retouchKind() const override { return kVXCoreStackRetouchErase; }
};
