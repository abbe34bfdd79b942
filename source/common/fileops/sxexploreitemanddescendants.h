#pragma once
// What the catalog knew about a photo or folder before a file operation took
// it off the disk (a recycle, or the file a Replace set aside), so that
// bringing the file back brings its catalog life back too: the records of
// the item and of everything below it (a folder's folders and photos, each
// photo's versions, with their labels, ratings and other fields), each
// photo's edit settings, the albums that held each item (at its place among
// their members) and the folders whose cover it was.
//
// capture reads before the catalog forgets the item; restore writes the
// records back under their own GUIDs (so settings and albums that name them
// find them again), then the settings that went missing meanwhile, the
// album memberships and the covers. A failed capture keeps what was read;
// a failed restore keeps the records written so far and skips the covers.
//
// A snapshot is a value: copies share the records (each copy holds one
// reference on every record). It is used on the thread of the operation
// that captures or restores it and takes no lock of its own.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class VXExploreBaseItem;
class VXExploreService;

// A folder whose cover (preview photo) may change when a photo goes, and
// the cover it had.
struct SXPreserveContainerPreview {
    VXExploreKey container;
    VXExploreKey previewKey;
    // Reads the container's cover now.
    VXResult load(VXExploreService* catalog, const VXExploreKey& container);
};

class SXExploreItemAndDescendants {
public:
    // An item's place among an album's members.
    struct Membership {
        QString itemGuid;
        VXExploreKey album;
        int32_t position = 0;
    };

    SXExploreItemAndDescendants() = default;
    SXExploreItemAndDescendants(const SXExploreItemAndDescendants& other);
    SXExploreItemAndDescendants& operator=(const SXExploreItemAndDescendants& other);
    ~SXExploreItemAndDescendants();

    // Takes the snapshot of the item at a path and everything below it.
    // 1005 without a path, 1036 without a catalog; a path the catalog does
    // not know leaves the snapshot empty and answers 0.
    VXResult capture(const VXQtPath& location);
    // Writes the snapshot back. 1036 without a catalog.
    VXResult restore();

    // Gives the copy of a photo (catalogued already) what its source has in
    // the catalog: its fields (label, rating, keywords...), its edit
    // settings, its versions with theirs, and its albums (just after the
    // source). Nothing for a source the catalog does not know.
    static VXResult carry(const VXQtPath& source, const VXQtPath& copy);
    // The same for a folder copied whole: when the catalog knows the source
    // folder, the copy is catalogued (its folders, photos and videos), and
    // every photo and video below the source at any depth gives what it has
    // to its copy at the same place below the copy; each folder's copy takes
    // its colour label and, with childOrder (a copy, not a duplicate), the
    // user's order of its children. A photo that fails does not stop the
    // others; the first failure is answered.
    static VXResult carryFolder(const VXQtPath& sourceFolder, const VXQtPath& copyFolder,
                                bool childOrder = true);

    bool isEmpty() const { return mItems.isEmpty(); }
    const QList<VXExploreBaseItem*>& items() const { return mItems; }
    const QList<Membership>& memberships() const { return mMemberships; }
    const QList<SXPreserveContainerPreview>& containerPreviews() const { return mPreviews; }
    // A photo's edit settings by its GUID: each stored key's archive.
    const QMap<QString, QMap<QString, QByteArray>>& settings() const { return mSettings; }

private:
    void releaseItems();

    QList<VXExploreBaseItem*> mItems;
    QMap<QString, QMap<QString, QByteArray>> mSettings;
    QList<Membership> mMemberships;
    QList<SXPreserveContainerPreview> mPreviews;
};
