#pragma once
// The framework's names for the catalog's natural order of names
// (VXExploreNaturalCompare: "IMG_2" before "IMG_10"), for code that sorts
// names as the catalog does. With Qt::CaseInsensitive, texts that differ
// only in case compare equal (0) and keep no particular order.

#include <QString>
#include <QStringList>

int NaturalStringCompare(const QString& a, const QString& b, Qt::CaseSensitivity cs = Qt::CaseSensitive);
inline bool NaturalStringCompareLessThan(const QString& a, const QString& b) {
    return NaturalStringCompare(a, b) < 0;
}
// Stable: equal texts keep their order.
void NaturalStringSort(QStringList* list, Qt::CaseSensitivity cs = Qt::CaseSensitive);
