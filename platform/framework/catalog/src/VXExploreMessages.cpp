/*
 * Builds change records for catalog writes and sorts them into broad categories for listeners. The
 * helpers that take a database only read from it: they find an item's parent and work out what a
 * metadata write is about to change. That comparison is with the stored rows, so it has to run
 * before the write replaces them.
 */
#include "VXExploreMessages.h"

#include <QSet>

#include "VXExploreCatalogScope.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXSQLiteDatabase.h"

uint32_t VXExploreServiceChange::categories() const {
    // An album changes the album list besides being an item, so adding one yields both kItemsAdded
    // and kAlbumsChanged, where a photo yields the first alone.
    const bool album = kind == kVXExploreItemStaticAlbum || kind == kVXExploreItemSmartAlbum;
    switch (type) {
    case kVXExploreChangeAdded:
        return kItemsAdded | (album ? kAlbumsChanged : 0u);
    case kVXExploreChangeUpdated:
    case kVXExploreChangeMetadata:
    case kVXExploreChangeSettings:
        return kItemsUpdated | (album ? kAlbumsChanged : 0u);
    case kVXExploreChangeRemoved:
    case kVXExploreChangeGone:
        return kItemsRemoved | (album ? kAlbumsChanged : 0u);
    case kVXExploreChangeAlbumContents:
    case kVXExploreChangeSmartAlbums:
        return kAlbumsChanged;
    case kVXExploreChangeKeyword:
        return kKeywords;
    case kVXExploreChangeCatalogReset:
        return kCatalogReset;
    default:
        return kOther;
    }
}

// Each write bit maps to one change flag and several bits combine; bits without a row in the table
// add nothing.
uint32_t VXExploreChangeFlagsForWrite(uint32_t fieldMask) {
    static constexpr struct {
        uint32_t write;
        uint32_t flag;
    } kMap[] = {
        {kVXExploreWriteName, kVXExploreFlagName},
        {kVXExploreWriteLocation, kVXExploreFlagLocation},
        {kVXExploreWriteDates, kVXExploreFlagDates},
        {kVXExploreWriteDeleted, kVXExploreFlagDeleted},
        {kVXExploreWriteAlbum, kVXExploreFlagContents},
        {kVXExploreWriteCloud, kVXExploreFlagNimbrel},
        {kVXExploreWriteProperties, kVXExploreFlagMetadata},
        {kVXExploreWriteDimensions, kVXExploreFlagDimensions},
        {kVXExploreWriteFileFacts, kVXExploreFlagFileFacts},
        {kVXExploreWriteFolder, kVXExploreFlagFolderState},
    };
    uint32_t flags = 0;
    for (const auto& m : kMap)
        if (fieldMask & m.write) flags |= m.flag;
    return flags;
}

VXExploreServiceChange VXExploreMakeChange(int32_t type, const VXExploreKey& key, uint32_t flags,
                                           const QString& context) {
    VXExploreServiceChange c;
    c.type = type;
    // The kind repeats the key's item type because categories() reads it to recognise albums.
    c.kind = key.itemType();
    c.key = key;
    c.guid = key.value();
    c.flags = flags;
    c.context = context;
    return c;
}

VXExploreKey VXExploreParentKey(VXSQLiteDatabase& db, const QString& guid) {
    VXSQLiteStatement s =
        db.prepare("SELECT p.guid, p.type FROM items i JOIN items p ON p.guid = i.parent_guid "
                   "WHERE i.guid = ?");
    s.bind(1, guid);
    // The inner join gives no row for an unknown item and for one without a parent, so both return
    // a default key.
    if (!s.next()) return VXExploreKey();
    VXExploreKey k(s.text(0), VXExploreKey::kOriginCatalog, s.int32(1));
    k.setGuid(true);
    return k;
}

VXExploreMetadataDelta VXExploreMetadataDeltaOf(VXSQLiteDatabase& db, const QString& guid,
                                                const VXExploreMetadataProperties& next) {
    VXExploreMetadataDelta delta;
    {
        VXSQLiteStatement s = db.prepare("SELECT orientation FROM metadata WHERE item_guid = ?");
        s.bind(1, guid);
        // Without a stored row the old orientation counts as 0: a new value of 6 is a change, a
        // new value of 0 is not.
        delta.orientationChanged = s.next() ? s.int32(0) != next.orientation : next.orientation != 0;
    }
    // The keywords this write brings that the master keyword list does not
    // hold yet (it joins them as the record is written): the photo's paths
    // and plain keywords, not the single levels of its flat list. One
    // indexed look-up each.
    const QStringList keywords =
        VXExploreHierarchicalKeywordsModel::photoKeywords(next.keywords, next.hierarchicalKeywords);
    if (keywords.isEmpty()) return delta;
    // A photo only browsed brings none (see writeMetadataRow).
    bool inside = false;
    // A failed check is treated like an item outside the catalog: the orientation result stands
    // and no keywords are reported.
    if (VXExploreItemInsideCatalog(db, guid, &inside) != kVXNoErr || !inside) return delta;
    VXSQLiteStatement known = db.prepare("SELECT 1 FROM keyword_list WHERE path = ?");
    for (const QString& keyword : keywords) {
        // One prepared statement serves the whole loop, so it is reset before each new binding.
        known.reset();
        known.bind(1, keyword);
        // No row means a new keyword only when the look-up itself succeeded; after an error the
        // keyword is left out.
        if (!known.next() && !known.error()) delta.newKeywords.append(keyword);
    }
    return delta;
}
