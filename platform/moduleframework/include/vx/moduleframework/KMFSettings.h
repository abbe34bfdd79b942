#pragma once
// The module framework's settings store: an INI file read and written
// through QSettings. A product's store lives in the user scope and is named
// after the product's preference folder (organisation) and preference name
// (application), as the product registry gives them.
//
// Writing goes through QSettings' atomic save (a temporary file renamed over
// the old one), so an interrupted save never leaves a truncated file. A file
// that QSettings cannot parse is copied aside before anything can be written
// over it, so an unreadable store is never lost by the next save.

#include <QSettings>
#include <QString>

#include "vx/core/VXProduct.h"
#include "vx/core/VXResult.h"

class KMFSettings : public QSettings {
    Q_OBJECT
public:
    KMFSettings(QSettings::Format format, QSettings::Scope scope, const QString& organization,
                const QString& application = QString(), QObject* parent = nullptr);
    // A store in a given file (tests and tools).
    KMFSettings(const QString& fileName, QSettings::Format format, QObject* parent = nullptr);
    ~KMFSettings() override;

    // The store of a product of the registry: INI format, user scope, the
    // product's preference folder and name. Null when the registry does not
    // know the product. The caller owns the store.
    static KMFSettings* createForProduct(VXProductRef product, QObject* parent = nullptr);

    // Writes pending changes and reads changes made by others. Unlike
    // QSettings::sync it answers: 0, or 1202 (logged) when the file could not
    // be written.
    VXResult syncStore();

    // The copy kept of a file that could not be parsed when the store was
    // opened; empty when there was none.
    QString preservedCopyPath() const { return mPreservedCopy; }

private:
    void preserveUnreadableFile();

    QString mPreservedCopy;
};
