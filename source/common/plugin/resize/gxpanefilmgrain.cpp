/*
 * Film-grain pane of the resize module; a reset click is forwarded to the shared template, which
 * publishes a message to the controller.
 */
#include "gxpanefilmgrain.h"

#include <QFrame>

#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"

GXPaneFilmGrain::GXPaneFilmGrain(QWidget* parent) : GXPaneResizeEffect(parent) {}

VXResult GXPaneFilmGrain::updateFromBundle() {
    if (VXResult err = VXCoreStackPane::updateFromBundle()) return gxpanes::logged(err, __FILE__, __LINE__);
    return kVXNoErr;
}

void GXPaneFilmGrain::onResetClicked() {
    GXPaneResizeEffect::onResetClicked();
}

VXResult GXPaneFilmGrain::simplifyControls() {
    // hideAll skips null widgets, but reading them needs the form, so this is tested first.
    if (!mForm) return VX_LOG_EVENT(kVXErrNullObject);
    const Form& f = *mForm;
    hideAll(f.styleGroupWidget, f.filmGrainComboBox, f.filmLabel, f.sizeSlider, f.line);
    return kVXNoErr;
}

#include "moc_gxpanefilmgrain.cpp"
