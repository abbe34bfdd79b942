#include "VXExploreMessages.h"

#include <QSet>

#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXSQLiteDatabase.h"

uint32_t VXExploreServiceChange::categories() const {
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
    if (!s.next()) return VXExploreKey();
    VXExploreKey k(s.text(0), VXExploreKey::kOriginCatalog, s.int32(1));
    k.setGuid(true);
    return k;
}

VXExploreMetadataDelta VXExploreMetadataDeltaOf(VXSQLiteDatabase& db, const QString& guid,
                                                const VXExploreMetadataProperties& next) {
    VXExploreMetadataDelta delta;
    QStringList before;
    {
        VXSQLiteStatement s = db.prepare("SELECT orientation, keywords FROM metadata WHERE item_guid = ?");
        s.bind(1, guid);
        if (s.next()) {
            delta.orientationChanged = s.int32(0) != next.orientation;
            const QString stored = s.text(1);
            if (!stored.isEmpty()) before = stored.split(QChar('\n'));
        } else {
            delta.orientationChanged = next.orientation != 0;
        }
    }
    // The keywords this write adds to the photo, each once.
    QSet<QString> seen(before.begin(), before.end());
    QStringList added;
    for (const QString& keyword : next.keywords) {
        if (keyword.isEmpty() || seen.contains(keyword)) continue;
        seen.insert(keyword);
        added.append(keyword);
    }
    if (added.isEmpty()) return delta;
    // A few are looked up one by one; many (a photo's first read, a long
    // list pasted) with one pass over the other photos' lists, so a write
    // never scans the catalog once per keyword.
    constexpr int kLookupsBeforeOnePass = 16;
    if (added.size() > kLookupsBeforeOnePass) {
        QSet<QString> elsewhere;
        VXSQLiteStatement all = db.prepare("SELECT keywords FROM metadata WHERE item_guid <> ? AND "
                                           "keywords IS NOT NULL AND keywords <> ''");
        all.bind(1, guid);
        while (all.next())
            for (const QString& k : all.text(0).split(QChar('\n')))
                elsewhere.insert(k);
        if (all.error()) return delta;
        for (const QString& keyword : added)
            if (!elsewhere.contains(keyword)) delta.newKeywords.append(keyword);
        return delta;
    }
    // Keywords are kept one per line; a whole-line match (instr on the
    // newline-framed list) takes user text literally, with no pattern
    // characters to escape.
    VXSQLiteStatement other =
        db.prepare("SELECT 1 FROM metadata WHERE item_guid <> ? AND "
                   "instr(char(10) || keywords || char(10), char(10) || ? || char(10)) > 0 "
                   "LIMIT 1");
    for (const QString& keyword : added) {
        other.reset();
        other.bind(1, guid).bind(2, keyword);
        if (!other.next() && !other.error()) delta.newKeywords.append(keyword);
    }
    return delta;
}
