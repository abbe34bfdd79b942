/*
 * Fills a critical message box with one Ok button, adding the code on its own line when it is
 * nonzero; show() blocks until the box closes.
 */
#include "vx/widgets/TessolErrorDialog.h"

TessolErrorDialog::TessolErrorDialog(const QString& message, VXResult code, QWidget* parent)
    : TessolMessageBox(Critical, QString(), QString(), Ok, parent), mMessage(message), mCode(code) {
    setText(code ? tr("%1\n\nError: %2").arg(message).arg(code) : message);
}

int TessolErrorDialog::show() {
    return exec();
}

#include "vx/widgets/moc_TessolErrorDialog.cpp"
