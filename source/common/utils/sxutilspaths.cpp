// SXUtils: whether a place takes new files, the extras folders, the folders
// pane's filter and small path helpers.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <QUrl>

#include <mutex>

#include "sxutils.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFAssetTree.h"

namespace {

std::mutex& extrasLock() {
    static std::mutex m;
    return m;
}

SXUtils::ExtrasPathTest& extrasTest() {
    static SXUtils::ExtrasPathTest test;
    return test;
}

SXUtils::ExtrasFolderTest& extrasFolderTest() {
    static SXUtils::ExtrasFolderTest test;
    return test;
}

// Whether a file can be made in an existing folder: a probe made and
// removed, so read-only mounts and permissions answer as they really are.
bool folderTakesFiles(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".scalora-write-XXXXXX")));
    return probe.open();
}

} // namespace

void SXUtils::setExtrasPathTest(ExtrasPathTest test) {
    std::lock_guard<std::mutex> guard(extrasLock());
    extrasTest() = std::move(test);
}

void SXUtils::setExtrasFolderTest(ExtrasFolderTest test) {
    std::lock_guard<std::mutex> guard(extrasLock());
    extrasFolderTest() = std::move(test);
}

bool SXUtils::isInExtrasFolder(const QString& path) {
    if (path.isEmpty()) return false;
    ExtrasPathTest test;
    ExtrasFolderTest byKind;
    {
        std::lock_guard<std::mutex> guard(extrasLock());
        test = extrasTest();
        byKind = extrasFolderTest();
    }
    if (byKind) return byKind(path, false) || byKind(path, true);
    return test && test(path);
}

bool SXUtils::isInExtrasFolder(const QString& path, bool user) {
    if (path.isEmpty()) return false;
    ExtrasPathTest test;
    ExtrasFolderTest byKind;
    {
        std::lock_guard<std::mutex> guard(extrasLock());
        test = extrasTest();
        byKind = extrasFolderTest();
    }
    if (byKind) return byKind(path, user);
    // Told only of the extras as a whole: both kinds answer the same.
    return test && test(path);
}

QString SXUtils::getExtrasCategoryForPath(const QString& path, bool user) {
    if (path.isEmpty()) return QString();
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A file (or a name not on disk) lies in its category; a folder may be
    // the category itself.
    if (!QFileInfo(at).isDir()) at = QFileInfo(at).absolutePath();
    for (int guard = 0; guard < 4096 && isInExtrasFolder(at, user); ++guard) {
        const QString name = QFileInfo(at).fileName();
        if (KMFAssetNames::isTranslatableCategory(name)) return name;
        const QString parent = QFileInfo(at).absolutePath();
        if (parent == at) break;
        at = parent;
    }
    return QString();
}

QString SXUtils::extrasDisplayFileName(const QString& path) {
    if (!isInExtrasFolder(path, false)) return QString();
    const QFileInfo file(path);
    if (file.isDir()) return QString();
    const QString category = getExtrasCategoryForPath(path, false);
    if (!KMFAssetNames::isTranslatableCategory(category)) return QString();
    const QString name = KMFAssetNames::translateAssetString(file.completeBaseName(), category);
    return file.suffix().isEmpty() ? name : QStringLiteral("%1.%2").arg(name, file.suffix());
}

bool SXUtils::canWriteToLocation(const QString& path) {
    if (path.isEmpty()) return false;
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Up from a file or a missing path to the first folder that exists.
    for (int guard = 0; guard < 4096; ++guard) {
        const QFileInfo info(at);
        if (info.isDir()) {
            if (isInExtrasFolder(at)) return false;
            return folderTakesFiles(at);
        }
        const QString parent = info.absolutePath();
        if (parent == at) return info.exists();
        at = parent;
    }
    return false;
}

bool SXUtils::canWriteToPath(const VXQtPath& path) {
    return canWriteToLocation(path.toString());
}

bool SXUtils::shouldShowFolder(const QString& path) {
    if (path.endsWith(QLatin1String("/.")) || path.endsWith(QLatin1String("/.."))) return false;
    if (isInExtrasFolder(path)) {
        // "Small" as a whole component: "Small Prints" is a folder of the
        // user's own.
        const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        return !parts.contains(QStringLiteral("Small"));
    }
    return true;
}

QStringList SXUtils::absoluteFilePaths(const QStringList& paths) {
    QStringList out;
    out.reserve(paths.size());
    for (const QString& p : paths)
        out << QFileInfo(p).absoluteFilePath();
    return out;
}

QString SXUtils::localFileFromUrl(const QUrl& url) {
    // QUrl's own reading: a host such as "localhost" is never cut out of
    // the path's text.
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

bool SXUtils::acceptAnyPath(const QString&, const QString&, int32_t) {
    return true;
}

int32_t SXUtils::replaceWithClipboardPaths(QList<VXQtPath>* paths) {
    if (paths) *paths = getFilePathsFromClipboard();
    return 0;
}

bool SXUtils::isAltKeyDown() {
    return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
}
