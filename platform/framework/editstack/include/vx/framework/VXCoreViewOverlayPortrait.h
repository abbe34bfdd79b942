#pragma once
// The face tool's layer: a face's box, eye centres and mouth corners over
// the photo, with the handles that adjust them, and the hit test that says
// what a pointer position takes. It holds the placements as the face's
// filters have them (the tool hands them over), draws them, answers which
// part lies under a point, and moves a part by a drag for the drawing
// while the drag goes on; the tool writes the result into the filters.
//
// Part codes (image pixels at 100 %, `reach` the handles' reach in those
// pixels):
//
//   1 top side, 2 bottom side, 3 left side, 4 right side of the face box
//   17 right eye, 18 left eye (the right eye lies right in the picture)
//   19 left mouth corner, 20 right mouth corner
//   21 top-left, 22 top-right, 23 bottom-right, 24 bottom-left corner
//   25 inside the box (moves it), 26 beside it (a new box is drawn)
//   -1 nothing
//
// Codes 0 and 5 ... 16 name the handles of eye and mouth outlines, which
// these filters do not have: the hit test never answers them.
//
// GUI thread only.

#include <QPointF>
#include <QRectF>
#include <QVector>

#include "vx/framework/VXCoreViewLayer.h"

class VXCoreViewOverlayPortrait : public VXCoreViewLayer {
    Q_OBJECT
public:
    enum Part {
        kNone = -1,
        kBoxTop = 1,
        kBoxBottom = 2,
        kBoxLeft = 3,
        kBoxRight = 4,
        kRightEye = 17,
        kLeftEye = 18,
        kLeftMouth = 19,
        kRightMouth = 20,
        kBoxTopLeft = 21,
        kBoxTopRight = 22,
        kBoxBottomRight = 23,
        kBoxBottomLeft = 24,
        kBoxInside = 25,
        kBoxBeside = 26,
    };
    // What is being placed.
    enum Editing { kEditingNothing = -1, kEditingFace = 0, kEditingEyes = 1, kEditingMouth = 2 };

    explicit VXCoreViewOverlayPortrait(QObject* parent = nullptr);

    void setEditing(Editing editing);
    Editing editing() const { return mEditing; }
    // The face's box (an invalid rectangle: none).
    void setFace(const QRectF& box);
    QRectF face() const { return mBox; }
    // The eye centres with their switches (an eye switched off is neither
    // drawn nor taken).
    void setEyes(const QPointF& left, bool leftOn, const QPointF& right, bool rightOn);
    // The mouth corners and whether the mouth is placed.
    void setMouth(const QPointF& left, const QPointF& right, bool on);
    // Clicks that wait for their pair: drawn; while one waits no placed
    // point is taken.
    void setPending(const QVector<QPointF>& points);
    // The placed point of a part code (17 ... 20); false when it is not
    // placed (or switched off).
    bool pointOf(int part, QPointF* out) const;

    // The part under `point` for what is being placed: the box's parts
    // while placing the face (beside the box when there is none), the
    // nearest placed eye or mouth corner within `reach` otherwise.
    int hitTest(const QPointF& point, double reach) const;
    // A drag of `part` from `last` to `point`: what is drawn follows (a
    // side or corner moves those edges, the inside the box, beside draws a
    // new box from where the drag began, 17 ... 20 the point). Returns
    // false for a part that is not there.
    bool drag(const QPointF& point, const QPointF& last, int part);
    // Ends a drag: what is drawn is the placements handed over again.
    void endDrag();
    // The box and points as shown (while a drag goes on, as dragged).
    QRectF shownFace() const;
    bool shownPointOf(int part, QPointF* out) const;
    // The box after `part` was dragged from `from` to `to` (a box dragged
    // inside out turned the right way; beside: the box the drag spans).
    static QRectF movedBox(const QRectF& box, int part, const QPointF& from, const QPointF& to);

    void paintOverlay(QPainter& painter, const VXCoreViewController& controller) override;

private:
    Editing mEditing = kEditingNothing;
    QRectF mBox;
    QPointF mPoints[4]; // by part code - 17
    bool mPlaced[4] = {false, false, false, false};
    QVector<QPointF> mPending;
    // The drag in progress.
    int mDragPart = kNone;
    QPointF mDragFrom, mDragTo;
};
