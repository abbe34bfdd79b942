#pragma once
// The filmstrip widget: one row of photo cells under the views. It owns the
// graphics view the cells are drawn in, the filmstrip model and the
// filmstrip controller; what it shows comes from its leader
// (IFilmstripLeader), which the model and the controller share.
//
// The view exists from construction (so a window can lay it out); the
// controller is made once by initController, through a factory when the
// host needs a controller of its own kind. Until then the strip shows
// nothing and every call that needs the controller does nothing.
//
// GUI thread only.

#include <QObject>
#include <QPointer>

#include <functional>

#include "vx/core/VXResult.h"

class IFilmstripLeader;
class QWidget;
class TessolFilmstripController;
class TessolFilmstripModel;
class TessolGraphicsView;

class TessolFilmstrip : public QObject {
    Q_OBJECT
public:
    // The view is a child of parent (the window lays it out).
    explicit TessolFilmstrip(QWidget* parent = nullptr);
    // Deletes the controller, then the model; the view goes with its
    // parent (or here when it has none).
    ~TessolFilmstrip() override;

    // Makes the controller over the view and the model; the factory (null:
    // the library's own controller) gets the view, the model and the
    // strip as parent. kVXErrBadArgument when the factory makes none, kVXErrInternal
    // when a controller exists already.
    using ControllerFactory =
        std::function<TessolFilmstripController*(TessolGraphicsView*, TessolFilmstripModel*, QObject*)>;
    VXResult initController(const ControllerFactory& factory = ControllerFactory());

    TessolFilmstripController* controller() const { return mController; }
    TessolFilmstripModel* model() const { return mModel; }
    TessolGraphicsView* view() const;
    QWidget* widget() const;

    // The leader the strip follows (retained by the model and the
    // controller; null detaches). Without a controller only the model takes
    // it.
    void setLeader(IFilmstripLeader* leader);
    IFilmstripLeader* leader() const;

    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    bool isVisible() const;
    // Scrolls so that the current cell stands in the middle of the strip.
    void centerSelectionHorizontally();

private:
    QPointer<TessolGraphicsView> mView;
    TessolFilmstripModel* mModel = nullptr;
    TessolFilmstripController* mController = nullptr;
};
