#pragma once
// A SQLite database file of a framework service, with the habits every
// service shares:
// - the schema is a list of numbered migrations; the file's user_version is
//   the number of the last one applied;
// - a new file is built under a temporary name and put in place only when
//   complete, so a file found in place is never half made;
// - a file that is not a SQLite database, fails SQLite's quick check, lacks
//   a table or column of its version's schema (see verify), or cannot be
//   read is refused with a code and a log line naming it, and is left
//   exactly as it was: the checks run on a read-only connection, so no
//   journal or WAL is written before they passed;
// - every statement binds its values (no value is ever spliced into SQL).

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "vx/core/VXResult.h"

struct sqlite3;
struct sqlite3_stmt;
struct VXSQLiteStatementCache;

struct VXSQLiteMigration {
    int32_t version; // the user_version once applied (1, 2, 3, ...)
    const char* sql; // one or more statements
};

class VXSQLiteStatement {
public:
    VXSQLiteStatement() = default;
    VXSQLiteStatement(VXSQLiteStatement&& other) noexcept;
    VXSQLiteStatement& operator=(VXSQLiteStatement&& other) noexcept;
    VXSQLiteStatement(const VXSQLiteStatement&) = delete;
    VXSQLiteStatement& operator=(const VXSQLiteStatement&) = delete;
    ~VXSQLiteStatement();

    bool isValid() const { return mStmt != nullptr; }
    // Binds by position (from 1): QString (text), integers, double, bool,
    // QByteArray (blob), a null QVariant (NULL).
    VXSQLiteStatement& bind(int index, const QVariant& value);
    // Steps once: true while a row is there. error() tells a failure apart
    // from the end.
    bool next();
    // How often SQLite had to prepare this statement again since it was
    // made (the schema changed, or a function or collation was replaced).
    int timesPreparedAgain() const;
    // Runs to the end; 0 or the failure's code.
    VXResult exec();
    VXResult error() const { return mError; }
    // SQLite's own words for error() ("no such table: ..."); empty without
    // one.
    const QString& errorText() const { return mErrorText; }
    qint64 int64(int column) const;
    int32_t int32(int column) const { return static_cast<int32_t>(int64(column)); }
    double real(int column) const;
    QString text(int column) const;
    // The column's UTF-8 bytes as SQLite holds them, valid until the next
    // step; empty for NULL. For loops that copy many rows without a QString
    // each.
    std::string_view textView(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const;
    void reset();

private:
    friend class VXSQLiteDatabase;
    // Hands the statement back to its database's cache (or finalizes it).
    void release();
    sqlite3_stmt* mStmt = nullptr;
    sqlite3* mDb = nullptr;
    std::weak_ptr<VXSQLiteStatementCache> mCache;
    VXResult mError = kVXNoErr;
    QString mErrorText;
};

class VXSQLiteDatabase {
public:
    VXSQLiteDatabase() = default;
    ~VXSQLiteDatabase();
    VXSQLiteDatabase(const VXSQLiteDatabase&) = delete;
    VXSQLiteDatabase& operator=(const VXSQLiteDatabase&) = delete;

    // Opens a database file. A missing file is built with all migrations
    // (created is set) unless readOnly. versionOnDisk receives its
    // user_version before any migration. what names the database in log
    // lines ("catalog"). Codes: 1070 not a database or damaged, 1071 newer
    // than latest, 1201 unreadable, 1202 a new file that cannot be made.
    VXResult open(const QString& path, const std::vector<VXSQLiteMigration>& migrations, bool readOnly,
                  const char* what, int32_t* versionOnDisk, bool* created);
    // Applies the migrations above the file's version in one transaction;
    // on failure nothing changes (1069).
    VXResult migrate(const std::vector<VXSQLiteMigration>& migrations, int32_t upTo);
    // A second, read-only connection to a database another connection of
    // this process opened (and so checked) already: no checks, no
    // migrations; 1201 when it cannot be opened.
    VXResult openReader(const QString& path);
    void close();
    bool isOpen() const { return mDb != nullptr; }
    QString path() const { return mPath; }
    int32_t userVersion();

    // A statement for the SQL text. Statements are kept prepared once they
    // are done with (reset, bindings cleared) and handed out again for the
    // same text, so a query run for every photo is parsed once.
    VXSQLiteStatement prepare(const char* sql);
    // Statements without values only (schema, pragmas, transactions).
    VXResult execScript(const char* sql);
    // A transaction; inside a batch (beginBatch) a savepoint of it, so a
    // write that fails is undone alone and the batch goes on. A commit that
    // fails leaves the transaction open for the caller's rollback.
    VXResult begin();
    VXResult commit();
    void rollback();
    // Many transactions as one: from beginBatch to commitBatch every
    // begin/commit pair is a savepoint of one transaction, written once.
    // Call both under mutex(), held throughout. A failed commitBatch rolls
    // the whole batch back.
    VXResult beginBatch();
    VXResult commitBatch();
    bool inBatch() const { return mBatch; }
    // Copies the write-ahead log into the database file on a thread of its
    // own (a second connection) instead of in the commit that grows the log
    // past SQLite's mark of 1,000 pages: a long run of writes no longer
    // waits for the copies and their syncs. A commit that finds the log four
    // times past the mark still copies it itself, so the log stays bounded.
    // A commit is as safe as before: the copy only moves pages that are in
    // the log already, syncing the log first and the file after as SQLite's
    // own copy does. Stopped by close. 1201 when the second
    // connection cannot be opened, 1 when no thread can be made (the
    // commits then copy as before).
    VXResult startBackgroundCheckpoints();
    bool backgroundCheckpoints() const { return mCheckpointer != nullptr; }
    // Waits for a copy under way and holds further ones until
    // resumeBackgroundCheckpoints (a paused database's file is not written
    // while someone copies it).
    void holdBackgroundCheckpoints();
    void resumeBackgroundCheckpoints();
    qint64 lastInsertRowId() const;
    int changes() const;
    // A collation for this connection's statements (UTF-8 texts; replaces
    // another of the same name). Registering the same one again does
    // nothing: a replacement makes SQLite prepare every statement of the
    // connection anew. 1005 when SQLite refuses it (logged).
    VXResult createCollation(const char* name, int (*compare)(void*, int, const void*, int, const void*));
    // The SQL function vx_casefold(text): the text case-folded as Qt folds
    // it (every script, not ASCII alone); NULL stays NULL. Deterministic, so
    // SQLite may evaluate it once for a constant. Registered once a
    // connection, as a collation is. 1005 when refused (logged).
    VXResult createCaseFoldFunction();
    // The database's lock, for callers that run several statements as one.
    std::recursive_mutex& mutex() { return mLock; }

    // The checks of open without opening for use, on a read-only
    // connection: passed when the file is a SQLite database that passes the
    // quick check, has a version from 1 to the latest of the migrations,
    // and holds every table of that version's schema as a table (not a
    // view) with every column and its declared type, its views and
    // triggers as the migrations wrote them and no other trigger. Every
    // statement of the checks runs under a time limit. why (optional)
    // receives the reason in words when it did not pass. 1016 when the file
    // is missing.
    static VXResult verify(const QString& path, const std::vector<VXSQLiteMigration>& migrations,
                           bool* passed, int32_t* version, QString* why = nullptr);
    // The process id of another process that has the database open (its
    // files carry that process's locks), 0 when none does.
    static qint64 otherProcessHolding(const QString& path);
    // Tests: one time limit for every statement of the checks (0: the
    // normal limits).
    static void setCheckTimeLimitForTesting(int milliseconds);
    // The latest version of a migration list.
    static int32_t latestOf(const std::vector<VXSQLiteMigration>& migrations);
    // Builds a database of exactly one version (tests make older files so).
    static VXResult buildAtVersion(const QString& path, const std::vector<VXSQLiteMigration>& migrations,
                                   int32_t version);

private:
    VXResult applyMigrations(const std::vector<VXSQLiteMigration>& migrations, int32_t from, int32_t upTo);
    sqlite3* mDb = nullptr;
    QString mPath;
    std::recursive_mutex mLock;
    bool mBatch = false;
    int mSavepoints = 0; // open savepoints inside the batch
    std::shared_ptr<VXSQLiteStatementCache> mStatements;
    struct Checkpointer;
    Checkpointer* mCheckpointer = nullptr; // owned
    void stopBackgroundCheckpoints();
};

// A text for a LIKE pattern whose own wildcards and escape character are
// taken literally; the statement names the backslash as its ESCAPE.
QString VXSQLiteLikeEscaped(const QString& text);
