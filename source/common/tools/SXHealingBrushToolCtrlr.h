#pragma once
// The healing brush ('P2he', "Healing Brush Tool"): a stroke over a
// blemish heals it from a nearby patch found by its surroundings (heal
// mode 0, blended in the gradient domain) or copies the patch with the
// brush's feathered edge (mode 1, stamp). Each stroke is one bundle of the
// photo's healing group (VXCoreStackHealing.h), so it is kept with the
// photo's edit settings and stays editable after leaving the module or a
// restart: its destination and its source are drawn as outlines on the
// "Edit Stroke Overlay" layer, a click on either selects the stroke and a
// drag moves it (the other end stays); the bar deletes the selected stroke
// or changes its opacity. Each stroke and each change of one is one undo
// step; every render heals the strokes oldest first, so overlapping strokes
// end as if made in order. The newest stroke wins where strokes overlap. A
// stroke too large for any patch clear of it on the photo is filled from
// its edge and has no source.
//
// Strokes, sources and hit tests are in the target layer's pixels (the
// retouch brushes' engine, VXCoreStackRetouch).
//
// GUI thread only.

#include <QPointF>
#include <QPointer>

#include <optional>

#include <functional>
#include <memory>
#include <vector>

#include "SXRetouchToolCtrlr2.h"
#include "vx/framework/VXCoreHierarchicalBorder.h"

class KMFSettings;
class QPainter;
class VXCoreViewOverlayPainted;

class VXCoreStackBundleHealingStroke;
class VXCoreStackGroup;
class PCStackCtrlr;

// One stroke as the tool shows it (read from its bundle).
struct SXHealStroke {
    int32_t id = 0;                                   // its place, oldest first
    VXCoreStackBundleHealingStroke* bundle = nullptr; // borrowed
    VXCoreHierarchicalBorder border;                  // the destination, layer pixels
    double opacity = 1;                               // 0 ... 1
    int32_t mode = 0;                                 // 0 heal, 1 stamp
    int32_t dx = 0, dy = 0;                           // the source: the destination moved by this
    // Without a source (0, 0) the stroke is filled from its edge: no patch
    // clear of it fitted on the photo.
    bool hasSource() const { return dx != 0 || dy != 0; }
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

    // The module's settings store (not owned), where the heal mode is kept
    // under "HealingBrushMode" for the next stroke and the next start.
    Q_INVOKABLE void setModuleSettings(KMFSettings* settings);
    // What the bar calls. 1 is the stamp mode, anything else the stroke
    // (heal) mode; new strokes take it.
    Q_INVOKABLE void setHealMode(int mode);
    Q_INVOKABLE int healMode() const;
    // A stroke's undo text: "<name> Stroke" for the stroke itself (the
    // name alone when it ends in "Stroke" already: no doubled word) and
    // "<name> Change" for a change of it, the name being "Healing Stamp" in
    // the stamp mode, else "Healing Stroke".
    static QString strokeUndoText(int32_t healMode, bool change);
    Q_INVOKABLE bool canDeleteHeal() const { return selectedIndex() >= 0; }
    Q_INVOKABLE void deleteHeal();
    Q_INVOKABLE float healOpacity() const;
    Q_INVOKABLE int healFeather() const { return feather(); }
    // While the slider is dragged the selected stroke follows it in the
    // view, without a step; its release (setHealOpacity) makes the one
    // step, from the value before the drag.
    Q_INVOKABLE void setHealOpacityChanging(int percent);
    Q_INVOKABLE void setHealOpacity(int percent);
    Q_INVOKABLE void setHealFeatherChanging(int percent);
    // The brush's feather, and the selected stroke's (one step).
    Q_INVOKABLE void setHealFeather(int percent);
    Q_INVOKABLE void setOverlaySelected(bool selectedOnly);

    // The photo's strokes, oldest first.
    std::vector<SXHealStroke> strokes() const;
    int32_t selectedIndex() const;
    // The newest stroke whose destination (then source) covers the layer
    // point.
    Hit hitTest(const QPointF& layerPoint) const { return hitTestStrokes(strokes(), layerPoint); }
    // The handles: a square of kHandleSide view pixels around each stroke's
    // destination and source point (on the outline, left of its first
    // dab). The newest
    // stroke whose source (then destination) square holds the view point.
    static constexpr double kHandleSide = 16;
    QPointF handlePoint(int32_t index, int32_t part) const; // view pixels
    Hit hitTestHandles(const QPointF& viewPoint) const;
    // The stroke the pointer is over (-1: none), drawn with its handles.
    int32_t hoveredIndex() const { return mHover; }
    // Moves stroke `index`'s destination by (ddx, ddy) and its source by
    // (sdx, sdy) (layer pixels): one step. 1005 for a bad index; 1025 when
    // the moved stroke or its source leaves the photo (nothing changes).
    VXResult moveStroke(int32_t index, const QPointF& destination, const QPointF& source);
    // Deletes stroke `index`: one step.
    VXResult deleteStroke(int32_t index);
    VXCoreViewOverlayPainted* strokeLayer() const { return mStrokeLayer; }

signals:
    void targetStrokeBundleDidChange();

protected:
    ~SXHealingBrushToolCtrlr() override = default;
    int32_t retouchKind() const override { return kVXCoreStackRetouchHeal; }
    bool commitStroke(const VXCoreStackRetouchStroke& stroke) override;
    void mousePress(QMouseEvent* event) override;
    void mouseMove(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    void keyRelease(QKeyEvent* event) override;
    void strokesChanged() override;

private:
    PCStackCtrlr* healStack() const;
    VXCoreStackGroup* healingBrushGroup() const;
    // Pushes a change of one stroke's settings made by `change`.
    VXResult changeStroke(VXCoreStackBundleHealingStroke* bundle,
                          const std::function<void(VXCoreStackBundleHealingStroke*)>& change,
                          const QString& text);
    void paint(QPainter& painter);
    void selectStroke(int32_t index);

    VXCoreStackBundleHealingStroke* mTarget = nullptr; // borrowed; checked against the group
    // The selected stroke's opacity and feather before a slider's drag
    // began (none while no drag runs).
    std::optional<float> mOpacityBeforeDrag;
    std::optional<double> mFeatherBeforeDrag;
    VXCoreViewOverlayPainted* mStrokeLayer = nullptr; // owned by the brush layer
    int32_t mMode = 0;                                // without a settings store
    QPointer<KMFSettings> mSettings;
    bool mSelectedOnly = false;
    int32_t mHover = -1;
    // A drag of a stroke's end.
    Hit mDrag;
    QPointF mDragStart, mDragNow; // layer pixels
};
