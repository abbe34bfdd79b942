/*
 * Chooses between a real modal run and an answer from the dialog seam.
 */
#include "SXDialogRun.h"

#include "vx/widgets/TessolDialogSeam.h"

int SXDialogRun::exec(QDialog* dialog, const QString& text) {
    // The qualified QDialog::exec() bypasses virtual dispatch, so an exec() override that calls
    // this function does not recurse.
    if (!TessolDialogSeam::hasResponder() && !TessolDialogSeam::answersWithoutShowing())
        return dialog->QDialog::exec();
    TessolDialogRequest request;
    request.kind = QStringLiteral("dialog");
    request.title = dialog->windowTitle();
    request.text = text;
    if (TessolDialogSeam::answer(request) == QDialog::Accepted)
        dialog->accept();
    else
        dialog->reject();
    return dialog->result();
}
