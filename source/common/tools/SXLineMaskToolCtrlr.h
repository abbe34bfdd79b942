#pragma once
// The line-mask tool: the user draws a closed outline of straight and
// curved segments on the photo and it becomes a line mask of the current
// adjustment's mask.
//
// - A click starts an outline, each further click adds a corner, a click
//   on the start corner (or Return) closes it once it has three; Escape
//   drops an outline being drawn.
// - Dragging a corner moves it; dragging a segment's middle handle curves
//   the segment (a curve through the handle); Shift-click on a segment
//   inserts a corner.
// - A click inside the closed outline fills its inside, a click outside
//   fills the outside (the line mask is inverted).
// - A click on a line mask's border selects it for editing: the same
//   drags, Shift-insert, the context menu ("Delete Point", "Add Point",
//   "Delete Line Mask"), Delete or Backspace for the whole line mask, and
//   the bar's paint mode, opacity and feather. A click away from every
//   line mask starts a new outline.
//
// Every finished change of the mask (a line mask made, a drag, an insert,
// a menu action, a deletion, an opacity or feather gesture) is one "Line
// Mask" step on the module's undo stack; the outline being drawn is the
// tool's own until it fills the mask. An undo that gives back an equal
// line mask keeps it selected (found again by its unique id). Undoing a
// fill gives the closed outline back (to fill again), redoing it clears it.
//
// GUI thread only.

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

#include "SXToolCtrlr2.h"
#include "vx/framework/VXCoreFilterLineMaskOverlay.h"
#include "vx/framework/VXLineMaskShape.h"

class KMFUndoStack;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class VXCoreStackMaskBundleLine;

class SXLineMaskToolCtrlr : public SXToolCtrlr2 {
    Q_OBJECT
public:
    enum State { kIdle = 0, kDrawing = 1, kClosed = 2, kEditing = 3 };
    // The paint modes the bar speaks ('ptIN', 'pOUT').
    static constexpr uint32_t kPaintInCode =
        uint32_t('p') << 24 | uint32_t('t') << 16 | uint32_t('I') << 8 | 'N';
    static constexpr uint32_t kPaintOutCode =
        uint32_t('p') << 24 | uint32_t('O') << 16 | uint32_t('U') << 8 | 'T';

    SXLineMaskToolCtrlr() = default;

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void OrderIn() override;
    void OrderOut() override;
    void SetVisible(bool on) override;
    void UpdateCursor() override;
    bool ShouldShowOnEnter() const override { return false; }
    bool ShouldHideOnLeave() const override { return false; }
    QObject* UndoStack() const override;
    void setUndoStack(KMFUndoStack* stack);
    void setStackCtrlr(VXCoreStackCtrlr* controller) override;

    // What the bar and the palette call.
    Q_INVOKABLE uint brushMode() const { return mPaintIn ? kPaintInCode : kPaintOutCode; }
    Q_INVOKABLE void setBrushMode(uint code);
    Q_INVOKABLE bool hasSelection() const { return mSelected != nullptr; }
    Q_INVOKABLE int opacity() const { return mOpacity; }
    Q_INVOKABLE int feather() const { return mFeather; }
    Q_INVOKABLE void setOpacityChanging(int percent);
    Q_INVOKABLE void setOpacity(int percent);
    Q_INVOKABLE void setFeatherChanging(int percent);
    Q_INVOKABLE void setFeather(int percent);
    Q_INVOKABLE void deleteSelected();

    State state() const { return mState; }
    const VXLineMaskShape& outline() const { return mOutline; }
    VXCoreStackMaskBundleLine* selectedLineMask() const { return mSelected; }
    // The outline as the user left it (state follows: closed, drawing or
    // idle).
    void restoreShape(const VXLineMaskShape& shape);
    // Fills the outline into the target bundle's mask as a new line mask
    // (selected). 1026 without a target bundle: the outline stays.
    VXResult applyLineMask(bool invert);

    // The context menu at a local point of the view: its entries, and one
    // run by its text (false when it is not offered there).
    QStringList contextMenuEntries(const QPointF& local);
    bool triggerContextEntry(const QPointF& local, const QString& text);

    // What the layer's callbacks run (tests call them directly).
    void onMouse(QMouseEvent* event);
    void onKey(QKeyEvent* event);
    VXCoreViewOverlayPainted* lineLayer() const;

signals:
    void updateEditMenu();
    // The selection, its opacity, feather or paint mode changed: the bar
    // shows them again.
    void controlsChanged();

protected:
    ~SXLineMaskToolCtrlr() override;

private:
    using Entry = std::pair<QString, std::function<void()>>;
    std::vector<Entry> contextEntries(const QPointF& q);
    QPointF toImage(const QPointF& local) const;
    QPointF toLocal(const QPointF& image) const;
    VXLineMaskShape toDisplay(const VXLineMaskShape& shape) const;
    void setTolerance();
    void pressed(const QPointF& q);
    void moved(const QPointF& q);
    void released(const QPointF& q);
    void showContextMenu(const QPointF& local, const QPointF& global);
    void paint(QPainter& painter);
    VXCoreStackMaskBundleLine* lineMaskAtPoint(const QPointF& q) const;
    void selectLineMask(VXCoreStackMaskBundleLine* line);
    void setHovered(VXCoreStackMaskBundleLine* line);
    void refreshSelection();
    bool beginEdit();
    // With `outline`: the closed outline that was filled into the mask; its
    // step gives it back on undo.
    void commitEdit(const VXLineMaskShape* outline = nullptr);
    void editSelected(const std::function<void(VXCoreStackMaskBundleLine*)>& change);
    void updateBar();
    void redraw(bool image);

    VXLineMaskShape mOutline;
    VXLineMaskShape mOutlineBeforeDrag;
    State mState = kIdle;
    QPointF mLast;
    VXCoreStackMaskBundleLine* mSelected = nullptr; // retained
    VXCoreStackMaskBundleLine* mHovered = nullptr;  // retained
    bool mPaintIn = true;
    int mOpacity = 100;
    int mFeather = 0;
    bool mPressing = false;
    bool mMoved = false;
    int32_t mGrabIndex = -1;
    int32_t mGrabKind = 0;
    int32_t mPartIndex = -1;
    bool mShift = false;
    QPointer<KMFUndoStack> mUndoStack;
};
