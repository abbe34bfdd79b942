#pragma once
// Small pieces the resize panes share: finding the resize controller behind
// a pane's module controller, the look of their number fields, and the
// logging rule for the base pane's results.

#include <QCursor>
#include <QString>

#include "gxpanecontroller.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/VXTheme.h"
#include "vxcorestackpanebindinfo.h"
#include "vxmodulectrlr.h"

namespace gxpanes {

// The resize controller behind the module controller of a bind info; null
// when the module is another one (the pane then sends nothing).
inline GXPaneController* controllerOf(const VXCoreStackPaneBindInfo& info) {
    return dynamic_cast<GXPaneController*>(info.host);
}

// A failing base set-up, rebind or refresh: logged here, where it is seen,
// unless the user cancelled.
inline VXResult logged(VXResult err, const char* file, int line) {
    return err == kVXErrCancelled ? err : VXLogEvent(err, file, line);
}

inline QString lineEditBorderStyleSheet() {
    return VXWidgetsGetStyleSheet(QStringLiteral(":/VXWidgets/StyleSheets/TessolLineEditBorder.stylesheet"));
}

// The number fields the user types into.
inline void setTypingLook(QWidget* edit) {
    edit->setCursor(QCursor(Qt::IBeamCursor));
    edit->setMouseTracking(true);
    edit->setFocusPolicy(Qt::StrongFocus);
}

} // namespace gxpanes

#define GX_PANE_LOGGED(err) gxpanes::logged((err), __FILE__, __LINE__)

#include <QLineEdit>
#include <QLocale>
#include <QObject>
#include <cmath>

// Watches what the user types into a number field. The field clamps a typed
// number to its range before anyone hears of it; a pane must not send a
// number the user never typed, so it asks here whether the text was out of
// range, and which value the field held before the typing began.
class GXTypedRange : public QObject {
public:
    explicit GXTypedRange(TessolDoubleLineEdit* edit) : QObject(edit), mEdit(edit) {
        QObject::connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (!mTyping) mBefore = mEdit->value();
            mTyping = true;
            bool ok = false;
            const double v = QLocale().toDouble(text.trimmed(), &ok);
            mOutOfRange = ok && std::isfinite(v) && (v < mEdit->minimum() || v > mEdit->maximum());
        });
    }
    bool outOfRange() const { return mOutOfRange; }
    // Ends one typing: puts the value from before back when the typed one
    // was out of range. True when it did (the caller then sends nothing).
    bool rejectFinished() {
        const bool reject = mTyping && mOutOfRange;
        if (reject) mEdit->setValueAndBlockSignals(mBefore);
        mTyping = false;
        mOutOfRange = false;
        return reject;
    }
    double valueBefore() const { return mBefore; }

private:
    TessolDoubleLineEdit* mEdit;
    double mBefore = 0;
    bool mTyping = false;
    bool mOutOfRange = false;
};
