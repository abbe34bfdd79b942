#pragma once
// The widget a browse grid is drawn in: the browser engine's graphics view
// showing the scene of the grid controller attached to it. Size keys ("+",
// "=", "-", "_") and pinch gestures go to the browse controller that owns
// the grid, every other key to the grid controller. The main window and the
// secondary window each build one; their controllers attach and detach it.
//
// GUI thread only.

#include <QMutex>
#include <QPointer>

#include "vx/widgets/browser/TessolGraphicsView.h"

class BRController;
class QLabel;
class TessolBrowserController;

class BRGridView : public TessolGraphicsView {
    Q_OBJECT
public:
    explicit BRGridView(QWidget* parent = nullptr);

    // Binds the view to its owner and grid controller (neither owned) and
    // shows the controller's scene when it has one.
    void attachController(BRController* owner, TessolBrowserController* controller);
    // Removes the scene and forgets owner and controller; keys are then
    // ignored.
    void detachController();
    BRController* owner() const { return mOwner; }
    TessolBrowserController* gridController() const { return mGridController; }

    // Gestures go to the owner (when there is one); a gesture override is
    // always accepted, so that touch gestures reach the view.
    bool event(QEvent* event) override;
    // A sentence shown in the middle of the grid in place of photos (a
    // folder that cannot be read); empty hides it.
    void setMessage(const QString& text);
    QString message() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeMessage();
    QPointer<QLabel> mMessage;
    BRController* mOwner = nullptr;
    TessolBrowserController* mGridController = nullptr;
    // Keeps key handling from being entered again from a nested event loop
    // (a key that arrives meanwhile is dropped).
    QMutex mKeyGuard;
};
