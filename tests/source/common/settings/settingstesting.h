#pragma once
// Helpers of the settings tests: the product's INI file under the test's own
// HOME, a log watcher, and a way to make QSettings read the file again from
// its text (as a new process would) instead of from its in-process cache.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFSettings.h"

#include "sxsecretstore.h"
#include "sxsettings.h"

namespace sxtest {

inline QString configDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Varnel");
}

inline QString iniPath(const QString& prefName = QStringLiteral("Scalora")) {
    return configDir() + QLatin1Char('/') + prefName + QStringLiteral(".ini");
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes QSettings' in-process cache see the file as changed, so the next
// store that opens it parses its text again.
inline void forceReparse(const QString& path) {
    QFile f(path);
    if (!f.exists()) return;
    f.open(QIODevice::ReadWrite);
    static int step = 0;
    f.setFileTime(QDateTime::currentDateTime().addSecs(-3600 - (++step)), QFileDevice::FileModificationTime);
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    f.close();
    forceReparse(path);
}

// Removes the product's store and its secrets, so a test starts from a
// first run.
inline void removeStore(const QString& prefName = QStringLiteral("Scalora")) {
    QDir dir(configDir());
    for (const QString& name : dir.entryList({prefName + QStringLiteral(".*")}, QDir::Files))
        dir.remove(name);
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Varnel");
    QDir(data).removeRecursively();
}

// A settings object as a new process would make it: a fresh store read from
// the file's text, then load().
inline std::unique_ptr<SXSettings> reopen(const SXSettingsProduct& product = SXSettingsProduct::thisBuild()) {
    forceReparse(iniPath(product.settingsProductName));
    auto settings = std::make_unique<SXSettings>(product);
    settings->load();
    return settings;
}

// Collects the log's entries while it lives.
class LogWatch {
public:
    LogWatch() { VXLogSetSink(&LogWatch::sink, this); }
    ~LogWatch() { VXLogSetSink(nullptr, nullptr); }
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    bool mentions(const QString& text) const {
        std::lock_guard<std::mutex> guard(mLock);
        for (const std::string& e : mEntries)
            if (QString::fromStdString(e).contains(text)) return true;
        return false;
    }
    std::string all() const {
        std::lock_guard<std::mutex> guard(mLock);
        std::string out;
        for (const std::string& e : mEntries)
            out += e + "\n";
        return out;
    }

private:
    static void sink(std::string_view entry, void* context) {
        auto* self = static_cast<LogWatch*>(context);
        std::lock_guard<std::mutex> guard(self->mLock);
        self->mEntries.emplace_back(entry);
    }
    mutable std::mutex mLock;
    std::vector<std::string> mEntries;
};

} // namespace sxtest
