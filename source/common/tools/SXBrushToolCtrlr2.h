#pragma once
// The common base of the painting tools of the edit view. It owns the
// round-brush layer that draws the brush under the pointer (no cursor
// image: the cursor is blank over the photo), keeps the brush parameters
// the tool palette hands it (size in view points, feather, opacity, flow,
// spacing, mode), applies tablet pressure to size and opacity, swaps the
// mode while Alt or the pen's eraser end is used, and runs the stroke
// protocol: a stroke begins on the current bundle's mask at the press,
// gets dabs as the pointer moves, and ends at the release (or when the tool
// is left) with one undo step pushed onto the module's undo stack.
//
// Modes: 0 paint out ('pOUT'), 1 paint in ('ptIN'), 2 erase ('eras').
//
// A temporary toggle (Alt held, the eraser end down) changes the mode of
// the stroke only: the tool's stored mode (and the settings behind it) is
// never written by a toggle. The toggle ends when Alt is released, when
// the application is deactivated while Alt is held (the release then never
// reaches us), or when the pen is lifted.
//
// GUI thread only.

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

#include "SXToolCtrlr2.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/framework/VXCoreViewOverlayRoundBrush.h"

class KMFAssetMgr;
class KMFUndoStack;
class QKeyEvent;
class QMouseEvent;
class QTabletEvent;

class SXBrushToolCtrlr2 : public SXToolCtrlr2 {
    Q_OBJECT
public:
    SXBrushToolCtrlr2();

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void UpdateCursor() override;
    bool DrawsOwnPointer() const override { return true; }
    QObject* UndoStack() const override;
    void OrderOut() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The module's undo stack a stroke's step goes to (not owned).
    void setUndoStack(KMFUndoStack* stack);
    VXCoreViewOverlayRoundBrush* roundBrush() const;

    // ---- Parameters (the palette's setters) ----
    static constexpr int32_t kMaximumSize = 2500;
    void setSize(int32_t size);
    int32_t size() const { return mSize; }
    void setFeather(int32_t percent);
    int32_t feather() const { return mFeather; }
    void setOpacity(float percent);
    float opacity() const { return mOpacity; }
    void setFlow(int32_t percent) { mFlow = percent; }
    void setSpacing(bool on, int32_t percent);
    void setModeIndex(int32_t mode);
    void setModeByCode(uint32_t code);
    int32_t modeIndex() const { return mMode; }
    virtual uint32_t modeCode() const;
    static uint32_t codeOfMode(int32_t mode);
    static int32_t modeOfCode(uint32_t code);
    int32_t sizeLimit() const { return mSizeLimit; }
    float baseOpacity() const { return mStrokeBaseOpacity >= 0 ? mStrokeBaseOpacity : mOpacity; }
    bool mAltTogglesMode = false;
    bool mEraserTogglesMode = false;
    bool mPressureControlsSize = false;
    bool mPressureControlsOpacity = false;
    bool altToggleActive() const { return mAltToggle; }
    bool eraserToggleActive() const { return mEraserToggle; }
    // The palette's size calls.
    Q_INVOKABLE virtual void setBrushSize(int size) { setSize(size); }
    Q_INVOKABLE int brushSize() const { return mSize; }
    Q_INVOKABLE void setPressureControlsSize(bool on) { mPressureControlsSize = on; }
    Q_INVOKABLE void setPressureControlsOpacity(bool on) { mPressureControlsOpacity = on; }
    // The custom brush tip: one of the brush-shape assets, by the user
    // flag, its category and its file or display name (empty name: none).
    // A change looks the tip up again and shows it in the brush outline.
    Q_INVOKABLE void setCustomBrushIsUser(bool user);
    Q_INVOKABLE void setCustomBrushCategory(const QString& category);
    Q_INVOKABLE void setCustomBrushName(const QString& name);
    bool customBrushIsUser() const { return mCustomUser; }
    QString customBrushCategory() const { return mCustomCategory; }
    QString customBrushName() const { return mCustomName; }
    const QImage& brushImage() const { return mBrushImage; }
    // A brush-shape asset's picture, looked up among the collection's items
    // only: a name is never joined into a path, so "../x" or "/etc/passwd"
    // find nothing (and are logged). Null when there is no such asset or
    // its file cannot be read; null without a manager.
    static QImage getBrushImage(KMFAssetMgr* assets, bool user, const QString& category, const QString& name);

    // A pen's pressure as the tool takes it: 0 … 1, not a number as 1.
    static double sanitisedPressure(double pressure);

    // ---- Strokes ----
    bool strokeOpen() const { return mStroke.active() || mLayerStroke.active(); }
    // Whether the open stroke paints the target layer's own mask.
    bool strokeOnLayerMask() const { return mLayerStroke.active(); }
    // Called after a stroke's step on a layer's own mask is done or undone
    // (the module renders the document again).
    void setChangedCallback(std::function<void()> changed) { mChanged = std::move(changed); }
    const VXCoreStackMaskStroke& stroke() const { return mStroke; }
    // Aliases other tools know these by.
    void mousePressed(QMouseEvent* event) { mousePress(event); }
    float currentOpacity() const { return mOpacity; }
    void updateBrushShape() { updateOverlay(); }
    void updateModeDisplay() { updateOptionsBarMode(); }

signals:
    void incrementBrushSize();
    void decrementBrushSize();

protected:
    ~SXBrushToolCtrlr2() override;

    virtual void updateOverlay();
    virtual void updateOptionsBarMode() {}
    // Looks the custom tip up again and hands it to the outline.
    virtual void reloadBrushImage();
    virtual void mousePress(QMouseEvent* event);
    virtual void mouseMove(QMouseEvent* event);
    virtual void mouseRelease(QMouseEvent* event);
    virtual void tabletPress(QTabletEvent* event);
    virtual void tabletMove(QTabletEvent* event);
    virtual void tabletRelease(QTabletEvent* event);
    virtual void keyPress(QKeyEvent* event);
    virtual void keyRelease(QKeyEvent* event);
    // The overlay's mode mark for the current mode (2 adds, 1 takes away,
    // 0 neither).
    virtual int32_t modeIndicator() const;

    // What a derived tool's strokes do: kind, the mode code of the stroke
    // (after a toggle), the amount and the step's text.
    virtual int32_t strokeKind() const { return kVXBrushKindPaint; }
    virtual double strokeAmount() const { return 0; }
    virtual uint32_t strokeModeCode() const { return modeCode(); }
    // Called once a stroke began, before its first dab (the mask brush
    // hands the stroke its smart-brush photo here).
    virtual void strokeBegan(VXCoreStackMaskStroke& stroke) { (void)stroke; }

    // Whether the pen's strokes go into the target bundle's mask through
    // the stroke protocol below; a tool that paints elsewhere answers false
    // and keeps the pressure and eraser handling of the tablet calls.
    virtual bool paintsTargetMask() const { return true; }
    // Whether a paint stroke goes into the target layer's own mask when no
    // filter that takes a mask is targeted (the masking brush's).
    virtual bool paintsLayerMask() const { return false; }
    // The Alt toggle that comes with a press (Alt went down while the
    // keyboard was elsewhere), ended with the stroke's release.
    void beginAltFromPress(Qt::KeyboardModifiers modifiers);
    void endAltFromPress();

    // The stroke protocol, at view-local points.
    bool beginStrokeAt(const QPointF& local, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void addStrokeTo(const QPointF& local);
    void endStroke();
    // A press that began no stroke because the target takes no mask (or
    // there is none): the view says so in words.
    void tellNothingToPaint();

    QPointF localToImage(const QPointF& local) const;
    // What the stroke beginning now paints with: kind, mode, amount,
    // opacity, flow, feather, the photo's rectangle, Shift held.
    VXCoreFilterBrushMaskParams strokeParams(Qt::KeyboardModifiers modifiers) const;
    // The element at an image point (100 %): the brush's radii and its
    // opacity (pressure applied; the stroke's flow scales it).
    VXCoreFilterStrokeElement strokeElementAt(const QPointF& image) const;
    // The brush radius in image pixels at 100 %.
    double imageRadius() const;

    int32_t mMode = 0;
    int32_t mSavedMode = 0;
    // setChangedCallback's.
    std::function<void()> mChanged;

private:
    void installLayerCallbacks(VXCoreViewLayer* layer);
    void beginToggle(bool eraser);
    void endToggle(bool eraser);
    void placeDab(const QPointF& image);
    void redraw();

    int32_t mSize = 150;
    int32_t mFeather = 0;
    float mOpacity = 100.0f;
    int32_t mFlow = 100;
    bool mSpacingOn = false;
    int32_t mSpacing = 0;
    bool mAltToggle = false;
    bool mEraserToggle = false;
    bool mAltFromPress = false; // the Alt toggle came with the stroke's press
    int32_t mSizeLimit = kMaximumSize;
    float mStrokeBaseOpacity = -1;
    int32_t mStrokeBaseSize = 0;
    float mOpacityAtPenDown = 0;
    bool mPenDown = false;
    QPointF mLastDab;
    Qt::KeyboardModifiers mStrokeModifiers;
    double mCarried = 0;
    VXCoreStackMaskStroke mStroke;
    VXCoreStackLayerMaskStroke mLayerStroke;
    QPointer<KMFUndoStack> mUndoStack;
    bool mCustomUser = false;
    QString mCustomCategory;
    QString mCustomName;
    QImage mBrushImage;
};
