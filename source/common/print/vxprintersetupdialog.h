#pragma once
// The printer set-up: the system's print dialog (printer, orientation and
// paper) preset with the print controller's printer; what the user takes
// is handed back to the controller. The dialog itself is never shown: it
// only runs the system's one, through the dialog seam when no screen can
// show it.

#include <QDialog>

class QPrinter;
class VXPrintController;

class VXPrinterSetupDialog : public QDialog {
public:
    VXPrinterSetupDialog(VXPrintController* controller, QWidget* parent);
    // 1 when the set-up was taken, 0 when it was cancelled or failed.
    int exec() override;
    void setVisible(bool) override {}
    int runPrintSetup();
    // Hands a set-up the user took to the controller: another printer (and
    // its settings), the orientation, the paper and whether it is
    // borderless.
    void applyChoices(const QPrinter& chosen);

private:
    VXPrintController* mController;
};
