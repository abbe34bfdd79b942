#pragma once
// Remembers the photos imported from cards and devices, by file name and a
// date that does not move while the file stays untouched (the import passes
// a card file's modification time, a device's own date for its files), in
// a small SQLite database of its own, so that a later
// import can mark what was already brought in (across restarts). Safe to
// call from any thread.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class VXImportDuplicateDetector : public CBaseCore {
public:
    // Opens (creating when missing) the database file. The codes of the
    // database open (1070 damaged, 1201 unreadable, 1202 not writable).
    static VXResult create(const QString& databasePath, VXImportDuplicateDetector** out);

    // Whether a photo of that name and date was recorded. The
    // name compares exactly; the date-time to the second, in UTC.
    VXResult alreadyImported(const QString& fileName, const QDateTime& captured, bool* imported);
    // Records a photo (recording it twice keeps one row).
    VXResult setAlreadyImported(const QString& fileName, const QDateTime& captured);
    // Records photos (name, date) in one transaction: all of them or, on a
    // failure, none.
    VXResult setAlreadyImported(const QList<QPair<QString, QDateTime>>& photos);
    QString databasePath() const;

protected:
    ~VXImportDuplicateDetector() override;

private:
    VXImportDuplicateDetector();
    struct Impl;
    std::unique_ptr<Impl> d;
};
