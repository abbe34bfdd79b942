#pragma once
// The error box of the main window when a document or photo cannot be
// opened: titled "<module> Error" (or the product's name when no module is
// current), with the message and the result code; code 1018 also explains an
// unsupported video-card configuration.

#include "vx/widgets/TessolErrorDialog.h"

class SXErrorDialog : public TessolErrorDialog {
    Q_OBJECT
public:
    static constexpr VXResult kVideoCardError = 1018;
    // moduleName: the current module's display name, empty when none (the
    // product's display name is used then).
    SXErrorDialog(const QString& message, VXResult code, const QString& moduleName = QString());
    // The address of the video-card requirements page.
    static QString videoCardRequirementsUrl();
};
