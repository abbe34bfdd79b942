#pragma once
// The resize module's film-grain pane: the edit framework's film-grain pane
// with the resize module's reset and header (see gxpaneresizeeffect.h). In
// runs for the catalog application the module offers only the grain amount,
// so simplifyControls hides the rest. GUI thread only.

#include "gxpaneresizeeffect.h"
#include "vxcorestackpanefilmgrain.h"

class GXPaneFilmGrain : public GXPaneResizeEffect<VXCoreStackPaneFilmGrain, kGXMessageResetFilmGrain> {
    Q_OBJECT
public:
    explicit GXPaneFilmGrain(QWidget* parent = nullptr);

    VXResult updateFromBundle() override;
    // Leaves the amount slider as the only control; 1026 (logged) without
    // the form, nothing changed.
    Q_INVOKABLE VXResult simplifyControls();

public slots:
    void onResetClicked() override;

protected:
    ~GXPaneFilmGrain() override = default;
};
