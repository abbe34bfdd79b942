#pragma once
// Small helpers the application tests share: a text as a script string,
// a fresh folder under the test's temporary folder, copies of a photo, the
// files below a folder by their hashes, the catalog and what SQLite's
// integrity check says of it, screenshots, and the import route.

#include "apphost.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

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
    for (const char* product : {"Scalora", "Photavia", "HDR", "Hushel", "Chromix", "Tovani"})
        QDir(qEnvironmentVariable("XDG_STATE_HOME") + "/" + product).removeRecursively();
}

// `count` copies of the cat photo, "photo 000.jpg" on.
inline void copyPhotos(const QString& folder, int count) {
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(QFile::copy(source, folder + QStringLiteral("/photo %1.jpg").arg(i, 3, 10, QChar('0'))))
            << source.toStdString();
}

// Each file below a folder (hidden ones too), by its path relative to the
// folder, with the SHA-256 of its bytes.
// The older effects preset of the fixtures ("Upgraded Filters.VXEffects"),
// copied into a new folder under the temporary root; its path, or empty
// when it could not be copied.
inline QString copyLegacyPreset(const QString& folderName) {
    const QString path = folderUnderTmp(folderName) + "/Upgraded Filters.VXEffects";
    const bool copied = QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") +
                                        "/tests/fixtures/presets/legacy/Upgraded Filters.VXEffects",
                                    path);
    return copied ? path : QString();
}

inline QMap<QString, QByteArray> hashesUnder(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out.insert(QDir(folder).relativeFilePath(path),
                       QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
    return out;
}

// Whether screenshots are asked for (SCALORA_SHOTS_DIR) and there is a
// screen to take them from (SCALORA_TEST_APP_PLATFORM=xcb under xvfb-run).
inline bool onScreen() {
    return !qEnvironmentVariable("SCALORA_SHOTS_DIR").isEmpty() &&
           qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") == "xcb";
}

// The screen as SCALORA_SHOTS_DIR/name, when onScreen().
inline void screenshot(const QString& name) {
    if (!onScreen()) return;
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    QDir().mkpath(shots);
    EXPECT_EQ(QProcess::execute("import", {"-window", "root", shots + "/" + name}), 0);
}

// Starts an import through the test route's import manager; its answer.
inline QString startImport(const QJsonObject& request) {
    const QString json = QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    return ask("BRImportMgr.startImport(JSON.stringify(" + json + "))");
}

// An import's fatal error box: photographed as `shot` and closed with OK on
// a screen (where it waits for a click), answered by the dialog seam
// without one. With showLog its "Show Log" is pressed instead, and what
// that opens is photographed and closed too.
inline void closeImportErrorBox(const QString& shot, bool showLog = false) {
    if (!onScreen()) return;
    QThread::msleep(1500);
    screenshot(shot);
    QProcess::execute("xdotool", {"search", "--sync", "--name", "Import Error", "windowactivate", "--sync"});
    if (showLog) {
        QProcess::execute("xdotool", {"key", "Tab"});
        QProcess::execute("xdotool", {"key", "Return"});
        QThread::msleep(2000);
        screenshot("import-show-log.png");
    }
    QProcess::execute("xdotool", {"key", "Return"});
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
