#pragma once
// The resize module's sharpening pane: the edit framework's sharpening pane
// with the resize module's reset and header (see gxpaneresizeeffect.h). In
// runs for the catalog application the module offers the output
// sharpening of a resize only: simplifyControls hides the rest and narrows
// the unsharp-mask sliders to what suits a resized photo. GUI thread only.

#include "gxpaneresizeeffect.h"
#include "vxcorestackpanesharpening.h"

class GXPaneSharpening : public GXPaneResizeEffect<VXCoreStackPaneSharpening, kGXMessageResetSharpening> {
    Q_OBJECT
public:
    explicit GXPaneSharpening(QWidget* parent = nullptr);

    VXResult updateFromBundle() override;
    // 1026 (logged) without the form, nothing changed.
    Q_INVOKABLE VXResult simplifyControls();

public slots:
    void onResetClicked() override;

protected:
    ~GXPaneSharpening() override = default;
};
