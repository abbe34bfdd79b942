#include "vx/framework/VXQtUtils.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <utility>
#include <vector>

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

namespace {

// A collator per thread: QCollator is not safe to share between threads
// and costly to make per comparison.
QCollator& naturalCollator() {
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
    return collator;
}

} // namespace

bool NaturalStringCaseInsensitiveCompareLessThan(const QString& a, const QString& b) {
    const int order = naturalCollator().compare(a, b);
    if (order != 0) return order < 0;
    return a < b;
}

void NaturalStringCaseInsensitiveSort(QStringList* list) {
    if (!list || list->size() < 2) return;
    // Each text's sort key is made once, so a long list costs n keys and
    // n log n cheap key comparisons instead of n log n collations.
    QCollator& collator = naturalCollator();
    std::vector<std::pair<QCollatorSortKey, int>> keyed;
    keyed.reserve(size_t(list->size()));
    for (int i = 0; i < list->size(); ++i)
        keyed.emplace_back(collator.sortKey(list->at(i)), i);
    std::sort(keyed.begin(), keyed.end(), [list](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        if (order != 0) return order < 0;
        return list->at(a.second) < list->at(b.second);
    });
    QStringList sorted;
    sorted.reserve(list->size());
    for (const auto& [key, index] : keyed)
        sorted.append(list->at(index));
    *list = sorted;
}
