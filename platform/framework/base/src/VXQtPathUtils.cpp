/*
 * Finds the folders the program uses and offers small file and path helpers around VXQtPath. User
 * and system data folders follow the XDG variables, with the usual defaults when these are unset,
 * and desktop and pictures come from QStandardPaths. The factory content location is the one piece
 * of shared state: it is set and read under gLock. The remaining helpers compare paths, read files
 * up to a limit, make control characters visible and look for a free file name.
 */
#include "vx/framework/VXQtPathUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

#include "vx/core/VXLog.h"
#include "vx/rawprocessing/VXRawFileSupport.h"

namespace {

QMutex gLock;
VXQtPath gFactoryContent;

QString dataHome() {
    QString d = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is passed over like an unset one, so the result does not depend on the
    // current directory.
    return d.startsWith('/') ? d : QDir::homePath() + "/.local/share";
}

} // namespace

VXQtPath VXQtPathUtils::getUserAppDataPath() {
    return VXQtPath(dataHome() + "/Varnel", true);
}

VXQtPath VXQtPathUtils::getUserAppDataPathForProduct(const QString& productName, const QString& sub,
                                                     bool create) {
    VXQtPath path = getUserAppDataPath().append(productName, true);
    if (!sub.isEmpty()) path = path.append(sub, true);
    // An existing folder keeps its permissions. After a creation the last folder of the path is
    // set to owner access only; parents made along the way are not changed.
    if (create && !path.exists()) {
        QDir().mkpath(path.toString());
        QFile::setPermissions(path.toString(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

VXQtPath VXQtPathUtils::getSystemDataPathForProduct(const QString& productName) {
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = "/usr/local/share:/usr/share";
    QStringList list = dirs.split(':', Qt::SkipEmptyParts);
    // The first folder that exists wins. When none does, the first absolute entry is returned, so
    // the caller still has a path to name; with no absolute entry the result is empty.
    VXQtPath first;
    for (const QString& d : list) {
        if (!d.startsWith('/')) continue;
        VXQtPath candidate = VXQtPath(d, true).append("Varnel", true).append(productName, true);
        if (first.isEmpty()) first = candidate;
        if (candidate.exists()) return candidate;
    }
    return first;
}

VXQtPath VXQtPathUtils::getCommonFolderPath(bool user) {
    static const QString common = QStringLiteral("Common");
    // The user's folder is created when missing; the system one is only looked up.
    return user ? getUserAppDataPathForProduct(common, QString(), true) : getSystemDataPathForProduct(common);
}

bool VXQtPathUtils::isRawTier1(const VXQtPath& photo) {
    // The extension is tested first, so files of other kinds cost no disk access.
    if (photo.isEmpty() || !photo.isRawPhoto()) return false;
    const QFileInfo info(photo.toString());
    if (!info.isFile()) return false;
    return VXLumoraIsRawTier1(QFile::encodeName(info.absoluteFilePath()).toStdString());
}

bool VXQtPathUtils::isPathInsideFolder(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
    const QString f = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (p == f) return true;
    if (f == QLatin1String("/")) return p.startsWith(QLatin1Char('/'));
    // The character after the folder's name must be a slash: "/a/bc" starts with "/a/b" but does
    // not lie inside it. cleanPath has resolved ".." by then, though symbolic links are not
    // followed.
    return p.size() > f.size() && p.startsWith(f) && p.at(f.size()) == QLatin1Char('/');
}

VXQtPath VXQtPathUtils::picturesPath() {
    return VXQtPath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), true);
}

QString VXQtPathUtils::existingFolderOrHome(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

VXQtPath VXQtPathUtils::desktopPath() {
    return VXQtPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), true);
}

void VXQtPathUtils::setFactoryContentLocation(const VXQtPath& path) {
    QMutexLocker guard(&gLock);
    gFactoryContent = path;
}

VXQtPath VXQtPathUtils::factoryContentLocation() {
    QMutexLocker guard(&gLock);
    // The copy is made while the guard is still held, so a setter on another thread cannot change
    // it halfway.
    return gFactoryContent;
}

namespace {
bool isControlCharacter(QChar c) {
    const ushort u = c.unicode();
    // Covers both control ranges, 0x00 to 0x1F and 0x7F to 0x9F.
    return u < 0x20 || (u >= 0x7F && u < 0xA0);
}
} // namespace

VXResult VXQtPathUtils::readSmallFile(const QString& path, QByteArray* out, const char* category,
                                      uint64_t maxBytes) {
    // Cleared first, so the caller never sees old bytes beside an error code.
    out->clear();
    std::string bytes;
    const QByteArray name = QFile::encodeName(path);
    const int err = VXFileMgr::readSmallFile(name.toStdString(), maxBytes, &bytes);
    // A missing file is reported but not logged, as callers may treat it as normal.
    if (err == ENOENT || err == ENOTDIR) return kVXErrFileNotFound;
    if (err) {
        const VXResult code = err == EINVAL || err == EFBIG ? kVXErrBadArgument : kVXErrFileOpen;
        VXLogWithParams(kVXLogError, category, code, "%s was not read: it %s.", name.constData(),
                        VXFileMgr::readSmallFileRefusal(err, maxBytes).c_str());
        return code;
    }
    *out = QByteArray(bytes.data(), int(bytes.size()));
    return kVXNoErr;
}

bool VXQtPathUtils::holdsControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(), isControlCharacter);
}

QString VXQtPathUtils::visibleControlCharacters(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // A tab comes out as "<U+0009>": four places, base 16, padded with zeros.
        if (isControlCharacter(c))
            out += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

VXQtPath VXQtPathUtils::createPathWithUniqueName(const VXQtPath& path, bool numbering) {
    if (path.isEmpty()) return VXQtPath();
    // A free name is returned as it is. Nothing is created to hold it, so another process can
    // still take it before the caller does.
    if (!QFileInfo::exists(path.toString())) return path;
    // Without numbering a taken name gives an empty path, which the caller has to test for.
    if (!numbering) return VXQtPath();
    const QFileInfo info(path.toString());
    // "a.tar.gz" splits into "a.tar" and "gz", so the change goes before the last extension.
    const QString suffix = info.suffix();
    const QString unique = uniqueBaseName(info.path(), info.completeBaseName(), {suffix}, {}, 1,
                                          Qt::CaseSensitive, QStringLiteral("-"));
    return VXQtPath(info.dir().filePath(suffix.isEmpty() ? unique : unique + QLatin1Char('.') + suffix));
}
