#pragma once
// The folders of the maker's products on this machine (XDG locations).

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "vx/core/VXFileMgr.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class VXQtPathUtils {
public:
    // Per-user data: $XDG_DATA_HOME/Varnel/<product>[/<sub>]; created (user
    // only) when create is set.
    static VXQtPath getUserAppDataPathForProduct(const QString& productName, const QString& sub, bool create);
    static VXQtPath getUserAppDataPath(); // $XDG_DATA_HOME/Varnel
    // Shared data installed with the product: the first existing
    // <data dir>/Varnel/<product> of $XDG_DATA_DIRS, else the first candidate.
    static VXQtPath getSystemDataPathForProduct(const QString& productName);
    // What every product of the maker shares ("Common"): the user's own
    // (made when missing) or the one installed on the machine.
    static VXQtPath getCommonFolderPath(bool user);
    static VXQtPath picturesPath();
    // A folder a file dialog can start in: `folder` when it is there, else
    // the home folder. A new account may have no Pictures or Documents
    // folder yet, and a dialog given a missing folder opens in whatever
    // folder the program was started from.
    static QString existingFolderOrHome(const QString& folder);
    static VXQtPath desktopPath();

    // The folder of factory content (presets, textures shipped apart from
    // the program), set at start-up from the configuration.
    static void setFactoryContentLocation(const VXQtPath& path);
    static VXQtPath factoryContentLocation();

    // Whether the photo is a raw file of the first tier: a raw suffix,
    // and the raw layer opens the file and knows its camera's colour
    // matrix, so its own Kelvin white balance applies. Reads the file's
    // header.
    static bool isRawTier1(const VXQtPath& photo);

    // Whether path is folder or lies below it, comparing whole components
    // of the cleaned paths: "/a/b" holds "/a/b/c" but not "/a/bc".
    static bool isPathInsideFolder(const QString& path, const QString& folder);

    // A small settings file read whole through VXFileMgr::readSmallFile: 0;
    // 2 when nothing is there (not logged); 1005 for a file that is not a
    // regular one or is longer than maxBytes, and 1201 when it cannot be
    // read, both logged under `category` with the path and the reason.
    static VXResult readSmallFile(const QString& path, QByteArray* out, const char* category,
                                  uint64_t maxBytes = VXFileMgr::kSmallFileMaxBytes);

    // Whether the text holds a control character (U+0000 to U+001F, U+007F
    // to U+009F). No name a user types or a pattern makes (a file, a
    // folder level, a preset) may hold one: it would reach a file name, a
    // log line or a reply to a peer as it is.
    static bool holdsControlCharacter(const QString& text);
    // The text with every control character shown as "<U+001B>", for
    // messages and the log.
    static QString visibleControlCharacters(const QString& text);

    // A path in the same folder with the same extension that names nothing
    // yet: the path itself when it is free, else (with numbering)
    // "<base>-1.<ext>", "<base>-2.<ext>", ... (through uniqueBaseName).
    // Without numbering a taken path gives an empty one. Nothing is created, so a caller that writes later
    // must still expect to meet a file made meanwhile.
    static VXQtPath createPathWithUniqueName(const VXQtPath& path, bool numbering);

    // A free name in `folder`: the base itself when, for every suffix, no
    // item "<base>.<suffix>" (or "<base>" for an empty suffix) is on disk
    // (dangling links count) and none is among `taken` (names or whole
    // paths), else "<base> N" for the first such N from firstNumber on.
    // Every "keep both" and "save beside" of the program names through here.
    static QString uniqueBaseName(const QString& folder, const QString& baseName, const QStringList& suffixes,
                                  const QStringList& taken = {}, int firstNumber = 2,
                                  Qt::CaseSensitivity takenCase = Qt::CaseSensitive,
                                  const QString& separator = QStringLiteral(" "));
    // The path of a new item named after `name` in the folder: a file keeps
    // its extension ("a.jpg" -> "a 2.jpg"), a folder is numbered as a whole.
    static VXQtPath createPathWithUniqueName(const VXQtPath& folder, const QString& name, bool isFile);

    // --- File operations. Results are the codes of VXResult.h (2 not found,
    // 5 access denied, 32/33 busy, 80 exists, 112 disk full, 1007 cancelled).
    // Failures are logged where they are detected, except "not found" and
    // "exists", which callers test as answers.
    using CancelCheck = std::function<bool()>;

    // Copies a file (or a folder with everything in it) to `target`, which
    // must not exist: the copy is written under a hidden temporary name in
    // the target's folder, synced, given the source's permissions and times,
    // and only then renamed to its name, so no partial file ever stands
    // there. `cancelled` is asked before every chunk; a cancel removes the
    // temporary copy and returns 1007. Links inside a folder are copied as
    // links, never followed. With kCallerSyncs the copy and its folder are
    // not synced one by one: the caller syncs them (syncItem of each copy
    // and of the folders they went into, or syncFileSystem) for a batch of
    // copies before anything relies on them, so such copies belong in a folder of the caller's own that a
    // crash may leave holding files whose bytes never reached the disk.
    // kPrivateCallerSyncs is kCallerSyncs for a file copied into a private
    // folder no one else reads (an import's working folder): it is written
    // straight under its name, without the temporary and its rename (two
    // journalled changes of the folder fewer); a copy that fails or is
    // cancelled is removed, one cut short by a kill stays for the folder's
    // owner to remove with the folder. A kCallerSyncs copy starts on its
    // way to the disk as it is made; a kPrivateCallerSyncs one is left to
    // its caller (startWriteback), who may do that off the copying thread.
    enum class Durability { kSynced, kCallerSyncs, kPrivateCallerSyncs };
    static VXResult copyFile(const VXQtPath& source, const VXQtPath& target,
                             const CancelCheck& cancelled = {}, Durability durability = Durability::kSynced);
    // Starts writing a file's bytes to its disk without waiting for them, so
    // the later sync of its file system finds less left to write; false when
    // the file cannot be opened.
    static bool startWriteback(const VXQtPath& file);
    // Writes every change of the file system that holds `path` to its disk
    // (syncfs): file bytes, names and renames alike.
    static VXResult syncFileSystem(const VXQtPath& path);
    // Writes one file's bytes and attributes to its disk (fsync), or, for a
    // folder, its entries: the names made in it, renamed into it or out of
    // it. Unlike syncFileSystem it waits for nothing that other programs
    // left unwritten on the same disk. Never follows a link.
    static VXResult syncItem(const VXQtPath& path);
    // Moves without replacing anything at `target` (80). Across file systems
    // the item is copied as above and the source removed after the copy is in
    // place; a cancel leaves the source untouched. A folder whose copy stands
    // complete but whose source cannot be removed whole stays moved: every
    // source entry that can go goes, the rest is named in `leftBehind`
    // (path and the reason in words, one log line each) and the answer is
    // 1086. While a folder's source is removed it carries a hidden
    // temporary name (VXFileMgr::kTempPrefix), so a kill then leaves every
    // file once where a user looks (its complete copy at the target; the
    // rest is removed by the next writer into the source's folder); what
    // stays gets its own name back. A file that cannot be removed stays at
    // its source and its copy goes, so it exists once.
    using LeftBehind = QList<QPair<QString, QString>>;
    static VXResult moveFile(const VXQtPath& source, const VXQtPath& target,
                             const CancelCheck& cancelled = {}, LeftBehind* leftBehind = nullptr);
    // Deletes a file, link or folder for good. A link is removed, never
    // followed, also inside a folder.
    static VXResult deleteItem(const VXQtPath& path);
    // Makes one folder; 80 when something stands there, 2 without a parent.
    static VXResult createFolder(const VXQtPath& path);
    // The same for a folder named by its file URL (1005 for any other URL).
    static VXResult createDirectory(const QUrl& url);
    // An existing folder (a link to one does not count).
    static bool isFolder(const QString& platformPath);
    // What stands at a path (a link followed, as QFileInfo does): its size
    // and last modification in UTC, to the millisecond, from one stat and
    // without QFileInfo::lastModified()'s turns through the local zone
    // (each one reads the zone's file); false when nothing stands there.
    static bool fileStatus(const QString& platformPath, qint64* size, QDateTime* modifiedUtc);
    // The item is a mounted volume: its device differs from its folder's.
    static bool isMountPoint(const VXQtPath& path);
    // 0 for a name a new file or folder may take; 123 for an empty name, ".",
    // "..", or one holding "/" or NUL; 206 for one over 255 bytes.
    static VXResult checkNewName(const QString& name);

    // The desktop trash (platform/os VXTrash). recyleItem keeps the spelling
    // the file operations call it by.
    static bool canRecycleItem(const VXQtPath& path);
    static bool canRecycleItems(const QList<VXQtPath>& paths);
    static VXResult recyleItem(const VXQtPath& path, VXQtPath* recycledPath);
    static VXResult restoreRecycledItem(const VXQtPath& formerPath, const VXQtPath& recycledPath);

    // Many items to the trash with one sync of their info files instead of
    // one each (VXTrash::reserve): the batch reserves room for the paths it
    // is made with; recycle() then moves a reserved item in, and any other
    // path through recyleItem. What is not moved in is released when the
    // batch goes. One thread.
    class RecycleBatch {
    public:
        explicit RecycleBatch(const QList<VXQtPath>& paths);
        ~RecycleBatch();
        RecycleBatch(const RecycleBatch&) = delete;
        RecycleBatch& operator=(const RecycleBatch&) = delete;
        VXResult recycle(const VXQtPath& path, VXQtPath* recycledPath);

    private:
        struct Reserved;
        std::unique_ptr<Reserved> mReserved;
    };
};

// The name the file commands make a folder by.
inline VXResult VXFileMgrCreateDirectory(const QUrl& url) {
    return VXQtPathUtils::createDirectory(url);
}
