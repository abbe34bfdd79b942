#pragma once
// The controller the main window's filmstrip is built with under the
// noise-reduction product: the strip shows the photos opened for editing
// outside the catalog and always keeps one of them selected (a change that
// would leave none is refused). A right click opens the application's
// filmstrip menu; a Shift right click does nothing.
//
// GUI thread only.

#include "vx/widgets/browser/TessolFilmstripController.h"

class VXStandaloneEditFilmstripController : public TessolFilmstripController {
    Q_OBJECT
public:
    VXStandaloneEditFilmstripController(TessolGraphicsView* view, TessolFilmstripModel* model,
                                        QObject* parent = nullptr);

    void shiftRightClickSlot(const QPoint& globalPos) override;
};
