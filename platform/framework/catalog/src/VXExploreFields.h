#pragma once
// The item fields browsing reads and writes beyond the first catalog's
// (file facts, cloud-sync fields, folder roots and counters, the sidecar
// conflict mark) and the helpers the service's source files share to read
// and write them. Private to the catalog library.

#include <QDateTime>
#include <QList>
#include <QString>

#include <string_view>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreServiceChange.h"

class VXExploreService;
class VXSQLiteDatabase;
class VXSQLiteStatement;

// The columns the item reads add after the first catalog's, in the order
// VXExploreFieldsAccess::read takes them (a literal, so the item read's
// statement is one constant).
#define VX_EXPLORE_FIELD_COLUMNS                                                                             \
    ", i.processing_state, i.photo_kind, i.raw_tier, i.layer_count, i.sidecar_conflict, i.nimbrel_state, "   \
    "i.nimbrel_policy, i.nimbrel_client, i.nimbrel_root, i.catalog_root, i.watched_root, i.catalog_count, "  \
    "i.watch_count, i.preview_policy, i.preview_photo_guid, "                                                \
    "(SELECT pp.type FROM items pp WHERE pp.guid = i.preview_photo_guid), i.favorite, i.display_color, "     \
    "i.missing, i.nimbrel_refs, i.album_published, (SELECT pa.type FROM items pa WHERE pa.guid = "           \
    "i.parent_guid), i.published_service, i.lr_match_score, i.lr_match_generations, i.meets_catalog_size "

struct VXExploreFieldsAccess {
    // Fills an item from a row whose added columns start at `first`.
    static void read(const VXSQLiteStatement& s, int first, VXExploreBaseItem* item);
    // Inside the caller's transaction: writes the added fields of the
    // groups in fieldMask (all of them for a new item) and adds to the
    // update's own record (main) the flags those writes raise, and to extra
    // the records they bring (settings changed, roots changed, smart
    // albums changed). Reads the stored values first, so it runs before
    // the caller writes the properties.
    static VXResult write(VXSQLiteDatabase& db, VXExploreBaseItem* item, uint32_t fieldMask, bool isNew,
                          VXExploreServiceChange* main, VXExploreServiceChanges* extra);
    // A folder's or an album's child keys (folders first, then natural name
    // order; an album's sub-albums, then its members).
    static VXResult fillChildren(VXSQLiteDatabase& db, VXExploreBaseItem* item);
    // The keys of the children of a folder or album GUID in that order.
    static VXResult childrenOf(VXSQLiteDatabase& db, const QString& guid, int32_t type,
                               QList<VXExploreKey>* keys);
    // A container's child order as stored: a folder's user order, an
    // album's member positions.
    static VXResult fillChildOrder(VXSQLiteDatabase& db, VXExploreBaseItem* item);
    // Inside the caller's transaction: stores a changed child order (a
    // folder's replaced whole, an album's members moved to their positions);
    // nothing when it was not changed.
    static VXResult writeChildOrder(VXSQLiteDatabase& db, VXExploreBaseItem* item);
    static void childOrderStored(VXExploreBaseItem* item) { item->mChildOrderChanged = false; }
    // A photo's or video's album memberships as stored (the albums whose
    // members it is).
    static VXResult fillMembership(VXSQLiteDatabase& db, VXExploreBaseItem* item);
    // The membership steps were written.
    static void membershipStored(VXExploreBaseItem* item) { item->mMembershipSteps.clear(); }
    // The publish records added were written.
    static void publishDataStored(VXExploreBaseItem* item) { item->mNewPublishData.clear(); }
};

// One item by GUID (null when there is none) with its album members and
// children, read on a connection: the service's own or a read session's.
// children: a container's children are read too (getChildren).
VXResult VXExploreReadItem(VXSQLiteDatabase& db, const QString& guid, VXExploreBaseItem** item,
                           bool children = true);
// A date column's text as the catalog writes it ("2021-06-01T12:30:00.000Z";
// without the "Z" a wall-clock time, read as local time); invalid when
// empty or no date.
QDateTime VXExploreDateOfText(std::string_view text);
// The catalog key of a row's GUID and type.
VXExploreKey VXExploreKeyOf(const QString& guid, int32_t type);
// Whether a file name is one the catalog keeps as a photo or video (image
// or video extension, not a metadata file).
bool VXExploreIsCatalogFile(const QString& fileName);

// A folder the catalog does not know yet that is a catalogued one renamed
// or moved while nobody watched (the application was closed): one gone
// from disk that was beside it or had its name, and whose catalogued
// contents are all in it. Its items move to the folder, keeping their keys.
// True when one did.
bool VXExploreRelinkGoneFolder(VXExploreService& service, const QString& folder, const QString& context);
// The range bounds that select every path strictly inside a folder: paths
// p with lower < p < upper are "folder/..." and nothing else ("/a/bc" is
// not inside "/a/b").
inline QString VXExploreInsideLower(const QString& folder) {
    return folder + QLatin1Char('/');
}
inline QString VXExploreInsideUpper(const QString& folder) {
    return folder + QLatin1Char('0'); // '0' follows '/'
}
