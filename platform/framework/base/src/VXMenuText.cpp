#include "vx/framework/VXMenuText.h"

#include <QCoreApplication>

QString VXMenuText::text(const char* source) {
    return QCoreApplication::translate(kContext, source);
}
