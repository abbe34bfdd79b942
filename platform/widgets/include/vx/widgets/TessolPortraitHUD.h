#pragma once
// The face tool's floating panel over the photo: one line saying what to
// do now (adjust the face box, click the eyes, click the mouth's corners)
// and a Done button; while the mouth is placed, a box in its place says
// whether the teeth show (on at first; off places the mouth closed). It can be dragged by its body; where it
// was left is given back through `moved` (the view's coordinates) so the next session shows it there. GUI
// thread only.

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

class TessolPortraitHUD : public QFrame {
    Q_OBJECT
public:
    enum State { kFace = 0, kEyes = 1, kMouth = 2 };

    explicit TessolPortraitHUD(QWidget* parent = nullptr);
    void setState(State state);
    State state() const { return mState; }
    QString message() const;
    static QString messageFor(State state);
    QPushButton* doneButton() const { return mDone; }
    QCheckBox* enhanceTeethCheckBox() const { return mTeeth; }
    bool enhanceTeeth() const;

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
    void doneClicked();
    void moved(const QPoint& topLeft);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    State mState = kFace;
    QLabel* mMessage = nullptr;
    QPushButton* mDone = nullptr;
    QCheckBox* mTeeth = nullptr;
    QPoint mGrab;
    bool mDragging = false;
};
