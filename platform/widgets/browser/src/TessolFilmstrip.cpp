/*
 * Ties a view, a model and a controller together into one filmstrip. The view and the model exist
 * from construction, while the controller comes with initController(), which has to be called
 * once. Leader calls go to the controller when there is one and to the model before that.
 */
#include "vx/widgets/browser/TessolFilmstrip.h"

#include "vx/core/VXLog.h"
#include "vx/widgets/browser/TessolFilmstripController.h"
#include "vx/widgets/browser/TessolFilmstripModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

TessolFilmstrip::TessolFilmstrip(QWidget* parent)
    : QObject(parent), mView(new TessolGraphicsView(parent)), mModel(new TessolFilmstripModel()) {
    mView->setObjectName(QStringLiteral("TessolFilmstripView"));
    mView->setGridMode(1);
    mView->setMinimumHeight(0);
}

TessolFilmstrip::~TessolFilmstrip() {
    // The controller goes first because it holds pointers to the model and the view.
    delete mController;
    mController = nullptr;
    delete mModel;
    mModel = nullptr;
    // A view without a parent is ours; one in a window goes with it.
    if (mView && !mView->parent()) delete mView.data();
}

// A factory that returns null leaves the strip without a controller, so the call can be repeated;
// a second call after a success fails.
VXResult TessolFilmstrip::initController(const ControllerFactory& factory) {
    if (mController) return VX_LOG_EVENT(kVXErrInternal);
    if (!mView) return VX_LOG_EVENT(kVXErrNullObject);
    TessolFilmstripController* controller =
        factory ? factory(mView, mModel, this) : new TessolFilmstripController(mView, mModel, false, this);
    if (!controller) return VX_LOG_EVENT(kVXErrBadArgument);
    mController = controller;
    // A leader given before the controller existed is the controller's too.
    if (IFilmstripLeader* leader = mModel->leader()) mController->setLeader(leader);
    return kVXNoErr;
}

TessolGraphicsView* TessolFilmstrip::view() const {
    return mView.data();
}

QWidget* TessolFilmstrip::widget() const {
    return mView.data();
}

void TessolFilmstrip::setLeader(IFilmstripLeader* leader) {
    if (mController)
        mController->setLeader(leader); // gives the model the leader too
    else
        mModel->setLeader(leader);
}

IFilmstripLeader* TessolFilmstrip::leader() const {
    return mController ? mController->leader() : mModel->leader();
}

void TessolFilmstrip::setVisible(bool visible) {
    if (mView) mView->setVisible(visible);
}

bool TessolFilmstrip::isVisible() const {
    // Tests the view's own hidden flag, so a strip in a window not yet shown counts as visible.
    return mView && !mView->isHidden();
}

void TessolFilmstrip::centerSelectionHorizontally() {
    if (mController) mController->horizontallyCenterSelection();
}

#include "vx/widgets/browser/moc_TessolFilmstrip.cpp"
