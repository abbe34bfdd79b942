// Small files written and read back by tests that work on real folders.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace testfiles {

// A new folder of its own under the test's temporary folder
// (SCALORA_TEST_TMP): "<prefix><uuid>".
inline QString tempRoot(const char* prefix) {
    const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
    const QString dir = root + "/" + prefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(dir);
    return dir;
}

// Writes `data` to `path`, making the folders above it.
inline void write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size()) << path.toStdString();
}

// A file of tests/fixtures/images in the source tree.
inline QString imageFixture(const char* name) {
    return qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/" + QLatin1String(name);
}

// A small file at `path` (its folders made), for tests that only need one
// to exist.
inline void touch(const QString& path, const QByteArray& data = "x") {
    write(path, data);
}

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace testfiles
