#pragma once
// Small helpers the application tests share: a text as a script string,
// a fresh folder under the test's temporary folder, copies of a photo, the
// catalog and what SQLite's integrity check says of it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace apptest {

// The resize module's id, as the host configuration and the command line name it.
inline const QString kResizeModule = QStringLiteral("com.tessolsoftware.kmf.growixplugin");

// A text as a single-quoted script string.
inline QString quoted(const QString& text) {
    return "'" + QString(text).replace("\\", "\\\\").replace("'", "\\'") + "'";
}

// An empty folder at this path below the test's temporary folder (made
// afresh: whatever an earlier test left there goes).
inline QString folderUnderTmp(const QString& name) {
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    QDir(root.filePath(name)).removeRecursively();
    EXPECT_TRUE(root.mkpath(name)) << name.toStdString();
    return QDir::cleanPath(root.filePath(name));
}

// A profile of its own for a test that expects what a new user has: the
// settings, catalogs, caches and the log an earlier test of the same
// program left go (the tests of one program share HOME).
inline void freshProfile() {
    for (const char* root : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        QDir(qEnvironmentVariable(root) + "/Varnel").removeRecursively();
    for (const char* product : {"Scalora", "Photavia", "HDR", "Hushel"})
        QDir(qEnvironmentVariable("XDG_STATE_HOME") + "/" + product).removeRecursively();
}

// `count` copies of the cat photo, "photo 000.jpg" on.
inline void copyPhotos(const QString& folder, int count) {
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(QFile::copy(source, folder + QStringLiteral("/photo %1.jpg").arg(i, 3, 10, QChar('0'))))
            << source.toStdString();
}

// The catalog the application keeps under the test's data folder.
inline QString catalogPath() {
    return qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/Scalora/ExploreService/ExploreService.db";
}

// What SQLite's own "PRAGMA integrity_check" answers for a database, read
// only: "ok" when it is whole (a target using this links SQLite).
inline QString integrityOf(const QString& database) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open " + database;
    }
    QStringList rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    else
        rows << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows.join("; ");
}

} // namespace apptest
