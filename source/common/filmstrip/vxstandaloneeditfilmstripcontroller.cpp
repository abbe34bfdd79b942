/*
 * Sets up a filmstrip controller that refuses to let its selection become empty and ignores a
 * Shift right click.
 */
#include "vxstandaloneeditfilmstripcontroller.h"

// With one photo selected, a delta of -1 gives 0 and is refused; with two it gives 1 and passes.
VXStandaloneEditFilmstripController::VXStandaloneEditFilmstripController(TessolGraphicsView* view,
                                                                         TessolFilmstripModel* model,
                                                                         QObject* parent)
    : TessolFilmstripController(view, model, true, parent) {
    // At least one photo stays selected.
    setSelectionChangePolicy([this](int32_t delta) { return delta + browserSelectionCount() > 0; });
}

void VXStandaloneEditFilmstripController::shiftRightClickSlot(const QPoint& globalPos) {
    Q_UNUSED(globalPos);
}

#include "moc_vxstandaloneeditfilmstripcontroller.cpp"
