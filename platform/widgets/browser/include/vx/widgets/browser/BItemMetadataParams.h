#pragma once
// What a grid cell shows of a photo's metadata: its rating, like state and
// colour label, and the badges a metadata delegate fills. The same record
// carries a metadata edit from the grid (a field left at -1 or a null value
// is unchanged; an edit never carries badges).

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>

// The like state of a photo: 0 neither, 1 disliked, 2 liked.
enum BrowserItemUserFlag : int32_t {
    kBrowserItemUserFlagNone = 0,
    kBrowserItemUserFlagDisliked = 1,
    kBrowserItemUserFlagLiked = 2,
};
Q_DECLARE_METATYPE(BrowserItemUserFlag)

struct BItemMetadataParams {
    // Stars 0 ... 5; -1 unchanged or unknown.
    int32_t rating = -1;
    // A BrowserItemUserFlag; -1 unchanged or unknown.
    int32_t likeState = -1;
    // The colour label's name (a text); null unchanged, an empty text none.
    QVariant value;
    // The label's colour as the catalog names it, and two texts callers
    // may use.
    QString colorText;
    QString text1;
    QString text2;

    // Badges (read only, from a metadata delegate).
    bool layered = false;       // a layered document (several layers)
    bool version = false;       // a version of a photo
    bool groupedJpg = false;    // a JPEG shown grouped with the (raw) photo
    bool migrated = false;      // migrated from the catalog application
    int32_t edited = 0;         // 1: the photo has edit settings
    bool video = false;         // a video
    bool cloudSynced = false;   // synced by the cloud-sync service
    bool cloudOriginal = false; // its original is available in the cloud
    bool settingsFlag = false;  // the owner's further settings flag

    // Pickers with check boxes (the import grids, find similar): -1 the
    // cell has no box (in an edit: unchanged), 0 unchecked, 1 checked; and
    // the mark of a photo imported before.
    int32_t checked = -1;
    bool duplicate = false;

    bool operator==(const BItemMetadataParams& o) const {
        return rating == o.rating && likeState == o.likeState && value == o.value &&
               colorText == o.colorText && text1 == o.text1 && text2 == o.text2 && layered == o.layered &&
               version == o.version && groupedJpg == o.groupedJpg && migrated == o.migrated &&
               edited == o.edited && video == o.video && cloudSynced == o.cloudSynced &&
               cloudOriginal == o.cloudOriginal && settingsFlag == o.settingsFlag && checked == o.checked &&
               duplicate == o.duplicate;
    }
    bool operator!=(const BItemMetadataParams& o) const { return !(*this == o); }
};
Q_DECLARE_METATYPE(BItemMetadataParams)
