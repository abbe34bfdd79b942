/*
 * Hides a widget now and deletes it later; null does nothing.
 */
#include "vx/widgets/TessolRetire.h"

#include <QWidget>

void TessolRetireWidget(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->deleteLater();
}
