#pragma once
// The error box: a message and the result code it stands for. Runs through
// the dialog seam like every message box.

#include "vx/core/VXResult.h"
#include "vx/widgets/TessolMessageBox.h"

class TessolErrorDialog : public TessolMessageBox {
    Q_OBJECT
public:
    TessolErrorDialog(const QString& message, VXResult code, QWidget* parent = nullptr);
    VXResult code() const { return mCode; }
    QString message() const { return mMessage; }
    // Runs the box modally; answers the button.
    int show();

private:
    QString mMessage;
    VXResult mCode;
};
