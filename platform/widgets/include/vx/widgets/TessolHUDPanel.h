#pragma once
// A tool's floating panel over the photo (the face tool's, the quick mask
// tool's): a dark rounded frame in its view that the user drags by its
// body. Where it was left is given back through `moved` (the view's
// coordinates), so the next session shows it there. GUI thread only.

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QRect>

class TessolHUDPanel : public QFrame {
    Q_OBJECT
public:
    // `name` is the object name the panel's style sheet addresses.
    TessolHUDPanel(const QString& name, QWidget* parent);

    // The panel's top-left corner in a view of `view` (its rectangle in its
    // own coordinates, at `viewOrigin` on the desktop): the stored corner
    // when the whole panel lies inside the view there and on one of the
    // `screens`; a stored corner outside (a screen unplugged, a smaller
    // window, no corner stored) puts it at the view's top-left, inset, and
    // never beyond the view.
    static QPoint placement(const QPoint& stored, const QSize& panel, const QRect& view,
                            const QPoint& viewOrigin, const QList<QRect>& screens);
    // Shows the panel in its parent at the stored corner (placement above,
    // with the desktop's screens).
    void showAt(const QPoint& stored);

signals:
    void moved(const QPoint& topLeft);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint mGrab;
    bool mDragging = false;
};
