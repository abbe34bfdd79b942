#pragma once
// The album files of the earlier generation of albums: where they live
// (the "Albums" folder of the per-user application data folder, one
// "<name>.album" file per album, discarded ones under "__trash__"), their
// listing, the import of one file into a catalog album and the export of a
// catalog album into its file. One shared manager per process; it caches
// the albums it wrote by name for the life of the process.
//
// Album names become file names escaped: "/", "\", NUL, control characters,
// "%" and leading dots are written as "%XX" (two upper-case hexadecimal
// digits), so no name leaves the albums folder or hides its file; other
// names map unchanged. albumNameFromPath undoes the escaping.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class BRAlbum;
class VXExploreAlbum;
class VXExploreBaseItem;
class VXExploreService;
class VXExploreServiceSession;

class BRAlbumMgr : public CBaseCore {
public:
    static BRAlbumMgr* instance();

    // -1 when there is no per-user application data folder (out unchanged).
    VXResult albumsFolder(VXQtPath& out);
    // The file of an album name; albumsFolder's code, 1005 for an empty name
    // or a file whose folder would not be the albums folder.
    VXResult albumPath(const QString& name, VXQtPath& out);
    // The name of an album file; empty unless the path ends in ".album".
    static QString albumNameFromPath(const VXQtPath& path);
    // The file name (without ".album") a name is written under.
    static QString fileNameForAlbumName(const QString& name);
    // The album files of the albums folder, sorted by name ignoring case,
    // skipping "__trash__" and files whose name is empty; sub-folders are
    // not searched. 0 with nothing listed when the folder does not exist.
    VXResult albumFiles(QList<VXQtPath>& out);
    // "__trash__" (the caller releases it).
    static CFStringRef trashFolderName();
    // Whether one of the items is named exactly the name.
    static bool containsName(const QString& name, const QList<VXExploreBaseItem*>& items);

    // The cached album of the name (one reference added for the caller);
    // made empty and cached when there is none and create is set, else null.
    BRAlbum* album(const QString& name, bool create);

    // Fills a catalog album from an album file: each photo (catalogued when
    // the catalog does not know it, with its folder) becomes a member of
    // the target album. The first failing catalog step ends the import with
    // its code, before any photo joins the album.
    VXResult readAlbum(VXExploreAlbum* target, const VXQtPath& file, VXExploreService* service,
                       VXExploreServiceSession* session);
    // Writes a catalog album into its file: photos already in the file keep
    // their dates, new ones are stamped now, photos no longer in the album
    // are dropped; the published mark is kept. 1031 without a catalog
    // session, 1030 when the album is missing.
    VXResult writeAlbum(const VXExploreKey& albumKey, VXExploreService* service);

private:
    BRAlbumMgr() = default;
    ~BRAlbumMgr() override;

    QMap<QString, BRAlbum*> mAlbums;
    QMutex mMutex;
};
