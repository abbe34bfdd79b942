#pragma once
// The face tool: places a face's eyes and mouth corners on the photo for
// the portrait pane. The pane hands it the face's bundle and what to place
// (setOverlayBundle, then setOverlayEyes or setOverlayMouth); clicks on the
// photo are collected two at a time (the two eye centres, the two mouth
// corners, ordered from left to right in the picture) and written into the
// face's filter as one undo step ("Add Eyes", "Add Mouth"), after which
// faceFeaturesAdded is emitted. setOverlayFace lets the face's box be
// adjusted by its corners, sides and inside, or drawn anew by a drag
// outside it ("Face Box"); a placed eye or mouth corner is dragged to
// correct it. Its layer "Portrait Eye Tool"
// draws the box, the placed points and the ones waiting for their pair;
// the floating panel (TessolPortraitHUD) says what to do and stays where
// the user drags it (the "PortraitHUDPosition" setting). endFaceEdit drops
// an unfinished placement, hides the panel and forgets the face.
// GUI thread only.

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVector>

#include <memory>

#include "SXToolCtrlr2.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/framework/VXCoreViewOverlayPortrait.h"

class KMFUndoStack;
class QMouseEvent;
#include "vx/widgets/TessolPortraitHUD.h"
class VXCoreStackBundle;
class VXCoreStackItem;

class SXFaceToolCtrlr2 : public SXToolCtrlr2 {
    Q_OBJECT
public:
    enum Part { kNone = -1, kFace = 0, kEyes = 1, kMouth = 2 };

    SXFaceToolCtrlr2();

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void OrderIn() override;
    void OrderOut() override;
    void SetVisible(bool on) override;
    bool ShouldShowOnEnter() const override { return false; }
    bool ShouldHideOnLeave() const override { return false; }
    void UpdateCursor() override;

    void setUndoStack(KMFUndoStack* stack) { mUndoStack = stack; }
    Part part() const { return mPart; }
    VXCoreStackBundle* overlayBundle() const { return mBundle; }
    // The points clicked that wait for their pair (photo pixels).
    const QVector<QPointF>& pendingPoints() const { return mPending; }
    // The panel (null before Init with a view) and what it says.
    TessolPortraitHUD* hud() const { return mHud; }
    QString hudMessage() const;

    // A click at a photo point (pixels of the photo at 100 %): what a press
    // on the photo does in the eye and mouth parts.
    void placePoint(const QPointF& point);
    // A face box dragged from one corner to the other (photo pixels).
    void placeFaceBox(const QPointF& from, const QPointF& to);

    // A drag in the face part from a press to a release (photo pixels):
    // the box adjusted by the part under the press, one "Face Box" step;
    // nothing for a drag that changes nothing or leaves a box under 4
    // pixels. `reach` < 0 takes the handles' reach on the view.
    void dragFaceBox(const QPointF& from, const QPointF& to, double reach = -1);
    // The box as shown: while a drag goes on, as dragged so far.
    QRectF shownFaceBox() const;

    // The placed eye or mouth corner of the current part within `reach` of
    // a point: 0 the left one, 1 the right one, -1 none (or a click of a
    // pair waits).
    int placedPointAt(const QPointF& point, double reach) const;
    // A press on a placed point of the current part dragged to `to` (photo
    // pixels): the point moved, the pair kept left to right, one step
    // ("Add Eye" for an eye, "Add Mouth" for a corner); a press beside
    // every placed point places one as a click does. `reach` < 0 takes the
    // handles' reach on the view.
    void dragPlacedPoint(const QPointF& from, const QPointF& to, double reach = -1);
    // The placed points as shown: while one is dragged, where it is.
    QVector<QPointF> shownPoints() const;
    // How far (photo pixels) a press may lie from a corner or side to take
    // it: 8 view points.
    double handleReach() const;
    // The face's box, eyes and mouth corners as the filter holds them.
    QRectF faceBox() const;
    QVector<QPointF> placedPoints() const;

    // What the layer's mouse callback runs (tests call it directly).
    void onMouse(QMouseEvent* event);
    // The layer: what it draws and what lies under the pointer (null
    // before Init with a view).
    VXCoreViewOverlayPortrait* overlay() const { return mOverlay; }
    // What a press at a photo point takes (the layer's part code).
    int partAt(const QPointF& point, double reach) const;
    // The cursor over a part of the layer's hit test.
    static void setCursorForPart(KMFCursorChanger* changer, int part);

public slots:
    void setOverlayBundle(VXCoreStackBundle* bundle);
    void setOverlayFace();
    void setOverlayEyes();
    void setOverlayMouth();
    void endFaceEdit();

signals:
    void faceFeaturesAdded();
    // A box drawn for a face that is not in the stack yet (a face being
    // added): the box, at 100 %, instead of a change of the face.
    void faceAdded(VXRectF face);

protected:
    ~SXFaceToolCtrlr2() override;

private:
    // The bundle's item that keeps `key` (null without a bundle).
    VXCoreStackItem* filter(const char* key) const;
    void setPart(Part part);
    void showHud();
    // The layer gets the face's placements as the filters hold them.
    class FaceOverlay;
    void syncOverlay() const;
    void repaint();
    bool photoPoint(const QPointF& local, QPointF* out) const;
    // One undo step for the change `write` makes to the face's filter.
    void change(const QString& text, const std::function<void()>& write);

    VXCoreStackBundle* mBundle = nullptr; // retained
    Part mPart = kNone;
    QVector<QPointF> mPending;
    KMFUndoStack* mUndoStack = nullptr;
    QPointer<TessolPortraitHUD> mHud;
    bool mActive = false; // the current tool
    bool mDragging = false;
    QPointF mDragFrom, mDragTo;
    int mDragPart = -1;                           // the layer's part being dragged
    int mPointDrag = -1;                          // the placed point being dragged (0 left, 1 right)
    int mHoverPart = -1;                          // the layer's part under the pointer
    QPointer<VXCoreViewOverlayPortrait> mOverlay; // the tool's layer
    std::unique_ptr<VXCoreViewOverlayPortrait> mUnplacedOverlay; // until Init hands it to the view
};
