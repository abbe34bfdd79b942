#pragma once
// The healing brush ('P2he', "Healing Brush Tool"): a stroke over a
// blemish heals it from a nearby patch found by its surroundings (heal
// mode 0, blended in the gradient domain) or copies the patch with the
// brush's feathered edge (mode 1, stamp). Every stroke stays editable while
// the photo is open: its destination and its source are drawn as outlines
// on the "Edit Stroke Overlay" layer, a click on either selects the stroke
// and a drag moves it (the other end stays); the bar deletes the selected
// stroke or changes its opacity. Each stroke and each change of one is one
// undo step; a changed stroke is healed again, and so is every newer
// stroke, oldest first, so overlapping strokes end as if made in order.
// The newest stroke wins where strokes overlap. A stroke too large for any
// patch clear of it on the photo is filled from its edge and has no source.
//
// Strokes, sources and hit tests are in the target layer's pixels (the
// retouch brushes' engine, VXCoreStackRetouch).
//
// GUI thread only.

#include <QPointF>

#include <memory>
#include <vector>

#include "SXRetouchToolCtrlr2.h"

class QPainter;
class VXCoreViewOverlayPainted;

// One stroke as the tool keeps it.
struct SXHealStroke {
    int32_t id = 0;
    std::vector<VXEffectsBrushDab> dabs; // the destination, layer pixels
    double opacity = 1;                  // 0 ... 1
    int32_t mode = 0;                    // 0 heal, 1 stamp
    int32_t dx = 0, dy = 0;              // the source: the destination moved by this
    // Without a source (0, 0) the stroke is filled from its edge: no patch
    // clear of it fitted on the photo.
    bool hasSource() const { return dx != 0 || dy != 0; }
    // The pixels under it before it was applied (its rectangle).
    int32_t x = 0, y = 0, width = 0, height = 0;
    std::vector<uint16_t> before;
};

// The strokes of one edit stack, oldest first (shared with the undo
// commands, which put a stroke back or take it away).
struct SXHealStrokeList {
    std::vector<SXHealStroke> strokes;
    int32_t nextID = 1;
    int32_t selected = 0; // the id, 0 none
};

class SXHealingBrushToolCtrlr : public SXRetouchToolCtrlrBase2 {
    Q_OBJECT
public:
    enum Part { kNone = 0, kDestination = 1, kSource = 2 };
    struct Hit {
        int32_t index = -1; // into the strokes
        int32_t part = kNone;
    };

    // The same test over any strokes (oldest first), as each pointer move
    // runs it.
    static Hit hitTestStrokes(const std::vector<SXHealStroke>& strokes, const QPointF& layerPoint);

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void OrderIn() override;
    void OrderOut() override;
    void setStackCtrlr(VXCoreStackCtrlr* controller) override;

    // What the bar calls.
    Q_INVOKABLE void setHealMode(int mode) { mMode = mode == 1 ? 1 : 0; }
    Q_INVOKABLE int healMode() const { return mMode; }
    Q_INVOKABLE bool canDeleteHeal() const { return selectedIndex() >= 0; }
    Q_INVOKABLE void deleteHeal();
    Q_INVOKABLE float healOpacity() const;
    Q_INVOKABLE int healFeather() const { return feather(); }
    Q_INVOKABLE void setHealOpacityChanging(int) {}
    Q_INVOKABLE void setHealOpacity(int percent);
    Q_INVOKABLE void setHealFeatherChanging(int) {}
    Q_INVOKABLE void setHealFeather(int percent) { setFeather(percent); }
    Q_INVOKABLE void setOverlaySelected(bool selectedOnly);

    const std::vector<SXHealStroke>& strokes() const { return mList->strokes; }
    int32_t selectedIndex() const;
    // The newest stroke whose destination (then source) covers the layer
    // point.
    Hit hitTest(const QPointF& layerPoint) const { return hitTestStrokes(mList->strokes, layerPoint); }
    // Moves stroke `index`'s destination by (ddx, ddy) and its source by
    // (sdx, sdy) (layer pixels), heals it and every newer stroke again: one
    // step. 1005 for a bad index; 1025 when the moved stroke leaves the
    // photo (nothing changes).
    VXResult moveStroke(int32_t index, const QPointF& destination, const QPointF& source);
    // Deletes stroke `index` (the newer ones healed again): one step.
    VXResult deleteStroke(int32_t index);
    VXCoreViewOverlayPainted* strokeLayer() const { return mStrokeLayer; }

signals:
    void targetStrokeBundleDidChange();

protected:
    ~SXHealingBrushToolCtrlr() override = default;
    int32_t retouchKind() const override { return kVXCoreStackRetouchHeal; }
    void prepareStroke(VXCoreStackRetouchStroke& stroke) override;
    void pushStroke(VXCoreStackCmdRetouch* cmd, KMFUndoStack* undo) override;
    void mousePress(QMouseEvent* event) override;
    void mouseMove(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    void keyRelease(QKeyEvent* event) override;

private:
    VXResult rebuild(int32_t from, std::vector<SXHealStroke> changed, const QString& text);
    void paint(QPainter& painter);
    void selectStroke(int32_t index);

    std::shared_ptr<SXHealStrokeList> mList = std::make_shared<SXHealStrokeList>();
    VXCoreViewOverlayPainted* mStrokeLayer = nullptr; // owned by the brush layer
    int32_t mMode = 0;
    bool mSelectedOnly = false;
    // A drag of a stroke's end.
    Hit mDrag;
    QPointF mDragStart, mDragNow; // layer pixels
    // The stroke just applied, until it is pushed.
    SXHealStroke mPending;
};
