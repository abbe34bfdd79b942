#pragma once
// Small framework utilities the rename and export code ask for: the user's
// decimal character in numbers the metadata gives with ".", the platform
// question some rules depend on, and the natural order of names.

#include <QString>
#include <QStringList>

class VXQtLocale {
public:
    // `text` with every "." that stands between two digits written as the
    // decimal character of the default locale ("1.50 m" is "1,50 m" under a
    // German locale). Other dots ("IMG.", "f/.") stay.
    static QString convertDecimalChar(const QString& text);
};

class VXQtSysInfo {
public:
    // True on macOS, where file dates follow the creation date; false here.
    static bool isMacPlatform();
};

// Natural, case-insensitive order: "img2" before "IMG10"; ties broken by the
// plain text so the order is total.
bool NaturalStringCaseInsensitiveCompareLessThan(const QString& a, const QString& b);
// Sorts the texts in the order NaturalStringCaseInsensitiveCompareLessThan
// gives, with one collation key per text (for long lists).
void NaturalStringCaseInsensitiveSort(QStringList* list);
