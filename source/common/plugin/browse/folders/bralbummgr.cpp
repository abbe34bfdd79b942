/*
 * Carries albums between the catalog and their files in both directions. An import reads the file
 * into a temporary album, turns its paths into catalog keys and writes the member list once. An
 * export merges the catalog's present members into the cached album of that name and saves that.
 * File names use a reversible escaping, so a listed file leads back to its album name. The mutex
 * guards the map of cached albums, and a reference is added under it so that an album can be used
 * after the lock is left.
 */
#include "bralbummgr.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include "bralbum.h"
#include "bralbumitem.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"

namespace {

constexpr const char* kAlbumMgrSource = "source/common/plugin/bralbummgr";
constexpr const char* kExtension = ".album";
constexpr const char* kTrash = "__trash__";

// The percent sign is escaped too, or decoding would be ambiguous: the name "a%2Fb" is written as
// "a%252Fb" and comes back as typed, not as "a/b". A dot counts only while nothing but dots came
// before it.
bool needsEscape(QChar c, int index, bool leadingDots) {
    const ushort u = c.unicode();
    if (u < 0x20 || u == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('%'))
        return true;
    return leadingDots && index >= 0 && c == QLatin1Char('.');
}

// Answers -1 for a character that is no hexadecimal digit, so both digits must be tested before
// they are combined. Lower case is accepted although the escaping writes upper case.
int hexValue(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

int browseDebug() {
    SXSettings* settings = SXSettings::sharedInstance();
    return settings ? settings->browseDebug() : 0;
}

} // namespace

BRAlbumMgr* BRAlbumMgr::instance() {
    // Never destroyed: albums handed out stay valid to the end.
    static BRAlbumMgr* shared = new BRAlbumMgr();
    return shared;
}

// Gives back the one reference the map holds on an album; callers of album() release their own.
BRAlbumMgr::~BRAlbumMgr() {
    for (BRAlbum* album : mAlbums)
        album->Release();
}

VXResult BRAlbumMgr::albumsFolder(VXQtPath& out) {
    const VXQtPath data = VXQtPathUtils::getUserAppDataPath();
    if (data.isEmpty()) return -1;
    out = VXQtPath(data.toString(), true).append(QStringLiteral("Albums"), true);
    return kVXNoErr;
}

QString BRAlbumMgr::fileNameForAlbumName(const QString& name) {
    QString out;
    out.reserve(name.size());
    bool leading = true;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // The flag drops at the first character that is not a dot, before the escape test, so
        // "..a.b" becomes "%2E%2Ea.b" and the later dot stays.
        if (leading && c != QLatin1Char('.')) leading = false;
        // Two digits are enough because the characters escaped here all lie below 0x80.
        if (needsEscape(c, i, leading))
            out += QStringLiteral("%%1").arg(c.unicode() & 0xff, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

// The name is escaped before the path is built, so "../x" gives the file "%2E%2E%2Fx.album" inside
// the folder. The result is written to out only on success; a failure leaves it as it was.
VXResult BRAlbumMgr::albumPath(const QString& name, VXQtPath& out) {
    VXQtPath folder;
    if (VXResult err = albumsFolder(folder)) return err;
    if (name.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    const QString file = fileNameForAlbumName(name) + QLatin1String(kExtension);
    const VXQtPath path = folder.append(file);
    // Whatever the name, its file lies directly in the albums folder.
    if (QDir::cleanPath(QFileInfo(path.toString()).absolutePath()) != QDir::cleanPath(folder.toString())) {
        VXLogWithParams(kVXLogInfo, nullptr, kVXErrBadArgument, "%s: refused album file %s", kAlbumMgrSource,
                        qPrintable(path.toString()));
        return kVXErrBadArgument;
    }
    out = path;
    return kVXNoErr;
}

QString BRAlbumMgr::albumNameFromPath(const VXQtPath& path) {
    const QString file = path.filename();
    if (!file.endsWith(QLatin1String(kExtension))) return QString();
    // Six is the length of ".album".
    const QString escaped = file.left(file.size() - 6);
    QString name;
    name.reserve(escaped.size());
    for (int i = 0; i < escaped.size(); ++i) {
        // Both digits must lie inside the text and be hexadecimal; otherwise the percent sign is
        // kept as an ordinary character. So "50%.album", not written by this class, reads as
        // "50%", while "50%25.album" also reads as "50%".
        if (escaped.at(i) == QLatin1Char('%') && i + 2 < escaped.size() + 0 &&
            hexValue(escaped.at(i + 1)) >= 0 && hexValue(escaped.at(i + 2)) >= 0) {
            name += QChar(hexValue(escaped.at(i + 1)) * 16 + hexValue(escaped.at(i + 2)));
            i += 2;
        } else {
            name += escaped.at(i);
        }
    }
    return name;
}

// Appends to the list without clearing it, so a caller that wants only these files passes an empty
// one.
VXResult BRAlbumMgr::albumFiles(QList<VXQtPath>& out) {
    VXQtPath folder;
    if (VXResult err = albumsFolder(folder)) return err;
    QDir dir(folder.toString());
    if (!dir.exists()) return kVXNoErr;
    const QStringList entries = dir.entryList(QDir::NoFilter, QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : entries) {
        if (entry == QLatin1String(".") || entry == QLatin1String("..")) continue;
        const VXQtPath path = folder.append(entry);
        if (path.toString().contains(QLatin1String(kTrash))) continue;
        if (!entry.endsWith(QLatin1String(kExtension))) continue;
        if (QFileInfo(path.toString()).isDir()) continue;
        // A file called just ".album" has nothing before its extension and so names no album.
        if (albumNameFromPath(path).isEmpty()) continue;
        out.append(path);
    }
    return kVXNoErr;
}

CFStringRef BRAlbumMgr::trashFolderName() {
    return CFStringCreateWithCString(nullptr, kTrash, kCFStringEncodingUTF8);
}

// The comparison is exact, so names that differ only in case are different; null entries are
// skipped.
bool BRAlbumMgr::containsName(const QString& name, const QList<VXExploreBaseItem*>& items) {
    for (const VXExploreBaseItem* item : items)
        if (item && item->name() == name) return true;
    return false;
}

// The lookup and the insert happen under one lock, so two threads asking for the same new name get
// the same album. The map keeps the first reference and the caller must release the one added
// here.
BRAlbum* BRAlbumMgr::album(const QString& name, bool create) {
    QMutexLocker lock(&mMutex);
    BRAlbum* found = mAlbums.value(name);
    if (!found && create) {
        found = new BRAlbum();
        mAlbums.insert(name, found);
    }
    if (found) found->AddRef();
    return found;
}

VXResult BRAlbumMgr::readAlbum(VXExploreAlbum* target, const VXQtPath& file, VXExploreService* service,
                               VXExploreServiceSession* session) {
    (void)session; // every read is of the catalog as it is now
    if (!target || !service) return VX_LOG_EVENT(kVXErrNullObject);
    QElapsedTimer timer;
    timer.start();
    auto* album = new BRAlbum();
    VXResult err = album->read(file);
    QList<VXExploreKey> keys;
    if (!err) {
        QList<BRAlbumItem*> items;
        // These pointers are borrowed from the album, which is why it is released only after the
        // loop is done with them.
        album->items(items);
        for (BRAlbumItem* item : items) {
            const VXQtPath path = item->path();
            if (path.isEmpty()) continue;
            VXExploreKey key;
            err = service->keyFromPath(path, &key);
            if (err == kVXErrNotFound) {
                // Not catalogued yet: catalogue it with its folder. A file
                // the catalog does not keep (gone, or not a photo) is left
                // out.
                err = service->makePhoto(path, &key);
                // The code has to be cleared before going on. If the last photo of the file were
                // gone, its "not found" would otherwise outlive the loop and stop the whole
                // import, though the other photos were resolved.
                if (err == kVXErrNotFound) {
                    err = kVXNoErr;
                    continue;
                }
            }
            if (err) break;
            if (!service->isPhotoAnalog(key)) continue;
            keys.append(key);
        }
    }
    if (!err && !keys.isEmpty()) {
        // One write of the album's member list makes every photo a member
        // (and so gives each photo its membership): nothing joins the album
        // when a step above failed.
        VXExploreItemLocker lock(target);
        for (const VXExploreKey& key : keys)
            target->addItem(key);
    }
    // Runs after the item lock is released. With no keys the target is not written at all, and an
    // empty album file imports as a success.
    if (!err && !keys.isEmpty()) err = service->update(target, kVXExploreWriteAlbum, QString());
    album->Release();
    if (browseDebug() != 0)
        VXLog("BRAlbumMgr::readAlbum[INFO]: time %.02f ms.\n", timer.nsecsElapsed() / 1000000.0);
    return err;
}

VXResult BRAlbumMgr::writeAlbum(const VXExploreKey& albumKey, VXExploreService* service) {
    if (!service) return VX_LOG_EVENT(kVXErrNullObject);
    QElapsedTimer timer;
    timer.start();
    // From here on references are held, so a failure is carried in err to the releases at the end
    // instead of returning early.
    VXExploreServiceSession* session = service->makeSession();
    if (!session) return VX_LOG_EVENT(1031);
    VXExploreAlbum* catalogAlbum = nullptr;
    VXResult err = service->readAlbumCopy(albumKey, &catalogAlbum);
    if (!err && !catalogAlbum) err = VX_LOG_EVENT(1030);
    VXQtPath file;
    if (!err) err = albumPath(catalogAlbum->name(), file);
    BRAlbum* cached = nullptr;
    if (!err) {
        QMutexLocker lock(&mMutex);
        cached = mAlbums.value(catalogAlbum->name());
        if (!cached) {
            // First write of this name in this run: start from the file as
            // it is, so its dates and published mark survive a restart.
            cached = new BRAlbum();
            if (QFileInfo::exists(file.toString())) {
                const VXResult read = cached->read(file);
                if (read)
                    VXLogWithParams(kVXLogInfo, nullptr, read, "%s: %s is written anew", kAlbumMgrSource,
                                    qPrintable(file.toString()));
            }
            mAlbums.insert(catalogAlbum->name(), cached);
        }
        // Added while the mutex is still held, so the album stays alive for the merge and the save
        // below.
        cached->AddRef();
        cached->setName(catalogAlbum->name());
    }
    QSet<QString> noted;
    // An empty catalog album skips this block and leaves the set empty, so the clean-up below
    // takes every photo out and the file is saved with no photos.
    if (!err && catalogAlbum->itemCount() > 0) {
        QList<VXExploreKey> children;
        {
            VXExploreItemLocker lock(catalogAlbum);
            children = catalogAlbum->getChildren();
        }
        QList<VXExploreBaseItem*> items;
        err = service->readCopy(children, kVXExploreReadWithoutMetadata, &items);
        const QDateTime now = QDateTime::currentDateTime();
        // The loop runs on after a failed read because each copy returned must still be released.
        // The cached photos are then left alone and the file is not saved.
        for (VXExploreBaseItem* item : items) {
            if (!err && !item->path().isEmpty()) {
                noted.insert(item->path().toString());
                cached->addPath(item->path(), now);
            }
            item->Release();
        }
    }
    if (!err) {
        QList<VXQtPath> paths;
        cached->paths(paths);
        // Walks a copy of the paths, so removing from the album is no problem. If the file held A
        // and B and the catalog holds B and C, the merge gives A, B, C and this step drops A; B
        // keeps its old date and C has today's.
        for (const VXQtPath& path : paths)
            if (!noted.contains(path.toString())) cached->removePath(path);
        VXQtPath folder;
        // The first export may find no albums folder yet, and the save needs it for its file;
        // mkpath also succeeds when the folder exists.
        if (albumsFolder(folder) == kVXNoErr) QDir().mkpath(folder.toString());
        err = cached->save(file);
    }
    if (browseDebug() != 0)
        VXLog("BRAlbumMgr::writeAlbum[INFO]: time %.02f ms.\n", timer.nsecsElapsed() / 1000000.0);
    if (cached) cached->Release();
    session->Release();
    if (catalogAlbum) catalogAlbum->Release();
    return err;
}
