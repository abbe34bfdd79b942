#include "sxenvview.h"

SXEnvView::SXEnvView(QWidget* parent) : QWidget(parent) {}
