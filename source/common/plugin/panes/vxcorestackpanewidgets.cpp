#include "vxcorestackpanewidgets.h"

#include <QLineEdit>

#include "vx/widgets/TessolSliders.h"

namespace vxpanewidgets {

QString sliderText(const QObject* control) {
    auto* slider = qobject_cast<const TessolHSliderEditWidgetBase*>(control);
    return slider && slider->lineEdit() ? slider->lineEdit()->text() : QString();
}

} // namespace vxpanewidgets
