#pragma once
// Every message box and modal dialog asks here before it shows. A test (or
// the headless platform) installs a responder that answers at once, so a
// run without a screen never waits for a click.
//
// Without a responder: on a real display the dialog runs as usual; on the
// "offscreen" and "minimal" platforms it is answered with its default
// button (or its escape/cancel button, or Ok) and the answer is logged.

#include <QMessageBox>
#include <QString>

#include <functional>

struct TessolDialogRequest {
    QString kind;  // "message", "dialog"
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
};

class TessolDialogSeam {
public:
    // Returns a QMessageBox::StandardButton (or a QDialog::DialogCode for
    // dialogs).
    using Responder = std::function<int(const TessolDialogRequest&)>;
    static void setResponder(Responder responder);  // an empty responder removes it
    static bool hasResponder();
    // Whether dialogs must be answered without showing them.
    static bool answersWithoutShowing();
    // Answers a request: the responder's answer, or the headless default.
    static int answer(const TessolDialogRequest& request);
};
