/*
 * Keeps a persistent record of imported photos, as pairs of file name and capture second in an
 * SQLite table, and answers whether a pair is in it. create() opens or builds the database and
 * hands out a detector only if that worked. Lookups and inserts then share its one connection,
 * each holding the connection's mutex from before the statement is prepared until after it is
 * released.
 */
#include "vx/framework/VXImportDuplicateDetector.h"

#include <vector>

#include "vx/core/VXLog.h"
#include "vx/framework/VXSQLiteDatabase.h"

namespace {
// Released migrations never change; a new one is appended.
const std::vector<VXSQLiteMigration> kMigrations = {
    {1,
     "CREATE TABLE imported (name TEXT NOT NULL, captured INTEGER NOT NULL, PRIMARY KEY (name, captured));"},
};

// Drops the zone and the fraction of a second, so 12:00:00.250 at UTC+2 and 10:00:00.900 UTC give
// the same value. Lookup and insert must both use it, or stored pairs would no longer match.
qint64 secondsOf(const QDateTime& when) {
    return when.toUTC().toSecsSinceEpoch();
}
} // namespace

struct VXImportDuplicateDetector::Impl {
    VXSQLiteDatabase db;
};

VXImportDuplicateDetector::VXImportDuplicateDetector() : d(std::make_unique<Impl>()) {}

VXImportDuplicateDetector::~VXImportDuplicateDetector() = default;

VXResult VXImportDuplicateDetector::create(const QString& databasePath, VXImportDuplicateDetector** out) {
    if (!out || databasePath.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    *out = nullptr;
    auto* detector = new VXImportDuplicateDetector();
    int32_t version = 0;
    bool created = false;
    // Not read-only, so a missing file is built from the migrations, while a damaged or newer one
    // is refused and left as it is.
    const VXResult err =
        detector->d->db.open(databasePath, kMigrations, false, "imported photos", &version, &created);
    if (err != kVXNoErr) {
        detector->Release();
        return err;
    }
    *out = detector;
    return kVXNoErr;
}

QString VXImportDuplicateDetector::databasePath() const {
    return d->db.path();
}

VXResult VXImportDuplicateDetector::alreadyImported(const QString& fileName, const QDateTime& captured,
                                                    bool* imported) {
    if (!imported) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    *imported = false;
    std::lock_guard<std::recursive_mutex> lock(d->db.mutex());
    VXSQLiteStatement s = d->db.prepare("SELECT 1 FROM imported WHERE name = ?1 AND captured = ?2");
    if (!s.isValid()) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    s.bind(1, fileName).bind(2, secondsOf(captured));
    *imported = s.next();
    // next() returns false for a missing row and for a failure alike; only this result tells them
    // apart.
    return s.error();
}

VXResult VXImportDuplicateDetector::setAlreadyImported(const QList<QPair<QString, QDateTime>>& photos) {
    if (photos.isEmpty()) return kVXNoErr;
    // Keeps other users of this mutex out of the transaction; it is recursive because prepare()
    // locks it again.
    std::lock_guard<std::recursive_mutex> lock(d->db.mutex());
    if (VXResult err = d->db.begin()) return VXLogEvent(err, __FILE__, __LINE__);
    VXSQLiteStatement s = d->db.prepare("INSERT OR IGNORE INTO imported (name, captured) VALUES (?1, ?2)");
    VXResult err = s.isValid() ? kVXNoErr : kVXErrInternal;
    for (qsizetype i = 0; !err && i < photos.size(); ++i) {
        s.bind(1, photos[i].first).bind(2, secondsOf(photos[i].second));
        err = s.exec();
        // SQLite refuses new bindings on a stepped statement until it is reset. reset() also
        // clears the statement's error, so err is taken first.
        s.reset();
    }
    if (!err) err = d->db.commit();
    // One failed insert undoes the whole list, so no part of it stays recorded.
    if (err) {
        d->db.rollback();
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

VXResult VXImportDuplicateDetector::setAlreadyImported(const QString& fileName, const QDateTime& captured) {
    std::lock_guard<std::recursive_mutex> lock(d->db.mutex());
    VXSQLiteStatement s = d->db.prepare("INSERT OR IGNORE INTO imported (name, captured) VALUES (?1, ?2)");
    if (!s.isValid()) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    s.bind(1, fileName).bind(2, secondsOf(captured));
    return s.exec();
}
