/*
 * Keeps queued sync requests as rows of one SQLite table. open creates the folder and the file and
 * hands out a facade once the database is usable; the queue methods check their arguments, fill in
 * a Job and pass it to insert, and jobs reads the rows back. Writers and readers share one
 * connection and hold its mutex for the whole life of a statement.
 */
#include "vx/framework/VXNimbrelJobFacade.h"

#include <QDir>

#include <mutex>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/framework/VXSQLiteDatabase.h"

namespace {

// Numbered migrations; a released one never changes.
const char* const kV1 = "CREATE TABLE jobs ("
                        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                        " kind TEXT NOT NULL,"
                        " guid TEXT NOT NULL DEFAULT '',"
                        " key TEXT NOT NULL DEFAULT '',"
                        " new_client_guid TEXT NOT NULL DEFAULT '',"
                        " new_client_name TEXT NOT NULL DEFAULT '',"
                        " queued TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')));";

// A change to the table goes in as a further entry with the next number, here 2, and leaves the
// first as it is.
const std::vector<VXSQLiteMigration>& migrations() {
    static const std::vector<VXSQLiteMigration> list = {{1, kV1}};
    return list;
}

// A null QString binds as SQL NULL; the columns hold '' for "none".
QString text(const QString& value) {
    // The columns are NOT NULL, and their default does not help, because it applies to columns
    // left out of an INSERT and not to a bound NULL. Without this, queueStoreObject would fail,
    // since it leaves the key and the new client fields null.
    return value.isNull() ? QString(QLatin1String("")) : value;
}

} // namespace

struct VXNimbrelJobFacade::Impl {
    VXSQLiteDatabase db;
};

VXNimbrelJobFacade::VXNimbrelJobFacade() : d(std::make_unique<Impl>()) {}
VXNimbrelJobFacade::~VXNimbrelJobFacade() = default;

// out is null after every failure, so a caller never sees a facade whose database did not open.
VXResult VXNimbrelJobFacade::open(const QString& folder, VXNimbrelJobFacade** out) {
    if (!out) return VX_LOG_EVENT(kVXErrBadArgument);
    *out = nullptr;
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        VXLogWithParams(kVXLogError, "VXNimbrel", kVXErrUnreadable, "Cannot make the sync job folder %s.",
                        qUtf8Printable(folder));
        return kVXErrUnreadable;
    }
    auto* facade = new VXNimbrelJobFacade;
    const QString path = QDir(folder).filePath(QLatin1String(kFileName));
    int32_t version = 0;
    bool created = false;
    // The database logs its own refusal, naming the file.
    if (facade->d->db.open(path, migrations(), false, "sync job", &version, &created) != kVXNoErr) {
        // Drops the only reference, which destroys the facade and its database object.
        facade->Release();
        return kVXErrUnreadable;
    }
    *out = facade;
    return kVXNoErr;
}

QString VXNimbrelJobFacade::filePath() const {
    return d->db.path();
}

VXResult VXNimbrelJobFacade::insert(const Job& job) {
    // Declared before the statement, so the statement is destroyed first and the lock covers it
    // from prepare to clean-up.
    std::lock_guard<std::recursive_mutex> lock(d->db.mutex());
    VXSQLiteStatement s = d->db.prepare(
        "INSERT INTO jobs (kind, guid, key, new_client_guid, new_client_name) VALUES (?, ?, ?, ?, ?)");
    // The helper has logged a failure to prepare or run the statement.
    if (!s.isValid()) return kVXErrFileWrite;
    // Parameters are numbered from 1, while the columns read in jobs() start at 0. The id and the
    // time of queueing are not bound; the table fills them in.
    s.bind(1, text(job.kind)).bind(2, text(job.guid)).bind(3, text(job.key));
    s.bind(4, text(job.newClientGuid)).bind(5, text(job.newClientName));
    return s.exec() == kVXNoErr ? kVXNoErr : kVXErrFileWrite;
}

// Repeated requests are not merged: queueing the same guid twice gives two jobs.
VXResult VXNimbrelJobFacade::queueStoreObject(const QString& guid) {
    if (guid.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    Job job;
    job.kind = QLatin1String(kJobStoreObject);
    job.guid = guid;
    return insert(job);
}

VXResult VXNimbrelJobFacade::queueDeleteObject(const QString& keyText) {
    if (keyText.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    Job job;
    job.kind = QLatin1String(kJobDeleteObject);
    job.key = keyText;
    return insert(job);
}

VXResult VXNimbrelJobFacade::queueRestoreFromBackup(const QString& oldClientGuid,
                                                    const QString& newClientGuid,
                                                    const QString& newClientName) {
    // Both identities are required, but the new client's name may be empty and is then stored as
    // an empty text.
    if (oldClientGuid.isEmpty() || newClientGuid.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    Job job;
    job.kind = QLatin1String(kJobRestoreFromBackup);
    job.guid = oldClientGuid;
    job.newClientGuid = newClientGuid;
    job.newClientName = newClientName;
    return insert(job);
}

VXResult VXNimbrelJobFacade::jobs(QVector<Job>* out) const {
    if (!out) return VX_LOG_EVENT(kVXErrBadArgument);
    out->clear();
    std::lock_guard<std::recursive_mutex> lock(d->db.mutex());
    // Ordering by id gives the order of queueing, because AUTOINCREMENT hands out growing numbers
    // and never reuses one, even after rows are deleted.
    VXSQLiteStatement s =
        d->db.prepare("SELECT id, kind, guid, key, new_client_guid, new_client_name FROM jobs ORDER BY id");
    if (!s.isValid()) return kVXErrFileOpen; // logged by the helper
    while (s.next()) {
        Job job;
        job.id = s.int64(0);
        job.kind = s.text(1);
        job.guid = s.text(2);
        job.key = s.text(3);
        job.newClientGuid = s.text(4);
        job.newClientName = s.text(5);
        out->push_back(job);
    }
    // next() returns false at the end of the rows and on a failure alike, so this check tells them
    // apart. After a failure, out may already hold the rows read so far.
    if (s.error()) return kVXErrFileOpen; // logged by the helper
    return kVXNoErr;
}
