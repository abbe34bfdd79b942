/*
 * Holds a path as text with forward slashes and no trailing slash, plus a flag saying that it was
 * meant as a folder. The constructor cleans its input, so the methods that split a path can rely
 * on the last slash standing before the name. The name, extension and type tests work on the text
 * alone, while the tests for existence, writing, volume and dates ask the file system. Conversions
 * to and from QUrl, CFURL and JSON go through the same constructor on the way in.
 */
#include "vx/framework/VXQtPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

#include "vx/corefoundation/CoreFoundation.h"

namespace {
QString clean(const QString& path) {
    if (path.isEmpty()) return path;
    QString p = QDir::fromNativeSeparators(path);
    // "/a/b//" becomes "/a/b", while the size test keeps the root "/" from turning into an empty
    // path. Doubled slashes and ".." inside the path stay as they are.
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}
} // namespace

VXQtPath::VXQtPath(const QString& path, bool isFolder) : mPath(clean(path)), mFolder(isFolder) {}

VXQtPath VXQtPath::fromUrl(const QUrl& url) {
    // A URL that names no local file gives an empty path, which is the "no path" value throughout
    // this class.
    return url.isLocalFile() ? VXQtPath(url.toLocalFile()) : VXQtPath();
}

VXQtPath VXQtPath::fromCFURL(CFURLRef url) {
    if (!url) return VXQtPath();
    CFRef<CFStringRef> p(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
    return p ? VXQtPath(VXQtStringFromCF(p), CFURLHasDirectoryPath(url)) : VXQtPath();
}

QString VXQtPath::platformSpecificPath() const {
    return QDir::toNativeSeparators(mPath);
}

QString VXQtPath::filename() const {
    int slash = mPath.lastIndexOf('/');
    return slash < 0 ? mPath : mPath.mid(slash + 1);
}

QString VXQtPath::baseName() const {
    QString name = filename();
    int dot = name.lastIndexOf('.');
    // A dot in first place does not start an extension: ".profile" is all base name. "a.tar.gz"
    // splits at the last dot into "a.tar" and "gz".
    return dot <= 0 ? name : name.left(dot);
}

QString VXQtPath::extension() const {
    QString name = filename();
    int dot = name.lastIndexOf('.');
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

VXQtPath VXQtPath::pathOnly() const {
    int slash = mPath.lastIndexOf('/');
    if (slash < 0) return VXQtPath();
    // "/a.txt" has its slash at 0, and left(0) would give an empty path, so the root is named
    // outright. A bare "a.txt" has no parent and gives an empty path above.
    return VXQtPath(slash == 0 ? QStringLiteral("/") : mPath.left(slash), true);
}

VXQtPath VXQtPath::append(const QString& component, bool isFolder) const {
    QString c = QDir::fromNativeSeparators(component);
    // Leading slashes are dropped, so "/a" with "/b" gives "/a/b" and an absolute component cannot
    // replace the base.
    while (c.startsWith('/'))
        c.remove(0, 1);
    if (mPath.isEmpty()) return VXQtPath(c, isFolder);
    // The root already ends in a slash; without this case the result would start with two.
    return VXQtPath(mPath == "/" ? "/" + c : mPath + "/" + c, isFolder);
}

bool VXQtPath::exists() const {
    return !mPath.isEmpty() && QFileInfo::exists(mPath);
}

bool VXQtPath::isWriteable() const {
    if (mPath.isEmpty()) return false;
    QFileInfo info(mPath);
    // For a path not yet made, the nearest existing ancestor answers: with only "/data" present,
    // "/data/new/a.jpg" is judged by "/data". A folder that is its own parent is the root, and the
    // climb ends there.
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath()) return false;
        info = QFileInfo(parent);
    }
    return info.isWritable();
}

// Gives the device of the file or, for a path not yet made, of its nearest existing ancestor. 0
// means that it could not be found out.
uint32_t VXQtPath::volumeID() const {
    if (mPath.isEmpty()) return 0;
    QFileInfo info(mPath);
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath()) return 0;
        info = QFileInfo(parent);
    }
    struct stat st {};
    if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) != 0) return 0;
    return uint32_t(st.st_dev);
}

bool VXQtPath::isPhotoshop() const {
    const QString ext = extension().toLower();
    return ext == QLatin1String("psd") || ext == QLatin1String("psb");
}

bool VXQtPath::isDNG() const {
    return extension().compare(QLatin1String("dng"), Qt::CaseInsensitive) == 0;
}

bool VXQtPath::isRawPhoto() const {
    static const QSet<QString> raw = {"3fr", "ari", "arw", "bay", "cr2", "cr3", "crw", "dcr", "dng", "erf",
                                      "fff", "iiq", "k25", "kdc", "mef", "mos", "mrw", "nef", "nrw", "orf",
                                      "pef", "raf", "raw", "rw2", "rwl", "sr2", "srf", "srw", "x3f"};
    return raw.contains(extension().toLower());
}

bool VXQtPath::isVideo() const {
    static const QSet<QString> videos = {"mp4", "mov", "m4v", "avi", "mts", "m2ts", "mkv", "3gp"};
    return videos.contains(extension().toLower());
}

QDateTime VXQtPath::creationDate() const {
    const QFileInfo info(mPath);
    if (mPath.isEmpty() || !info.exists()) return QDateTime();
    const QDateTime birth = info.birthTime();
    // Not every file system records a birth time; the time of the last metadata change stands in
    // for it.
    return birth.isValid() ? birth : info.metadataChangeTime();
}

bool VXQtPath::touch() const {
    if (mPath.isEmpty()) return false;
    QFile f(mPath);
    // Opening creates a missing file and leaves existing content alone. The file has to be open
    // for setFileTime to work.
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append)) return false;
    return f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
}

bool VXQtPath::isFolder() const {
    return mFolder || (!mPath.isEmpty() && QFileInfo(mPath).isDir());
}

QUrl VXQtPath::toUrl() const {
    return QUrl::fromLocalFile(mPath);
}

CFURLRef VXQtPath::createCFURL() const {
    QByteArray bytes = mPath.toUtf8();
    // The caller owns the returned URL and must release it. The local byte array keeps the buffer
    // alive during the call.
    return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()),
                                                   bytes.size(), isFolder());
}

QJsonObject VXQtPath::toJson() const {
    // Stores the flag as given, not what the disk says, so isFolder() may answer true where
    // "folder" is false.
    return QJsonObject{{QStringLiteral("path"), mPath}, {QStringLiteral("folder"), mFolder}};
}

VXQtPath VXQtPath::fromJsonPayload(const QJsonValue& payload) {
    if (!payload.isObject()) return VXQtPath();
    const QJsonObject object = payload.toObject();
    const QJsonValue path = object.value(QStringLiteral("path"));
    if (!path.isString()) return VXQtPath();
    return VXQtPath(path.toString(), object.value(QStringLiteral("folder")).toBool());
}

QString VXQtStringFromCF(CFStringRef text) {
    return QString::fromStdString(VXCFStringToStd(text));
}

CFStringRef VXQtCreateCFString(const QString& text) {
    return VXCFStringCreateFromStd(text.toStdString());
}
