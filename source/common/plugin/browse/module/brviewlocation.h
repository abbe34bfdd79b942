#pragma once
// Where the browse module is looking: a catalogued folder, an album, a smart
// album, one of the top views or a cloud-sync item. The browse controller
// keeps the current one; the settings keep the last one between runs in its
// saved form, a small XML property-list dictionary ("LocationType", "Path",
// "ExploreKey", "SmartAlbum").

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class VXExploreSmartAlbum;

class BRViewLocation : public CBaseCore {
public:
    enum LocationType : int32_t {
        kNone = 0,
        kFolder = 1,
        kAlbum = 2,
        kSmartAlbum = 3,
        kAllCatalogedFolders = 4,
        kAllAlbums = 5,
        kDrives = 6,
        kCloudSource = 7,
        kNimbrelItem = 9,
    };

    BRViewLocation() = default;

    // The saved form; empty when the XML cannot be made (logged), which
    // restores as an empty location.
    QByteArray getData() const;
    // Reads a saved form: 0; 1002 for bytes that cannot be wrapped; 1003 for
    // bytes that are not an XML property list with a dictionary at its root.
    // Nothing changes on failure; fields whose keys are absent keep theirs.
    VXResult setData(const QByteArray& data);

    // The key with type folder (valid key) or none; the smart album goes.
    void setKey(const VXExploreKey& key);
    // The key with type album (valid key) or none; the smart album goes.
    void setAlbumKey(const VXExploreKey& key);
    // The key and the type as given; the smart album goes.
    void setKeyAndType(const VXExploreKey& key, int32_t type);
    // Holds the album (a reference) in place of the previous one: type smart
    // album, or none for null. Answers the type.
    int32_t setSmartAlbum(VXExploreSmartAlbum* album);
    // The smart album with a reference for the caller, or null: looked up by
    // the saved name on first ask, then kept.
    VXExploreSmartAlbum* smartAlbum();

    int32_t locationType() const { return mLocationType; }
    VXExploreKey key() const { return mKey; }
    QString smartAlbumName() const { return mSmartAlbumName; }
    // The saved folder path (folder locations).
    VXQtPath savedPath() const { return mPath; }
    void setPath(const VXQtPath& path) { mPath = path; }
    // The path of the item the key names, read from the catalog; empty
    // without a valid key, a catalog or the item.
    VXQtPath path() const;

    // The location type of a catalog item: folder 1, album 2, smart album 3,
    // a cloud-sync object (or a key of the cloud-sync origin) 9, anything
    // else 0. 1063 without a catalog service; the read's code otherwise.
    static VXResult locationTypeForKey(const VXExploreKey& key, int32_t* type);

protected:
    ~BRViewLocation() override;

private:
    void dropSmartAlbum();

    int32_t mLocationType = kNone;
    VXExploreKey mKey;
    VXExploreSmartAlbum* mSmartAlbum = nullptr;
    QString mSmartAlbumName;
    VXQtPath mPath;
};

inline void BRViewLocationRelease(BRViewLocation* location) {
    if (location) location->Release();
}
using BRViewLocationOwner = VXHandle<BRViewLocation*, BRViewLocationRelease>;
