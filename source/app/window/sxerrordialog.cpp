/*
 * Prepares an error box over the active main window, picking the name for its title and adding a
 * longer explanation with a link for one particular result code.
 */
#include "sxerrordialog.h"

#include "sxhostconfig.h"
#include "vx/widgets/TessolApplication.h"

QString SXErrorDialog::videoCardRequirementsUrl() {
    return QStringLiteral("https://www.tessolsoftware.com/support/video-card-requirements");
}

SXErrorDialog::SXErrorDialog(const QString& message, VXResult code, const QString& moduleName)
    : TessolErrorDialog(message, code, TessolMainWindow::activeWindow()) {
    const QString name = moduleName.isEmpty() ? SXHostConfig::sharedInstance()->displayName() : moduleName;
    setWindowTitle(tr("%1 Error").arg(name));
    if (code == kVideoCardError) {
        // arg() fills the lowest-numbered marker first: the code replaces %1 at the end of the
        // text, then the address replaces both %2 markers, the link target and its visible text.
        setInformativeText(
            tr("Your video card configuration is not supported. Generally updating your video card driver "
               "will fix "
               "this. Please contact your computer manufacture for the latest driver.<br><br>For more "
               "information "
               "regarding video card requirements please visit <a href=\"%2\">%2</a><br><br>Error Number: %1")
                .arg(code)
                .arg(videoCardRequirementsUrl()));
    }
}

#include "moc_sxerrordialog.cpp"
