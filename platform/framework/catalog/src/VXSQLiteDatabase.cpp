#include "vx/framework/VXSQLiteDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"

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
    case SQLITE_FULL:
        return kVXErrDiskFull;
    case SQLITE_IOERR:
    case SQLITE_READONLY:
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

// A time limit for each statement of the checks: SQLite asks the handler
// every thousand steps and stops the statement once it answers non-zero.
struct CheckDeadline {
    std::chrono::steady_clock::time_point at;
    bool hit = false;
    void start(int ms) {
        at = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        hit = false;
    }
};

int onCheckProgress(void* data) {
    auto* deadline = static_cast<CheckDeadline*>(data);
    if (std::chrono::steady_clock::now() < deadline->at) return 0;
    deadline->hit = true;
    return 1;
}

std::atomic<int> gCheckLimitMs{0}; // 0: the limits below

// The schema statements read only the catalog's own tables of the schema:
// they are quick on any file, and the limit only guards against a file made
// to make them slow.
int schemaStatementLimitMs() {
    const int forced = gCheckLimitMs.load();
    return forced > 0 ? forced : 10000;
}

// The quick check reads every page: a minute, and more for a large file
// (at 20 MB a second), so a big catalog on a slow disk is never refused.
int quickCheckLimitMs(const QString& path) {
    const int forced = gCheckLimitMs.load();
    if (forced > 0) return forced;
    const qint64 bytes = QFileInfo(path).size();
    return static_cast<int>(std::min<qint64>(std::max<qint64>(60000, bytes / (20 * 1024)), 3600000));
}

QString normalizedSql(const QString& sql) {
    return sql.simplified();
}

// What the migrations up to one version make: each table's columns with
// their declared types, each view's and trigger's text. Read from a
// database built in memory with the same migrations, so the one list of
// migrations is the only statement of the schema.
struct SchemaShape {
    QString error; // the reference could not be built (never expected)
    std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> tables;
    std::map<QString, QString> views;
    std::map<QString, QString> triggers;
};

std::vector<std::pair<QString, QString>> columnsOf(sqlite3* db, const QString& table, CheckDeadline* deadline,
                                                   int* rc) {
    std::vector<std::pair<QString, QString>> columns;
    sqlite3_stmt* stmt = nullptr;
    if (deadline) deadline->start(schemaStatementLimitMs());
    *rc = sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_xinfo(?)", -1, &stmt, nullptr);
    if (*rc == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        while ((*rc = sqlite3_step(stmt)) == SQLITE_ROW)
            columns.emplace_back(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))).toUpper());
        if (*rc == SQLITE_DONE) *rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return columns;
}

const SchemaShape& shapeAt(const std::vector<VXSQLiteMigration>& migrations, int32_t version) {
    static std::mutex lock;
    // Keyed by the migrations' text, so two lists never share an entry.
    static std::map<std::string, SchemaShape> shapes;
    std::lock_guard<std::mutex> guard(lock);
    std::string key;
    for (const VXSQLiteMigration& m : migrations)
        if (m.version <= version) key.append(std::to_string(m.version)).append(":").append(m.sql);
    auto found = shapes.find(key);
    if (found != shapes.end()) return found->second;
    SchemaShape& shape = shapes[key];
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        shape.error = QStringLiteral("no memory for the reference schema");
        sqlite3_close(db);
        return shape;
    }
    for (const VXSQLiteMigration& m : migrations) {
        if (m.version > version) continue;
        char* message = nullptr;
        if (sqlite3_exec(db, m.sql, nullptr, nullptr, &message) != SQLITE_OK) {
            shape.error = QStringLiteral("migration %1: %2").arg(m.version).arg(QString::fromUtf8(message));
            sqlite3_free(message);
            sqlite3_close(db);
            return shape;
        }
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'view', 'trigger') "
                       "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
                       -1, &stmt, nullptr);
    QStringList tables;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
        if (type == QLatin1String("table"))
            tables << name;
        else if (type == QLatin1String("view"))
            shape.views[name] = normalizedSql(sql);
        else
            shape.triggers[name] = normalizedSql(sql);
    }
    sqlite3_finalize(stmt);
    for (const QString& table : tables) {
        int rc = SQLITE_OK;
        shape.tables.emplace_back(table, columnsOf(db, table, nullptr, &rc));
    }
    sqlite3_close(db);
    return shape;
}

// Whether the file holds what the program reads and writes: every table
// of its version's schema as a table (not a view) with every column and
// its declared type, the views and triggers as the migrations wrote them
// and no trigger of its own. A file made to look like a catalog (a view in
// a table's place, a trigger that runs on every write) is refused here,
// before any statement of the program runs on it.
VXResult checkSchema(sqlite3* db, const std::vector<VXSQLiteMigration>& migrations, int32_t version,
                     CheckDeadline* deadline, QString* why) {
    const SchemaShape& shape = shapeAt(migrations, version);
    if (!shape.error.isEmpty()) {
        *why = QStringLiteral("the expected schema cannot be built (%1)").arg(shape.error);
        return kVXErrInternal;
    }
    std::map<QString, std::pair<QString, QString>> found; // name -> (type, sql)
    std::map<QString, QString> triggerTables;             // trigger -> its table
    sqlite3_stmt* stmt = nullptr;
    deadline->start(schemaStatementLimitMs());
    int rc =
        sqlite3_prepare_v2(db, "SELECT type, name, sql, tbl_name FROM sqlite_master", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
            found[name] = {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                           QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)))};
            triggerTables[name] =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    auto failed = [&](int code) {
        *why = deadline->hit ? QStringLiteral("reading its schema took too long")
                             : QString::fromUtf8(sqlite3_errstr(code));
        return codeOf(code) == kVXErrFileOpen ? kVXErrFileOpen : kVXErrDatabaseCorrupt;
    };
    if (rc != SQLITE_OK) return failed(rc);
    for (const auto& [table, columns] : shape.tables) {
        const auto it = found.find(table);
        if (it == found.end()) {
            *why = QStringLiteral("the table \"%1\" is missing").arg(table);
            return kVXErrDatabaseCorrupt;
        }
        if (it->second.first != QLatin1String("table")) {
            *why = QStringLiteral("\"%1\" is a %2, not a table").arg(table, it->second.first);
            return kVXErrDatabaseCorrupt;
        }
        const std::vector<std::pair<QString, QString>> have = columnsOf(db, table, deadline, &rc);
        if (rc != SQLITE_OK) return failed(rc);
        for (const auto& expected : columns) {
            const QString& column = expected.first;
            const QString& type = expected.second;
            const auto match = std::find_if(have.begin(), have.end(),
                                            [&column](const auto& c) { return c.first == column; });
            if (match == have.end()) {
                *why = QStringLiteral("the column \"%1.%2\" is missing").arg(table, column);
                return kVXErrDatabaseCorrupt;
            }
            if (match->second != type) {
                *why = QStringLiteral("the column \"%1.%2\" has the type \"%3\" instead of \"%4\"")
                           .arg(table, column, match->second, type);
                return kVXErrDatabaseCorrupt;
            }
        }
    }
    for (const auto& [view, sql] : shape.views) {
        const auto it = found.find(view);
        if (it == found.end() || it->second.first != QLatin1String("view") ||
            normalizedSql(it->second.second) != sql) {
            *why = QStringLiteral("the view \"%1\" is missing or changed").arg(view);
            return kVXErrDatabaseCorrupt;
        }
    }
    auto isSchemaTable = [&shape](const QString& table) {
        return std::any_of(shape.tables.begin(), shape.tables.end(),
                           [&table](const auto& t) { return t.first == table; });
    };
    for (const auto& [name, object] : found) {
        // Only the schema's own tables are the program's business.
        if (object.first != QLatin1String("trigger") || !isSchemaTable(triggerTables[name])) continue;
        const auto expected = shape.triggers.find(name);
        if (expected == shape.triggers.end() || expected->second != normalizedSql(object.second)) {
            *why = QStringLiteral("the trigger \"%1\" is not one of the program's").arg(name);
            return kVXErrDatabaseCorrupt;
        }
    }
    for (const auto& [name, sql] : shape.triggers) {
        if (!found.count(name)) {
            *why = QStringLiteral("the trigger \"%1\" is missing").arg(name);
            return kVXErrDatabaseCorrupt;
        }
    }
    return kVXNoErr;
}

// A read-only connection that needs a writer first: a journal of an
// interrupted write waits to be rolled back (or a log to be recovered).
bool needsWriterToRecover(int extended) {
    return extended == SQLITE_READONLY_ROLLBACK || extended == SQLITE_READONLY_RECOVERY ||
           extended == SQLITE_READONLY_CANTINIT || extended == SQLITE_READONLY_CANTLOCK;
}

// Opens without creating and runs the checks: the quick check, the
// version, and with migrations the schema (see checkSchema); each statement
// under a time limit. A read-only connection writes nothing. On success the
// connection is handed out without the time limit.
VXResult openChecked(const QString& path, bool readOnly, const std::vector<VXSQLiteMigration>* migrations,
                     sqlite3** out, int32_t* version, QString* why, int* extendedCode = nullptr) {
    *out = nullptr;
    if (extendedCode) *extendedCode = SQLITE_OK;
    sqlite3* db = nullptr;
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
    QByteArray name = native(path);
    // A read-only connection to a file in WAL mode makes its "-wal" and
    // "-shm" files when they are missing, and cannot remove them when it
    // closes. Where the file has no companion at all it is the whole
    // database, so it is read as immutable: nothing is made beside it.
    if (readOnly && !QFileInfo::exists(path + QStringLiteral("-wal")) &&
        !QFileInfo::exists(path + QStringLiteral("-shm")) &&
        !QFileInfo::exists(path + QStringLiteral("-journal"))) {
        name = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        *why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
        if (db) sqlite3_close(db);
        return codeOf(rc) == kVXErrDatabaseCorrupt ? kVXErrDatabaseCorrupt : kVXErrFileOpen;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    CheckDeadline deadline;
    sqlite3_progress_handler(db, 1000, onCheckProgress, &deadline);
    auto closeWith = [&](VXResult code) {
        sqlite3_close(db);
        return code;
    };
    sqlite3_stmt* stmt = nullptr;
    deadline.start(quickCheckLimitMs(path));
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
        if (extendedCode) *extendedCode = rc;
        const VXResult code = codeOf(rc);
        *why = deadline.hit ? QStringLiteral("its check took too long")
                            : (verdict.isEmpty() ? errText : verdict);
        if (deadline.hit) return closeWith(kVXErrDatabaseCorrupt);
        return closeWith((code == kVXErrFileOpen || code == kVXErrFileWrite || code == kVXErrDiskFull)
                             ? kVXErrFileOpen
                             : kVXErrDatabaseCorrupt);
    }
    deadline.start(schemaStatementLimitMs());
    rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    int32_t v = -1;
    if (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) v = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (v < 0) {
        *why = QStringLiteral("no schema version");
        return closeWith(kVXErrDatabaseCorrupt);
    }
    if (v == 0) {
        // No version but tables: another program's database under our name.
        // Converting it would write our schema into it; refuse it instead.
        deadline.start(schemaStatementLimitMs());
        rc = sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_master", -1, &stmt, nullptr);
        int tables = 0;
        if (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) tables = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        if (tables > 0) {
            *why = QStringLiteral("a database of another program");
            return closeWith(kVXErrDatabaseCorrupt);
        }
    }
    if (migrations && v >= 1 && v <= VXSQLiteDatabase::latestOf(*migrations)) {
        if (VXResult err = checkSchema(db, *migrations, v, &deadline, why)) return closeWith(err);
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    sqlite3_extended_result_codes(db, 0);
    *version = v;
    *out = db;
    return kVXNoErr;
}

// The checks on a read-only connection, so that nothing is written to a
// file before it passed them (no journal, no switch to WAL). Only a file
// that needs a writer to finish an interrupted write is checked on a
// writing connection, as SQLite must roll that write back first.
VXResult checkWithoutWriting(const QString& path, const std::vector<VXSQLiteMigration>* migrations,
                             int32_t* version, QString* why) {
    sqlite3* db = nullptr;
    int extended = SQLITE_OK;
    VXResult err = openChecked(path, true, migrations, &db, version, why, &extended);
    if (err && needsWriterToRecover(extended)) {
        VXLogWithParams(kVXLogInfo, "SQLite", kVXNoErr,
                        "The database %s holds an interrupted write; it is checked after SQLite rolls it "
                        "back.",
                        qPrintable(path));
        err = openChecked(path, false, migrations, &db, version, why);
    }
    if (db) sqlite3_close(db);
    return err;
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
    // The collations and functions registered on the connection, by name:
    // registering one again would replace it, and SQLite then expires every
    // prepared statement of the connection (each would be prepared anew at
    // its next step), so the same one is registered once.
    std::unordered_map<std::string, const void*> registered;

    // True when name is registered with what; otherwise run registers it
    // (an SQLite result) and, once it did, it is remembered.
    template <typename Register> int registerOnce(const char* name, const void* what, Register&& run) {
        {
            std::lock_guard<std::mutex> guard(lock);
            auto it = registered.find(name);
            if (it != registered.end() && it->second == what) return SQLITE_OK;
        }
        const int rc = run();
        if (rc == SQLITE_OK) {
            std::lock_guard<std::mutex> guard(lock);
            registered[name] = what;
        }
        return rc;
    }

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
    : mStmt(other.mStmt), mDb(other.mDb), mCache(std::move(other.mCache)), mError(other.mError),
      mErrorText(std::move(other.mErrorText)) {
    other.mStmt = nullptr;
}

VXSQLiteStatement& VXSQLiteStatement::operator=(VXSQLiteStatement&& other) noexcept {
    if (this != &other) {
        release();
        mStmt = other.mStmt;
        mDb = other.mDb;
        mCache = std::move(other.mCache);
        mError = other.mError;
        mErrorText = std::move(other.mErrorText);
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
        mErrorText = QString::fromUtf8(sqlite3_errstr(rc));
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
        mErrorText = QString::fromUtf8(sqlite3_errmsg(mDb));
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

double VXSQLiteStatement::real(int column) const {
    return mStmt ? sqlite3_column_double(mStmt, column) : 0.0;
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
    std::lock_guard<std::recursive_mutex> lock(mLock);
    auto run = [&] { return sqlite3_create_collation_v2(mDb, name, SQLITE_UTF8, nullptr, compare, nullptr); };
    const int rc =
        mStatements ? mStatements->registerOnce(name, reinterpret_cast<const void*>(compare), run) : run();
    if (rc != SQLITE_OK) {
        VXLogWithParams(kVXLogError, "SQLite", kVXErrBadArgument,
                        "The collation %s cannot be registered (%s).", name, sqlite3_errstr(rc));
        return kVXErrBadArgument;
    }
    return kVXNoErr;
}

namespace {

void caseFold(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QByteArray folded = QString::fromUtf8(text, bytes).toCaseFolded().toUtf8();
    sqlite3_result_text(context, folded.constData(), folded.size(), SQLITE_TRANSIENT);
}

} // namespace

VXResult VXSQLiteDatabase::createCaseFoldFunction() {
    if (!mDb) return VX_LOG_EVENT(kVXErrBadArgument);
    std::lock_guard<std::recursive_mutex> lock(mLock);
    auto run = [&] {
        return sqlite3_create_function_v2(mDb, "vx_casefold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                          &caseFold, nullptr, nullptr, nullptr);
    };
    const int rc =
        mStatements ? mStatements->registerOnce("vx_casefold", reinterpret_cast<const void*>(&caseFold), run)
                    : run();
    // Busy: a statement of the connection runs, with the function it has.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
        VXLogWithParams(kVXLogError, "SQLite", kVXErrBadArgument,
                        "The case-folding function cannot be registered (%s).", sqlite3_errstr(rc));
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

int VXSQLiteStatement::timesPreparedAgain() const {
    return mStmt ? sqlite3_stmt_status(mStmt, SQLITE_STMTSTATUS_REPREPARE, 0) : 0;
}

bool VXSQLiteStatement::isNull(int column) const {
    return !mStmt || sqlite3_column_type(mStmt, column) == SQLITE_NULL;
}

void VXSQLiteStatement::reset() {
    if (!mStmt) return;
    sqlite3_reset(mStmt);
    sqlite3_clear_bindings(mStmt);
    mError = kVXNoErr;
    mErrorText.clear();
}

// ---------------------------------------------------------------- database

VXSQLiteDatabase::~VXSQLiteDatabase() {
    close();
}

// ---------------------------------------------------------------- checkpoints

// The thread that copies the log into the database, on a connection of its
// own. The writing connection's log hook wakes it.
struct VXSQLiteDatabase::Checkpointer {
    // SQLite's own mark, and the size at which a commit copies the log
    // itself because the thread falls behind.
    static constexpr int kMarkPages = 1000;
    static constexpr int kInlinePages = 4 * kMarkPages;

    sqlite3* db = nullptr;
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    bool wanted = false, stop = false, held = false, copying = false;
    bool failureLogged = false;
    QString path;

    void run() {
        std::unique_lock<std::mutex> l(lock);
        for (;;) {
            changed.wait(l, [this] { return stop || (wanted && !held); });
            if (stop) return;
            wanted = false;
            copying = true;
            l.unlock();
            // Passive: never waits for readers or the writer, copies what
            // it can; the next wake copies the rest.
            const int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            l.lock();
            copying = false;
            changed.notify_all();
            if (rc != SQLITE_OK && rc != SQLITE_BUSY && !failureLogged) {
                failureLogged = true;
                VXLogWithParams(kVXLogError, "SQLite", codeOf(rc),
                                "The log of the database %s cannot be copied into it: %s", qPrintable(path),
                                sqlite3_errstr(rc));
            }
        }
    }

    static int logHook(void* context, sqlite3* writer, const char* name, int pages) {
        auto* self = static_cast<Checkpointer*>(context);
        if (pages >= kInlinePages) {
            // Behind: this commit copies, as SQLite's own hook would.
            sqlite3_wal_checkpoint_v2(writer, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } else if (pages >= kMarkPages) {
            std::lock_guard<std::mutex> l(self->lock);
            self->wanted = true;
            self->changed.notify_all();
        }
        return SQLITE_OK;
    }
};

VXResult VXSQLiteDatabase::startBackgroundCheckpoints() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mDb) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    // A file this connection cannot write has no log to copy.
    if (mCheckpointer || sqlite3_db_readonly(mDb, "main") != 0) return kVXNoErr;
    auto c = std::make_unique<Checkpointer>(); // owned by the database once it runs
    c->path = mPath;
    const int rc = sqlite3_open_v2(native(mPath).constData(), &c->db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        VXLogWithParams(kVXLogError, "SQLite", kVXErrFileOpen,
                        "The database %s cannot be opened for copying its log: %s", qPrintable(mPath),
                        c->db ? sqlite3_errmsg(c->db) : "no memory");
        if (c->db) sqlite3_close(c->db);
        return kVXErrFileOpen;
    }
    // The copying connection never copies on its own account, and reads
    // the file once so that it opens its log.
    sqlite3_wal_autocheckpoint(c->db, 0);
    sqlite3_exec(c->db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    Checkpointer* self = c.get();
    if (!VXThreads::tryStart(&c->thread, "copying a database log", [self] { self->run(); })) {
        // Logged there; the commits copy as before.
        sqlite3_close(c->db);
        return kVXErrSystemObject;
    }
    // Replaces SQLite's own hook (the one the 1,000-page mark sets).
    sqlite3_wal_hook(mDb, &Checkpointer::logHook, self);
    mCheckpointer = c.release();
    return kVXNoErr;
}

void VXSQLiteDatabase::holdBackgroundCheckpoints() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mCheckpointer) return;
    std::unique_lock<std::mutex> l(mCheckpointer->lock);
    mCheckpointer->held = true;
    mCheckpointer->changed.wait(l, [this] { return !mCheckpointer->copying; });
}

void VXSQLiteDatabase::resumeBackgroundCheckpoints() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mCheckpointer) return;
    std::lock_guard<std::mutex> l(mCheckpointer->lock);
    mCheckpointer->held = false;
    mCheckpointer->changed.notify_all();
}

void VXSQLiteDatabase::stopBackgroundCheckpoints() {
    if (!mCheckpointer) return;
    if (mDb) sqlite3_wal_autocheckpoint(mDb, Checkpointer::kMarkPages); // SQLite's own hook again
    {
        std::lock_guard<std::mutex> l(mCheckpointer->lock);
        mCheckpointer->stop = true;
        mCheckpointer->changed.notify_all();
    }
    mCheckpointer->thread.join();
    sqlite3_close(mCheckpointer->db);
    delete mCheckpointer;
    mCheckpointer = nullptr;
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
    // Before the last connection closes (which copies the rest of the log).
    stopBackgroundCheckpoints();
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
    VXResult err = readOnly ? openChecked(path, true, &migrations, &db, &version, &why)
                            : checkWithoutWriting(path, &migrations, &version, &why);
    if (err) {
        VXLogWithParams(kVXLogError, "SQLite", err, "The %s database %s %s (%s); it is left as it is.", what,
                        qPrintable(path), err == kVXErrDatabaseCorrupt ? "is damaged" : "cannot be read",
                        qPrintable(why));
        return err;
    }
    if (!readOnly && version <= latest) {
        // Checked: now the writing connection.
        const int rc = sqlite3_open_v2(native(path).constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            VXLogWithParams(kVXLogError, "SQLite", kVXErrFileOpen,
                            "The %s database %s cannot be opened for writing: %s", what, qPrintable(path),
                            db ? sqlite3_errmsg(db) : "no memory");
            if (db) sqlite3_close(db);
            return kVXErrFileOpen;
        }
        sqlite3_busy_timeout(db, 5000);
        if (sqlite3_db_readonly(db, "main") == 1)
            VXLogWithParams(kVXLogError, "SQLite", kVXErrFileWrite,
                            "The %s database %s cannot be written (the file is read-only); every change "
                            "to it will fail.",
                            what, qPrintable(path));
    }
    if (version > latest) {
        if (db) sqlite3_close(db);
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
    // Statement journals (every write inside a savepoint, as a batch's
    // nested transactions are) and sort scratch stay in memory: on a file
    // each costs a temporary file's writes and truncation per statement.
    execScript("PRAGMA temp_store = MEMORY");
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
        s.mErrorText = QString::fromUtf8(sqlite3_errmsg(s.mDb));
        VXLogWithParams(kVXLogError, "SQLite", s.mError, "SQLite cannot prepare \"%s\": %s", sql,
                        sqlite3_errmsg(s.mDb));
    }
    return s;
}

VXResult VXSQLiteDatabase::begin() {
    if (!mBatch) return execScript("BEGIN IMMEDIATE");
    // Prepared once a depth: a batch runs one for every write.
    const std::string sql = "SAVEPOINT vx_batch_" + std::to_string(mSavepoints + 1);
    if (VXResult err = prepare(sql.c_str()).exec()) return err;
    ++mSavepoints;
    return kVXNoErr;
}

VXResult VXSQLiteDatabase::commit() {
    if (!mBatch) return execScript("COMMIT");
    if (mSavepoints <= 0) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    const std::string sql = "RELEASE vx_batch_" + std::to_string(mSavepoints);
    if (VXResult err = prepare(sql.c_str()).exec()) return err;
    --mSavepoints;
    return kVXNoErr;
}

void VXSQLiteDatabase::rollback() {
    if (!mBatch) {
        execScript("ROLLBACK");
        return;
    }
    if (mSavepoints <= 0) return;
    const std::string name = "vx_batch_" + std::to_string(mSavepoints);
    execScript(("ROLLBACK TO " + name).c_str());
    execScript(("RELEASE " + name).c_str());
    --mSavepoints;
}

VXResult VXSQLiteDatabase::beginBatch() {
    if (mBatch) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    if (VXResult err = execScript("BEGIN IMMEDIATE")) return err;
    mBatch = true;
    mSavepoints = 0;
    return kVXNoErr;
}

VXResult VXSQLiteDatabase::commitBatch() {
    if (!mBatch) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    mBatch = false;
    mSavepoints = 0;
    const VXResult err = execScript("COMMIT");
    if (err) execScript("ROLLBACK");
    return err;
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

VXResult VXSQLiteDatabase::verify(const QString& path, const std::vector<VXSQLiteMigration>& migrations,
                                  bool* passed, int32_t* version, QString* why) {
    if (passed) *passed = false;
    if (version) *version = 0;
    QString reason;
    const FileState state = inspect(path, &reason);
    if (state == FileState::Missing) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    if (state == FileState::Looks) {
        int32_t v = 0;
        if (checkWithoutWriting(path, &migrations, &v, &reason) == kVXNoErr) {
            if (version) *version = v;
            const int32_t latest = latestOf(migrations);
            if (v >= 1 && v <= latest) {
                if (passed) *passed = true;
            } else {
                reason = v < 1 ? QStringLiteral("it holds no schema")
                               : QStringLiteral("it was written by a newer version (schema %1)").arg(v);
            }
        }
    }
    if (why) *why = reason;
    return kVXNoErr;
}

qint64 VXSQLiteDatabase::otherProcessHolding(const QString& path) {
    // Every connection to a database in WAL mode holds a shared lock on its
    // "-shm" file while it is open (and others on the file itself while it
    // reads or writes); the kernel lists each lock with its process.
    std::vector<std::pair<unsigned long long, unsigned long long>> files; // (device, inode)
    for (const QString& name : {path, path + QStringLiteral("-shm"), path + QStringLiteral("-wal")}) {
        struct stat st {};
        if (::stat(native(name).constData(), &st) == 0)
            files.emplace_back(static_cast<unsigned long long>(st.st_dev),
                               static_cast<unsigned long long>(st.st_ino));
    }
    if (files.empty()) return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return 0;
    const qint64 self = ::getpid();
    // Each line: "1: POSIX  ADVISORY  READ 1234 08:02:5678 128 128"; waiting
    // locks carry "->" after the number.
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        int at = 1;
        if (fields.size() > at && fields[at] == "->") ++at;
        if (fields.size() < at + 5) continue;
        const qint64 pid = fields[at + 3].toLongLong();
        const QList<QByteArray> id = fields[at + 4].split(':');
        if (pid <= 0 || pid == self || id.size() != 3) continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        const unsigned int major = id[0].toUInt(&ok1, 16);
        const unsigned int minor = id[1].toUInt(&ok2, 16);
        const unsigned long long inode = id[2].toULongLong(&ok3);
        if (!ok1 || !ok2 || !ok3) continue;
        const unsigned long long device = makedev(major, minor);
        for (const auto& file : files)
            if (file.first == device && file.second == inode) return pid;
    }
    return 0;
}

void VXSQLiteDatabase::setCheckTimeLimitForTesting(int milliseconds) {
    gCheckLimitMs = milliseconds;
}

QString VXSQLiteLikeEscaped(const QString& text) {
    QString out = text;
    out.replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_");
    return out;
}
