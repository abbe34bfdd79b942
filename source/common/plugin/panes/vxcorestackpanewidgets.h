#pragma once
// Private: how the pane framework reads and writes the widget library's
// value controls, so the binder, the change flow and the undo texts agree
// on one reading of each control.

#include <QObject>
#include <QString>

namespace vxpanewidgets {

// The number field's text of a slider edit widget (empty for another
// control).
QString sliderText(const QObject* control);

} // namespace vxpanewidgets
