#pragma once
// Runs a form dialog modally, or, when the dialog seam answers for the user
// (tests, headless runs), asks the seam instead of showing it. The form's
// fields keep what the caller set before, and an accepted answer goes
// through accept() so the dialog's own accept steps run as on screen.

#include <QDialog>
#include <QString>

namespace SXDialogRun {
int exec(QDialog* dialog, const QString& text);
} // namespace SXDialogRun
