// The main window's navigator controller, made by the window's
// initialisation as its child.
#include "sxmainwindow.h"
#include "sxnavigator.h"

KMFNavigatorCtrlr* SXMainWindow::navigatorCtrlr() {
    return findChild<SXNavigatorCtrlr*>(QStringLiteral("navigatorCtrlr"), Qt::FindDirectChildrenOnly);
}
