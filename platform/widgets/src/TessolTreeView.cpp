/*
 * Tree view with plain row colours, individually measured row heights and no macOS focus ring.
 */
#include "vx/widgets/TessolTreeView.h"

TessolTreeView::TessolTreeView(QWidget* parent) : QTreeView(parent) {
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAlternatingRowColors(false);
    setUniformRowHeights(false);
}

#include "vx/widgets/moc_TessolTreeView.cpp"
