#include "vx/framework/VXQtUtils.h"

#include <QCollator>
#include <QLocale>

QString VXQtLocale::convertDecimalChar(const QString& text) {
    const QString point = QLocale().decimalPoint();
    if (point == QLatin1String(".")) return text;
    QString out = text;
    for (int i = 1; i + 1 < out.size(); ++i)
        if (out[i] == QLatin1Char('.') && out[i - 1].isDigit() && out[i + 1].isDigit()) {
            out.replace(i, 1, point);
            i += point.size() - 1;
        }
    return out;
}

bool VXQtSysInfo::isMacPlatform() {
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

bool NaturalStringCaseInsensitiveCompareLessThan(const QString& a, const QString& b) {
    // A collator per thread: QCollator is not safe to share between threads
    // and costly to make per comparison.
    thread_local QCollator collator = [] {
        // The "C" locale's collator has no numeric mode; its order is
        // English's.
        QLocale locale;
        if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator c(locale);
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int order = collator.compare(a, b);
    if (order != 0) return order < 0;
    return a < b;
}
