#include "vx/framework/VXSQLiteDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "vx/core/VXLog.h"

namespace {

VXResult codeOf(int rc) {
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return kVXNoErr;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return kVXErrDatabaseCorrupt;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return kVXErrFileOpen;
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_FULL:
        return kVXErrFileWrite;
    case SQLITE_NOMEM:
        return kVXErrNoMemory;
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        return kVXErrBadArgument;
    default:
        return kVXErrUnknown;
    }
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// The first 16 bytes of every SQLite 3 database.
constexpr char kHeader[] = "SQLite format 3";

enum class FileState { Missing, Unreadable, NotDatabase, Looks };

FileState inspect(const QString& path, QString* why) {
    QFileInfo info(path);
    if (!info.exists()) return FileState::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return FileState::Unreadable;
    }
    const QByteArray head = file.read(16);
    if (head.size() < 16 || std::memcmp(head.constData(), kHeader, 16) != 0) {
        *why = head.isEmpty() ? QStringLiteral("the file is empty")
                              : QStringLiteral("the file is not a database");
        return FileState::NotDatabase;
    }
    return FileState::Looks;
}

// Opens without creating and runs the read-only checks. Nothing is written.
VXResult openChecked(const QString& path, bool readOnly, const char* what, sqlite3** out, int32_t* version,
                     QString* why) {
    *out = nullptr;
    sqlite3* db = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(native(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        *why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
        if (db) sqlite3_close(db);
        return codeOf(rc) == kVXErrDatabaseCorrupt ? kVXErrDatabaseCorrupt : kVXErrFileOpen;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    QString verdict;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    const QString errText = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW || verdict != QLatin1String("ok")) {
        const VXResult code = codeOf(rc);
        *why = verdict.isEmpty() ? errText : verdict;
        sqlite3_close(db);
        return (code == kVXErrFileOpen || code == kVXErrFileWrite) ? kVXErrFileOpen : kVXErrDatabaseCorrupt;
    }
    rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    int32_t v = -1;
    if (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) v = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (v < 0) {
        *why = QStringLiteral("no schema version");
        sqlite3_close(db);
        return kVXErrDatabaseCorrupt;
    }
    if (v == 0) {
        // No version but tables: another program's database under our name.
        // Converting it would write our schema into it; refuse it instead.
        rc = sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_master", -1, &stmt, nullptr);
        int tables = 0;
        if (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) tables = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        if (tables > 0) {
            *why = QStringLiteral("a database of another program");
            sqlite3_close(db);
            return kVXErrDatabaseCorrupt;
        }
    }
    (void)what;
    *version = v;
    *out = db;
    return kVXNoErr;
}

} // namespace

// ---------------------------------------------------------------- statements

// Prepared statements of one connection that are not in use, by SQL text.
struct VXSQLiteStatementCache {
    // Enough for every query a service runs in a loop; beyond it statements
    // are finalized as before.
    static constexpr size_t kLimit = 96;
    std::mutex lock;
    sqlite3* db = nullptr;
    size_t count = 0;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle;

    sqlite3_stmt* take(const char* sql) {
        std::lock_guard<std::mutex> guard(lock);
        auto it = idle.find(sql);
        if (it == idle.end() || it->second.empty()) return nullptr;
        sqlite3_stmt* stmt = it->second.back();
        it->second.pop_back();
        --count;
        return stmt;
    }
    // Takes the statement back, reset; false when it is not kept.
    bool keep(sqlite3* owner, sqlite3_stmt* stmt) {
        std::lock_guard<std::mutex> guard(lock);
        if (owner != db || count >= kLimit) return false;
        const char* sql = sqlite3_sql(stmt);
        if (!sql) return false;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        idle[sql].push_back(stmt);
        ++count;
        return true;
    }
    void finalizeAll() {
        std::lock_guard<std::mutex> guard(lock);
        for (auto& [sql, stmts] : idle)
            for (sqlite3_stmt* stmt : stmts)
                sqlite3_finalize(stmt);
        idle.clear();
        count = 0;
        db = nullptr;
    }
};

VXSQLiteStatement::VXSQLiteStatement(VXSQLiteStatement&& other) noexcept
    : mStmt(other.mStmt), mDb(other.mDb), mCache(std::move(other.mCache)), mError(other.mError) {
    other.mStmt = nullptr;
}

VXSQLiteStatement& VXSQLiteStatement::operator=(VXSQLiteStatement&& other) noexcept {
    if (this != &other) {
        release();
        mStmt = other.mStmt;
        mDb = other.mDb;
        mCache = std::move(other.mCache);
        mError = other.mError;
        other.mStmt = nullptr;
    }
    return *this;
}

VXSQLiteStatement::~VXSQLiteStatement() {
    release();
}

void VXSQLiteStatement::release() {
    if (!mStmt) return;
    const std::shared_ptr<VXSQLiteStatementCache> cache = mCache.lock();
    if (!cache || !cache->keep(mDb, mStmt)) sqlite3_finalize(mStmt);
    mStmt = nullptr;
}

VXSQLiteStatement& VXSQLiteStatement::bind(int index, const QVariant& value) {
    if (!mStmt) return *this;
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(mStmt, index);
    } else {
        switch (static_cast<QMetaType::Type>(value.userType())) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(mStmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(mStmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(mStmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(mStmt, index, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK && mError == kVXNoErr) {
        // Logged here, once: the statement's callers pass its error up as it is.
        mError = codeOf(rc);
        VXLogWithParams(kVXLogError, "SQLite", mError, "SQLite cannot bind parameter %d: %s", index,
                        sqlite3_errstr(rc));
    }
    return *this;
}

bool VXSQLiteStatement::next() {
    if (!mStmt || mError) return false;
    const int rc = sqlite3_step(mStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
        mError = codeOf(rc);
        VXLogWithParams(kVXLogError, "SQLite", mError, "SQLite: %s", sqlite3_errmsg(mDb));
    }
    return false;
}

VXResult VXSQLiteStatement::exec() {
    if (!mStmt) return mError ? mError : VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    while (next()) {
    }
    return mError;
}

qint64 VXSQLiteStatement::int64(int column) const {
    return mStmt ? sqlite3_column_int64(mStmt, column) : 0;
}

QString VXSQLiteStatement::text(int column) const {
    if (!mStmt) return QString();
    const unsigned char* t = sqlite3_column_text(mStmt, column);
    if (!t) return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(t), sqlite3_column_bytes(mStmt, column));
}

VXResult VXSQLiteDatabase::createCollation(const char* name,
                                           int (*compare)(void*, int, const void*, int, const void*)) {
    if (!mDb || !name || !compare) return VX_LOG_EVENT(kVXErrBadArgument);
    const int rc = sqlite3_create_collation_v2(mDb, name, SQLITE_UTF8, nullptr, compare, nullptr);
    if (rc != SQLITE_OK) {
        VXLogWithParams(kVXLogError, "SQLite", kVXErrBadArgument,
                        "The collation %s cannot be registered (%s).", name, sqlite3_errstr(rc));
        return kVXErrBadArgument;
    }
    return kVXNoErr;
}

std::string_view VXSQLiteStatement::textView(int column) const {
    if (!mStmt) return {};
    const unsigned char* t = sqlite3_column_text(mStmt, column);
    if (!t) return {};
    return std::string_view(reinterpret_cast<const char*>(t),
                            static_cast<size_t>(sqlite3_column_bytes(mStmt, column)));
}

QByteArray VXSQLiteStatement::blob(int column) const {
    if (!mStmt) return QByteArray();
    const void* b = sqlite3_column_blob(mStmt, column);
    return b ? QByteArray(static_cast<const char*>(b), sqlite3_column_bytes(mStmt, column)) : QByteArray();
}

bool VXSQLiteStatement::isNull(int column) const {
    return !mStmt || sqlite3_column_type(mStmt, column) == SQLITE_NULL;
}

void VXSQLiteStatement::reset() {
    if (!mStmt) return;
    sqlite3_reset(mStmt);
    sqlite3_clear_bindings(mStmt);
    mError = kVXNoErr;
}

// ---------------------------------------------------------------- database

VXSQLiteDatabase::~VXSQLiteDatabase() {
    close();
}

VXResult VXSQLiteDatabase::openReader(const QString& path) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    close();
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(native(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        VXLogWithParams(kVXLogError, "SQLite", kVXErrFileOpen,
                        "The database %s cannot be opened for reading: %s", qPrintable(path),
                        db ? sqlite3_errmsg(db) : "no memory");
        if (db) sqlite3_close(db);
        return kVXErrFileOpen;
    }
    sqlite3_busy_timeout(db, 5000);
    mDb = db;
    mStatements = std::make_shared<VXSQLiteStatementCache>();
    mStatements->db = db;
    mPath = path;
    return kVXNoErr;
}

void VXSQLiteDatabase::close() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mStatements) mStatements->finalizeAll();
    mStatements.reset();
    if (mDb) sqlite3_close_v2(mDb);
    mDb = nullptr;
}

int32_t VXSQLiteDatabase::latestOf(const std::vector<VXSQLiteMigration>& migrations) {
    int32_t latest = 0;
    for (const VXSQLiteMigration& m : migrations)
        latest = std::max(latest, m.version);
    return latest;
}

VXResult VXSQLiteDatabase::applyMigrations(const std::vector<VXSQLiteMigration>& migrations, int32_t from,
                                           int32_t upTo) {
    for (const VXSQLiteMigration& m : migrations) {
        if (m.version <= from || m.version > upTo) continue;
        if (VXResult err = execScript(m.sql)) return err;
        // A version number is ours, never outside input; PRAGMA takes no
        // bound values.
        const QByteArray pragma = "PRAGMA user_version = " + QByteArray::number(m.version);
        if (VXResult err = execScript(pragma.constData())) return err;
    }
    return kVXNoErr;
}

VXResult VXSQLiteDatabase::buildAtVersion(const QString& path,
                                          const std::vector<VXSQLiteMigration>& migrations, int32_t version) {
    if (QFileInfo::exists(path)) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    VXSQLiteDatabase db;
    int rc = sqlite3_open_v2(native(temp).constData(), &db.mDb,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        VXLogWithParams(kVXLogError, "SQLite", kVXErrFileWrite, "Cannot create the database %s: %s",
                        qPrintable(temp), db.mDb ? sqlite3_errmsg(db.mDb) : "no memory");
        db.close();
        QFile::remove(temp);
        return kVXErrFileWrite;
    }
    db.mPath = temp;
    VXResult err = db.begin();
    if (!err) err = db.applyMigrations(migrations, 0, version);
    if (!err) err = db.commit();
    db.close();
    if (!err && !QFile::rename(temp, path)) err = kVXErrFileWrite;
    if (err) {
        QFile::remove(temp);
        return VXLogEvent(err == kVXErrFileWrite ? kVXErrFileWrite : err, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

VXResult VXSQLiteDatabase::open(const QString& path, const std::vector<VXSQLiteMigration>& migrations,
                                bool readOnly, const char* what, int32_t* versionOnDisk, bool* created) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    close();
    if (created) *created = false;
    if (versionOnDisk) *versionOnDisk = 0;
    const int32_t latest = latestOf(migrations);
    QString why;
    FileState state = inspect(path, &why);
    if (state == FileState::Missing) {
        if (readOnly) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
        if (VXResult err = buildAtVersion(path, migrations, latest)) return err;
        if (created) *created = true;
        VXLogWithParams(kVXLogInfo, "SQLite", kVXNoErr, "Created the %s database %s (version %d).", what,
                        qPrintable(path), latest);
        state = inspect(path, &why);
    }
    if (state == FileState::Unreadable) {
        VXLogWithParams(kVXLogError, "SQLite", kVXErrFileOpen,
                        "The %s database %s cannot be read (%s); it is left as it is.", what,
                        qPrintable(path), qPrintable(why));
        return kVXErrFileOpen;
    }
    if (state == FileState::NotDatabase) {
        VXLogWithParams(kVXLogError, "SQLite", kVXErrDatabaseCorrupt,
                        "The %s database %s is damaged (%s); it is left as it is.", what, qPrintable(path),
                        qPrintable(why));
        return kVXErrDatabaseCorrupt;
    }
    int32_t version = 0;
    sqlite3* db = nullptr;
    VXResult err = openChecked(path, readOnly, what, &db, &version, &why);
    if (err) {
        VXLogWithParams(kVXLogError, "SQLite", err, "The %s database %s %s (%s); it is left as it is.", what,
                        qPrintable(path), err == kVXErrDatabaseCorrupt ? "is damaged" : "cannot be read",
                        qPrintable(why));
        return err;
    }
    if (version > latest) {
        sqlite3_close(db);
        VXLogWithParams(
            kVXLogError, "SQLite", kVXErrDatabaseTooNew,
            "The %s database %s was written by a newer version (schema %d, this version reads up to "
            "%d); it is left as it is.",
            what, qPrintable(path), version, latest);
        return kVXErrDatabaseTooNew;
    }
    mDb = db;
    mStatements = std::make_shared<VXSQLiteStatementCache>();
    mStatements->db = db;
    mPath = path;
    execScript("PRAGMA foreign_keys = ON");
    if (!readOnly) {
        execScript("PRAGMA journal_mode = WAL");
        execScript("PRAGMA synchronous = NORMAL");
    }
    if (versionOnDisk) *versionOnDisk = version;
    return kVXNoErr;
}

VXResult VXSQLiteDatabase::migrate(const std::vector<VXSQLiteMigration>& migrations, int32_t upTo) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mDb) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    const int32_t from = userVersion();
    if (from >= upTo) return kVXNoErr;
    VXResult err = begin();
    if (!err) err = applyMigrations(migrations, from, upTo);
    if (!err) err = commit();
    if (err) {
        rollback();
        VXLogWithParams(
            kVXLogError, "SQLite", kVXErrCatalogConversion,
            "The database %s could not be converted from version %d to %d; it is left at version %d.",
            qPrintable(mPath), from, upTo, from);
        return kVXErrCatalogConversion;
    }
    return kVXNoErr;
}

int32_t VXSQLiteDatabase::userVersion() {
    VXSQLiteStatement s = prepare("PRAGMA user_version");
    return s.next() ? s.int32(0) : -1;
}

VXSQLiteStatement VXSQLiteDatabase::prepare(const char* sql) {
    VXSQLiteStatement s;
    std::shared_ptr<VXSQLiteStatementCache> cache;
    {
        // Worker threads prepare while another thread may close the
        // connection: the handle and the cache are read under the lock.
        std::lock_guard<std::recursive_mutex> lock(mLock);
        s.mDb = mDb;
        cache = mStatements;
    }
    if (!s.mDb) {
        s.mError = VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
        return s;
    }
    s.mCache = cache;
    if (cache && (s.mStmt = cache->take(sql))) return s;
    const int rc = sqlite3_prepare_v3(s.mDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &s.mStmt, nullptr);
    if (rc != SQLITE_OK) {
        s.mError = codeOf(rc);
        VXLogWithParams(kVXLogError, "SQLite", s.mError, "SQLite cannot prepare \"%s\": %s", sql,
                        sqlite3_errmsg(s.mDb));
    }
    return s;
}

VXResult VXSQLiteDatabase::execScript(const char* sql) {
    if (!mDb) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    char* message = nullptr;
    const int rc = sqlite3_exec(mDb, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const VXResult code = codeOf(rc);
        VXLogWithParams(kVXLogError, "SQLite", code, "SQLite: %s", message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        return code;
    }
    return kVXNoErr;
}

qint64 VXSQLiteDatabase::lastInsertRowId() const {
    return mDb ? sqlite3_last_insert_rowid(mDb) : 0;
}

int VXSQLiteDatabase::changes() const {
    return mDb ? sqlite3_changes(mDb) : 0;
}

VXResult VXSQLiteDatabase::verify(const QString& path, int32_t latest, bool* passed, int32_t* version) {
    if (passed) *passed = false;
    if (version) *version = 0;
    QString why;
    const FileState state = inspect(path, &why);
    if (state == FileState::Missing) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    if (state != FileState::Looks) return kVXNoErr;
    sqlite3* db = nullptr;
    int32_t v = 0;
    if (openChecked(path, true, "checked", &db, &v, &why) != kVXNoErr) return kVXNoErr;
    sqlite3_close(db);
    if (version) *version = v;
    if (passed) *passed = v >= 1 && v <= latest;
    return kVXNoErr;
}

QString VXSQLiteLikeEscaped(const QString& text) {
    QString out = text;
    out.replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_");
    return out;
}
