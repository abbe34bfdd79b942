/*
 * Translates menu texts and appends step names, doubling each "&" in a step so that it shows
 * instead of marking a mnemonic.
 */
#include "vx/framework/VXMenuText.h"

#include <QCoreApplication>

QString VXMenuText::text(const char* source) {
    return QCoreApplication::translate(kContext, source);
}

QString VXMenuText::withStep(const char* verb, const QString& step) {
    const QString v = text(verb);
    if (step.isEmpty()) return v;
    return v + QLatin1Char(' ') + QString(step).replace(QLatin1Char('&'), QLatin1String("&&"));
}
