/*
 * A bare widget that only passes its parent to QWidget.
 */
#include "sxenvview.h"

SXEnvView::SXEnvView(QWidget* parent) : QWidget(parent) {}

#include "moc_sxenvview.cpp"
