/*
 * Lets the user choose a printer set-up on a scratch QPrinter, so that the controller keeps its
 * settings until the choice is accepted. The scratch printer is filled from the controller, shown
 * in the system's dialog or answered by the dialog seam, and on acceptance handed back through
 * applyChoices().
 */
#include "vxprintersetupdialog.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vxprintcontroller.h"

VXPrinterSetupDialog::VXPrinterSetupDialog(VXPrintController* controller, QWidget* parent)
    : QDialog(parent), mController(controller) {}

int VXPrinterSetupDialog::exec() {
    // Lets pending events such as repaints run before the modal dialog opens; user input is held
    // back, so a waiting click cannot start something else here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    return runPrintSetup();
}

int VXPrinterSetupDialog::runPrintSetup() {
    if (!mController || !mController->printer()) return 0;
    QPrinter scratch(QPrinter::HighResolution);
    scratch.setPrinterName(mController->printerName());
    // Set after the printer name, because a change of printer may alter the layout.
    scratch.setPageLayout(mController->printer()->pageLayout());
    int answer = 0;
    // The seam gives back only a result code, so accepting here applies the controller's own
    // printer and layout again.
    if (TessolDialogSeam::answersWithoutShowing() || TessolDialogSeam::hasResponder()) {
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = QCoreApplication::translate("VXPrinterSetupDialog", "Print Setup");
        answer = TessolDialogSeam::answer(request);
    } else {
        QPrintDialog dialog(&scratch, parentWidget());
        dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
        dialog.setWindowTitle(QCoreApplication::translate("VXPrinterSetupDialog", "Print Setup"));
        answer = dialog.exec();
    }
    if (answer != QDialog::Accepted) return 0;
    applyChoices(scratch);
    return 1;
}

void VXPrinterSetupDialog::applyChoices(const QPrinter& chosen) {
    if (!mController) return;
    // The printer goes first: switching brings that printer's settings, which the chosen
    // orientation and paper must then override.
    if (chosen.printerName() != mController->printerName()) mController->setPrinterName(chosen.printerName());
    const QPageLayout layout = chosen.pageLayout();
    mController->setPortrait(layout.orientation() == QPageLayout::Portrait);
    const QPageSize size = layout.pageSize();
    if (!size.isValid()) {
        VXLogWithParams(kVXLogInitFailure, "Print", 1002, "Page size is not valid");
        VXLogEvent(1002, "source/common/vxprintersetupdialog.qt", __LINE__);
        return;
    }
    mController->setPageSize(size);
    mController->setFullPage(mController->isBorderless(size));
}
