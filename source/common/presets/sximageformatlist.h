#pragma once
// The image formats the document library reads, in the forms open dialogs
// and file filters need: the bare extensions, an open-file dialog's name
// filter ("Images (*.jpg *.png )"), the patterns of the formats that keep
// transparency, and the list of patterns. Built once, on first use, from
// the library's format table, and kept until the process ends: formats
// registered later are not seen.
//
// GUI thread (the first use builds the list).

#include <QString>
#include <QStringList>

#include <vector>

#include "vx/imageformats/VXImageFormat.h"

class SXImageFormatList {
public:
    static SXImageFormatList* instance();

    static QString openFileFilter();
    static QString transparentFileFilter();
    static QStringList filePatterns();
    static QStringList extensions();
    // Without the dot; case does not matter ("JPG" is "jpg").
    static bool isSupportedExtension(const QString& extension);
    // Every extension of every readable format, also those the product
    // leaves out of its open dialogs (the path filters of folder scans).
    static QStringList pathFilterExtensions();

    // A list over a table of its own; effectsProduct leaves out the formats
    // of type 10 (tests, and the shared instance with the library's table).
    SXImageFormatList(const std::vector<VXImageFormatDesc>& descs, bool effectsProduct);

    const QStringList& extensionList() const { return mExtensions; }
    const QString& openFilter() const { return mOpenFilter; }
    const QString& transparencyPatterns() const { return mTransparency; }
    const QStringList& patterns() const { return mPatterns; }
    const QStringList& allExtensions() const { return mAllExtensions; }
    bool supports(const QString& extension) const;

private:
    QStringList mExtensions;
    QString mOpenFilter;
    QString mTransparency;
    QStringList mPatterns;
    QStringList mAllExtensions;
};
