/*
 * Reads a slider edit widget's number text and sets button icons from pictures in the Qt resource.
 * Neither helper needs its caller to check the control or button for null first.
 */
#include "vxcorestackpanewidgets.h"

#include <QAbstractButton>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <mutex>

#include "vx/widgets/TessolSliders.h"
#include "vxcorestackpanestyleform.h"

// Outside any namespace, as the resource's registration must be.
static void registerPaneButtons() {
    Q_INIT_RESOURCE(panebuttons);
}

namespace vxpanewidgets {

QString sliderText(const QObject* control) {
    auto* slider = qobject_cast<const TessolHSliderEditWidgetBase*>(control);
    return slider && slider->lineEdit() ? slider->lineEdit()->text() : QString();
}

} // namespace vxpanewidgets

void vxpaneform::setPanePicture(QAbstractButton* button, const char* name) {
    // Registration has to come before the exists check, which looks the picture up in that
    // resource. An unknown name leaves the button's icon as it was.
    static std::once_flag registered;
    std::call_once(registered, registerPaneButtons);
    const QString path = QStringLiteral(":/VXWidgets/PresetButtons/") + QLatin1String(name);
    if (button && QFile::exists(path)) button->setIcon(QIcon(path));
}
