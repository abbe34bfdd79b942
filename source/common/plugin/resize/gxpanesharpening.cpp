#include "gxpanesharpening.h"

#include <QFrame>

#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"

GXPaneSharpening::GXPaneSharpening(QWidget* parent) : GXPaneResizeEffect(parent) {}

VXResult GXPaneSharpening::updateFromBundle() {
    if (VXResult err = VXCoreStackPaneSharpening::updateFromBundle())
        return gxpanes::logged(err, __FILE__, __LINE__);
    return kVXNoErr;
}

void GXPaneSharpening::onResetClicked() {
    GXPaneResizeEffect::onResetClicked();
}

VXResult GXPaneSharpening::simplifyControls() {
    if (!mForm) return VX_LOG_EVENT(kVXErrNullObject);
    const Form& f = *mForm;
    hideAll(f.styleGroupWidget, f.pgDetailSlider, f.pgThresholdSlider, f.umThresholdSlider, f.hpHaloSlider,
            f.skinSlider, f.line);
    // A resized photo wants at most twice the usual amount and a halo of a
    // whole pixel count; the halo starts at two pixels.
    if (f.umAmountSlider) f.umAmountSlider->setMaximum(200);
    if (f.umHaloSlider) {
        if (VXResult err = f.umHaloSlider->setSteppedValues({1.0, 2.0, 3.0, 4.0}, 0, 2))
            return gxpanes::logged(err, __FILE__, __LINE__);
        f.umHaloSlider->setValueAndBlockSignals(2.0);
    }
    return kVXNoErr;
}

#include "moc_gxpanesharpening.cpp"
