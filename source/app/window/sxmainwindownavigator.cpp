// The main window's navigator controller, made by the window's
// initialisation as its child.
#include "sxmainwindow.h"
#include "sxnavigator.h"

KMFNavigatorCtrlr* SXMainWindow::navigatorCtrlr() {
    return findChild<SXNavigatorCtrlr*>(QStringLiteral("navigatorCtrlr"), Qt::FindDirectChildrenOnly);
}

TessolRatingWidget* SXMainWindow::ratingWidget() {
    KMFNavigatorCtrlr* navigator = navigatorCtrlr();
    return navigator ? navigator->ratingWidget() : nullptr;
}

TessolLikeDislikeWidget* SXMainWindow::likeDislikeWidget() {
    KMFNavigatorCtrlr* navigator = navigatorCtrlr();
    return navigator ? navigator->likeDislikeWidget() : nullptr;
}

TessolColorButton* SXMainWindow::colorLabelButton() {
    KMFNavigatorCtrlr* navigator = navigatorCtrlr();
    return navigator ? navigator->colorButton() : nullptr;
}
