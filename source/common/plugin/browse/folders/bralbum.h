#pragma once
// An album of the earlier generation, as its ".album" file holds it: a
// name, a published mark and its photos in order. The file is an XML
// property list:
//
//   "AlbumName"       string
//   "AlbumPublished"  boolean
//   "AlbumPhotoList"  array of dictionaries, one per photo:
//       "AlbumPhotoPathKey"  the photo's VXBookmark saved bytes as
//                            lower-case hexadecimal text
//       "AlbumPhotoAddDate"  the date added, in Qt's text date form
//
// Reference counted. The item list is guarded by the album's read-write
// lock, so one album may be listed on one thread while another adds to it.

#include <QDateTime>
#include <QList>
#include <QReadWriteLock>
#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class BRAlbumItem;

class BRAlbum : public CBaseCore {
public:
    // Larger album files are refused when read (1005): a real album of a
    // hundred thousand photos is a few tens of megabytes.
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

    BRAlbum() = default;

    // Reads an album file into this (new, empty) album. The file's read
    // failure is answered as it is; a file that is not a property-list
    // dictionary reads as an album without photos (0, one log line). Entries
    // whose bookmark does not load are dropped, each logged, and the others
    // are read: 0 once the dictionary was read.
    VXResult read(const VXQtPath& file);
    // Writes the album to its file through a temporary file renamed over it,
    // so a failed write leaves the file as it was. 1002 when the photo list
    // cannot be made, 1005 when no XML can be made (nothing is written), the
    // file's write failure otherwise.
    VXResult save(const VXQtPath& file);

    // A shallow copy of the item list (no references added; valid while the
    // album lives and nothing is removed).
    VXResult items(QList<BRAlbumItem*>& out);
    // The path of every item in album order (empty paths included).
    void paths(QList<VXQtPath>& out);
    // The first item whose path equals the path, or null.
    BRAlbumItem* itemForPath(const VXQtPath& path);
    // Appends a photo stamped with the date; nothing for an empty path or a
    // path the album holds already (its date stays).
    void addPath(const VXQtPath& path, const QDateTime& added);
    // Takes the first item of the path out; false when there was none.
    bool removePath(const VXQtPath& path);
    int count();

    QString name() const { return mName; }
    void setName(const QString& name) { mName = name; }
    bool published() const { return mPublished; }
    void setPublished(bool published) { mPublished = published; }

protected:
    ~BRAlbum() override;

private:
    QList<BRAlbumItem*> mItems;
    QReadWriteLock mLock;
    QString mName;
    bool mPublished = false;
};
