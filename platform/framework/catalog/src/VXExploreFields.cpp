// The item fields added for browsing: their setters, how they are read from
// and written to the items table, and the child lists of folders and albums.

#include "VXExploreFields.h"

#include <QSet>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include "VXExploreCatalogScope.h"
#include "VXExploreMessages.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXSQLiteDatabase.h"

// ---------------------------------------------------------------- setters

void VXExploreBaseItem::setNimbrelState(int32_t state) {
    // The kVXExploreWrite group passed by this and the other setters is the one under which
    // VXExploreFieldsAccess::write() stores the column; a field given the wrong group would miss
    // its UPDATE.
    changeField(mNimbrelState, state, kVXExploreWriteCloud);
}

void VXExploreBaseItem::setNimbrelPolicy(int32_t policy) {
    changeField(mNimbrelPolicy, policy, kVXExploreWriteCloud);
}

void VXExploreBaseItem::setNimbrelClientGUID(const QString& guid) {
    changeField(mNimbrelClient, guid, kVXExploreWriteCloud);
}

void VXExploreBaseItem::setNimbrelRoot(bool root) {
    changeField(mNimbrelRoot, root, kVXExploreWriteCloud);
}

// Refuses a record without a positive service or a remote id and then changes nothing. Accepted
// records queue up until write() inserts them, while mPublishedService keeps the last one: after
// services 1 and 2 the item gets two rows and published_service 2.
VXResult VXExploreBaseItem::addPublishData(const VXExplorePublishData& record) {
    if (record.service <= 0 || record.remoteId.isEmpty()) return kVXErrBadArgument;
    mNewPublishData.append(record);
    mPublishedService = record.service;
    markChanged(kVXExploreWritePublish);
    return kVXNoErr;
}

void VXExploreBaseItem::setSidecarConflict(bool conflict) {
    changeField(mSidecarConflict, conflict, kVXExploreWriteConflict);
}

void VXExplorePhoto::setProcessingState(int32_t state) {
    changeField(mProcessingState, state, kVXExploreWriteFileFacts);
}

void VXExplorePhoto::setPhotoKind(int32_t kind) {
    changeField(mPhotoKind, kind, kVXExploreWriteFileFacts);
}

void VXExplorePhoto::setRawTier(int32_t tier) {
    changeField(mRawTier, tier, kVXExploreWriteFileFacts);
}

void VXExplorePhoto::setLayerCount(int32_t count) {
    changeField(mLayerCount, count, kVXExploreWriteFileFacts);
}

void VXExplorePhoto::setMeetsCatalogSize(bool meets) {
    changeField(mMeetsCatalogSize, meets, kVXExploreWriteFileFacts);
}

void VXExplorePhoto::setLrMatchData(const LrMatchData& data) {
    // A NaN would never compare equal to the value already held, and SQLite would keep it as NULL,
    // so a score that is not finite becomes 0.
    changeField(mLrMatchScore, std::isfinite(data.score) ? data.score : 0.0, kVXExploreWriteFileFacts);
    changeField(mLrMatchGenerations, data.generations, kVXExploreWriteFileFacts);
}

void VXExploreFolder::setCatalog(bool root) {
    changeField(mCatalogRoot, root, kVXExploreWriteFolder);
}

void VXExploreFolder::setWatched(bool root) {
    changeField(mWatchedRoot, root, kVXExploreWriteFolder);
}

void VXExploreFolder::setCatalogCount(int32_t count) {
    // A negative count becomes 0: -1 is kept as 0.
    count = std::max(count, 0);
    changeField(mCatalogCount, count, kVXExploreWriteFolder);
}

void VXExploreFolder::setWatchCount(int32_t count) {
    count = std::max(count, 0);
    changeField(mWatchCount, count, kVXExploreWriteFolder);
}

bool VXExploreFolder::setPreviewPolicy(int32_t policy) {
    // False means out of range and leaves the folder untouched; the policy it already has returns
    // true without marking a write.
    if (policy < kVXExploreCatalogPreviewNone || policy > kVXExploreCatalogPreviewStandard) return false;
    if (policy != mPreviewPolicy) {
        mPreviewPolicy = policy;
        markChanged(kVXExploreWriteFolder);
    }
    return true;
}

void VXExploreFolder::setPreviewPhoto(const VXExploreKey& photo) {
    changeField(mPreviewPhoto, photo, kVXExploreWriteFolder);
}

void VXExploreFolder::setFavorite(bool favorite) {
    changeField(mFavorite, favorite, kVXExploreWriteFolder);
}

void VXExploreFolder::setDisplayColor(const QString& color) {
    changeField(mDisplayColor, color, kVXExploreWriteFolder);
}

namespace {

// These two types nest through their own parent_guid, in one album at most; the other items belong
// to albums through rows of album_items. The membership methods and write() split on this.
bool isAlbumItemType(int32_t type) {
    return type == kVXExploreItemStaticAlbum || type == kVXExploreItemSmartAlbum;
}

} // namespace

// Changes the copy in memory; the catalog follows when write() runs. An album item gets a new
// parent, another item gets a step to be replayed there. An empty guid means that the key's value
// is the album's GUID.
VXResult VXExploreBaseItem::addAlbumMembership(const VXExploreKey& album, const QString& guid) {
    const QString albumGuid = guid.isEmpty() ? album.value() : guid;
    if (!album.isValid() || albumGuid.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // An album cannot be its own parent.
    if (albumGuid == mGuid) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (isAlbumItemType(mType)) {
        // Nested in one album at most: the new one replaces the old.
        mAlbums = {album};
        setParentGuid(albumGuid);
        return kVXNoErr;
    }
    // An album whose GUID is already listed adds no second step.
    for (const VXExploreKey& k : mAlbums)
        if (k.value() == albumGuid) return kVXNoErr;
    mAlbums.append(album);
    mMembershipSteps.append({MembershipStep::kAdd, album, albumGuid});
    markChanged(kVXExploreWriteAlbum);
    return kVXNoErr;
}

// True when the copy listed the album or, for an album item, had it as its parent. For another
// item false does not mean that nothing happens: given a GUID, its removal step is queued either
// way.
bool VXExploreBaseItem::removeAlbumMembership(const VXExploreKey& album, const QString& guid) {
    const QString albumGuid = guid.isEmpty() ? album.value() : guid;
    if (albumGuid.isEmpty()) return false;
    bool found = false;
    for (int i = 0; i < mAlbums.size(); ++i)
        if (mAlbums[i].value() == albumGuid) {
            mAlbums.removeAt(i);
            found = true;
            break;
        }
    if (isAlbumItemType(mType)) {
        // Taking an album out of one it is not nested in must not cut it loose from its real
        // parent.
        if (mParentGuid != albumGuid) return found;
        setParentGuid(QString());
        return true;
    }
    // The copy may have been read without its memberships: the step is
    // written whatever the list said.
    mMembershipSteps.append({MembershipStep::kRemove, album, albumGuid});
    markChanged(kVXExploreWriteAlbum);
    return found;
}

void VXExploreBaseItem::clearAlbumMembership() {
    mAlbums.clear();
    if (isAlbumItemType(mType)) {
        setParentGuid(QString());
        return;
    }
    // Steps queued before a clear no longer matter; those queued after it do. Add A, clear, add B
    // leaves clear and add B, so the item ends in B alone.
    mMembershipSteps.clear();
    mMembershipSteps.append({MembershipStep::kClear, VXExploreKey(), QString()});
    markChanged(kVXExploreWriteAlbum);
}

void VXExploreBaseItem::setExists(bool exists) {
    // The field holds the opposite of the argument: exists true with mMissing false is no change,
    // and nothing is marked for writing.
    if (exists == !mMissing) return;
    mMissing = !exists;
    markChanged(kVXExploreWriteFileFacts);
}

void VXExploreBaseItem::setNimbrelRefCount(int32_t count) {
    changeField(mNimbrelRefs, count, kVXExploreWriteCloud);
}

int32_t VXExploreAlbum::itemCount() const {
    // The larger of two lists, not their sum: 0 children and 12 entries in mItems give 12.
    const QList<VXExploreKey> children = getChildren();
    return static_cast<int32_t>(std::max(children.size(), mItems.size()));
}

void VXExploreAlbum::setPublished(bool published) {
    changeField(mPublished, published, kVXExploreWriteAlbum);
}

void VXExploreAlbum::setPreviewPhotoKey(const VXExploreKey& photo) {
    changeField(mPreviewPhoto, photo, kVXExploreWriteAlbum);
}

// ---------------------------------------------------------------- storage

VXExploreKey VXExploreKeyOf(const QString& guid, int32_t type) {
    VXExploreKey k(guid, VXExploreKey::kOriginCatalog, type);
    k.setGuid(true);
    return k;
}

// Takes 26 columns in a fixed order, starting at first; the SELECT that feeds it must keep that
// order. The item's type must be set already, as it decides the casts, and so must an album's
// parent GUID, from which its membership is made.
void VXExploreFieldsAccess::read(const VXSQLiteStatement& s, int first, VXExploreBaseItem* item) {
    item->mProcessingState = s.int32(first);
    item->mPhotoKind = s.int32(first + 1);
    item->mRawTier = s.int32(first + 2);
    item->mLayerCount = s.int32(first + 3);
    item->mSidecarConflict = s.int32(first + 4) != 0;
    item->mNimbrelState = s.int32(first + 5);
    item->mNimbrelPolicy = s.int32(first + 6);
    item->mNimbrelClient = s.text(first + 7);
    item->mNimbrelRoot = s.int32(first + 8) != 0;
    item->mMissing = s.int32(first + 18) != 0;
    item->mNimbrelRefs = s.int32(first + 19);
    item->mPublishedService = s.int32(first + 22);
    item->mLrMatchScore = s.real(first + 23);
    item->mLrMatchGenerations = s.int32(first + 24);
    item->mMeetsCatalogSize = s.int32(first + 25) != 0;
    // A copy just read has nothing waiting to be written; old steps or publish records left in it
    // would be stored again. Memberships of photos are not in these columns: fillMembership()
    // loads them.
    item->mNewPublishData.clear();
    item->mAlbums.clear();
    item->mMembershipSteps.clear();
    if (item->type() == kVXExploreItemStaticAlbum || item->type() == kVXExploreItemSmartAlbum) {
        auto* album = static_cast<VXExploreAlbum*>(item);
        album->mPublished = s.int32(first + 20) != 0;
        const QString preview = s.text(first + 14);
        // The key needs the photo's type as well as its GUID; when the type column is NULL no key
        // can be built and the preview stays empty.
        album->mPreviewPhoto = preview.isEmpty() || s.isNull(first + 15)
                                   ? VXExploreKey()
                                   : VXExploreKeyOf(preview, s.int32(first + 15));
        // An album's membership is the album it is nested in.
        const QString parent = item->parentGuid();
        if (!parent.isEmpty() && !s.isNull(first + 21))
            item->mAlbums.append(VXExploreKeyOf(parent, s.int32(first + 21)));
        return;
    }
    // From here the item is treated as a folder, so the cast below depends on this return.
    if (item->type() != kVXExploreItemFolder) return;
    auto* folder = static_cast<VXExploreFolder*>(item);
    folder->mCatalogRoot = s.int32(first + 9) != 0;
    folder->mWatchedRoot = s.int32(first + 10) != 0;
    folder->mCatalogCount = s.int32(first + 11);
    folder->mWatchCount = s.int32(first + 12);
    folder->mPreviewPolicy = s.int32(first + 13);
    const QString preview = s.text(first + 14);
    folder->mPreviewPhoto = preview.isEmpty() || s.isNull(first + 15)
                                ? VXExploreKey()
                                : VXExploreKeyOf(preview, s.int32(first + 15));
    folder->mFavorite = s.int32(first + 16) != 0;
    folder->mDisplayColor = s.text(first + 17);
}

namespace {

// Runs one UPDATE of the item's row with values and the GUID bound last.
VXResult runUpdate(VXSQLiteDatabase& db, const char* sql, std::initializer_list<QVariant> values,
                   const QString& guid) {
    VXSQLiteStatement s = db.prepare(sql);
    // SQL parameters count from 1 and the GUID takes the last: with two values it is parameter 3,
    // with none, as in the DELETE of a clear, parameter 1. The SQL must therefore name the GUID
    // last.
    int i = 1;
    for (const QVariant& v : values)
        s.bind(i++, v);
    s.bind(i, guid);
    return s.exec();
}

// Empty text is stored as NULL, so these columns have one form for no value.
QVariant textOrNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

// Stores the groups named in the mask and reports what changed: main, which may be null, gains
// flags, while extra, which must not be, gets further records. The first error stops the updates
// after it and is returned. The item's row must exist, as these are UPDATEs, but must still hold
// its old settings and metadata, because the settings check near the end compares against them.
VXResult VXExploreFieldsAccess::write(VXSQLiteDatabase& db, VXExploreBaseItem* item, uint32_t fieldMask,
                                      bool isNew, VXExploreServiceChange* main,
                                      VXExploreServiceChanges* extra) {
    const uint32_t mask = isNew ? kVXExploreWriteAll : fieldMask;
    const QString guid = item->guid();
    const QString context = main ? main->context : QString();
    // The stored values the records compare with.
    int32_t oldSettings = 0;
    bool oldCatalog = false;
    bool oldWatched = false;
    if (!isNew) {
        // Read before the updates below overwrite the root flags. A new item keeps the defaults,
        // so a folder created as a catalog root counts as having just become one.
        VXSQLiteStatement s =
            db.prepare("SELECT nde_settings, catalog_root, watched_root FROM items WHERE guid = ?");
        s.bind(1, guid);
        if (s.next()) {
            oldSettings = s.int32(0);
            oldCatalog = s.int32(1) != 0;
            oldWatched = s.int32(2) != 0;
        } else if (s.error()) {
            return s.error();
        }
    }
    VXResult err = kVXNoErr;
    if (mask & kVXExploreWriteFileFacts)
        err =
            runUpdate(db,
                      "UPDATE items SET processing_state = ?, photo_kind = ?, raw_tier = ?, layer_count = ?, "
                      "lr_match_score = ?, lr_match_generations = ?, meets_catalog_size = ? WHERE guid = ?",
                      {item->mProcessingState, item->mPhotoKind, item->mRawTier, item->mLayerCount,
                       item->mLrMatchScore, item->mLrMatchGenerations, item->mMeetsCatalogSize},
                      guid);
    if (!err && (mask & kVXExploreWriteCloud))
        err = runUpdate(
            db,
            "UPDATE items SET nimbrel_state = ?, nimbrel_policy = ?, nimbrel_client = ?, "
            "nimbrel_root = ? WHERE guid = ?",
            {item->mNimbrelState, item->mNimbrelPolicy, textOrNull(item->mNimbrelClient), item->mNimbrelRoot},
            guid);
    if (!err && (mask & kVXExploreWriteConflict)) {
        err = runUpdate(db, "UPDATE items SET sidecar_conflict = ? WHERE guid = ?", {item->mSidecarConflict},
                        guid);
        // Raised when a conflict is present, not when one is cleared.
        if (main && item->mSidecarConflict) main->flags |= kVXExploreFlagSidecarConflict;
    }
    if (!err && (mask & kVXExploreWriteFileFacts))
        err = runUpdate(db, "UPDATE items SET missing = ? WHERE guid = ?", {item->mMissing}, guid);
    if (!err && (mask & kVXExploreWriteCloud))
        err = runUpdate(db, "UPDATE items SET nimbrel_refs = ? WHERE guid = ?", {item->mNimbrelRefs}, guid);
    if (!err && (mask & kVXExploreWritePublish)) {
        err = runUpdate(db, "UPDATE items SET published_service = ? WHERE guid = ?",
                        {item->mPublishedService}, guid);
        for (const VXExplorePublishData& record : item->mNewPublishData) {
            if (err) break;
            VXSQLiteStatement ins = db.prepare(
                "INSERT INTO publish_records(item_guid, service, remote_id, web_address, published_at) "
                "VALUES(?, ?, ?, ?, ?)");
            ins.bind(1, guid).bind(2, record.service).bind(3, record.remoteId);
            ins.bind(4, textOrNull(record.webAddress));
            // Kept as UTC text with milliseconds: 12:00:00.250 at +02:00 becomes 10:00:00.250Z. An
            // invalid date is stored as NULL.
            ins.bind(5, record.date.isValid() ? QVariant(record.date.toUTC().toString(Qt::ISODateWithMs))
                                              : QVariant());
            err = ins.exec();
        }
    }
    if (!err && (mask & kVXExploreWriteAlbum) && isAlbumItemType(item->type())) {
        const auto* a = static_cast<const VXExploreAlbum*>(item);
        err = runUpdate(
            db, "UPDATE items SET album_published = ?, preview_photo_guid = ? WHERE guid = ?",
            {a->mPublished, textOrNull(a->mPreviewPhoto.isValid() ? a->mPreviewPhoto.value() : QString())},
            guid);
    }
    if (!err && (mask & kVXExploreWriteAlbum) && !isAlbumItemType(item->type())) {
        // The membership steps of a photo: rows of the albums' member
        // lists; a new member comes last.
        QSet<QString> touched;
        // Steps run in the order they were queued, so the last one for an album wins; touched is a
        // set, so an album left and joined again is reported once.
        for (const VXExploreBaseItem::MembershipStep& step : item->mMembershipSteps) {
            if (err) break;
            if (step.kind == VXExploreBaseItem::MembershipStep::kClear) {
                // The albums must be read before the DELETE, which removes the rows that name
                // them.
                VXSQLiteStatement albums =
                    db.prepare("SELECT album_guid FROM album_items WHERE item_guid = ?");
                albums.bind(1, guid);
                while (albums.next())
                    touched.insert(albums.text(0));
                err = albums.error();
                if (!err) err = runUpdate(db, "DELETE FROM album_items WHERE item_guid = ?", {}, guid);
            } else if (step.kind == VXExploreBaseItem::MembershipStep::kRemove) {
                err = runUpdate(db, "DELETE FROM album_items WHERE album_guid = ? AND item_guid = ?",
                                {step.guid}, guid);
                touched.insert(step.guid);
            } else {
                // The position is one past the highest: after 0, 1 and 4 comes 5, and an empty
                // album starts at 0. The SELECT goes through items, so a GUID that names no row of
                // type 3 inserts nothing and is no error.
                VXSQLiteStatement ins =
                    db.prepare("INSERT OR IGNORE INTO album_items(album_guid, item_guid, position) "
                               "SELECT a.guid, ?, (SELECT coalesce(max(position) + 1, 0) FROM album_items "
                               "WHERE album_guid = a.guid) FROM items a WHERE a.guid = ? AND a.type = 3");
                ins.bind(1, guid).bind(2, step.guid);
                err = ins.exec();
                touched.insert(step.guid);
            }
        }
        for (const QString& album : touched) {
            VXExploreServiceChange contents;
            contents.type = kVXExploreChangeAlbumContents;
            contents.kind = kVXExploreItemStaticAlbum;
            contents.key = VXExploreKeyOf(album, kVXExploreItemStaticAlbum);
            contents.guid = album;
            contents.flags = kVXExploreFlagContents;
            contents.context = context;
            extra->append(contents);
        }
    }
    if (!err && (mask & kVXExploreWriteFolder) && item->type() == kVXExploreItemFolder) {
        const auto* f = static_cast<const VXExploreFolder*>(item);
        err = runUpdate(
            db,
            "UPDATE items SET catalog_root = ?, watched_root = ?, catalog_count = ?, "
            "watch_count = ?, preview_policy = ?, preview_photo_guid = ?, favorite = ?, display_color = ? "
            "WHERE guid = ?",
            {f->mCatalogRoot, f->mWatchedRoot, f->mCatalogCount, f->mWatchCount, f->mPreviewPolicy,
             textOrNull(f->mPreviewPhoto.isValid() ? f->mPreviewPhoto.value() : QString()), f->mFavorite,
             textOrNull(f->mDisplayColor)},
            guid);
        // A folder the user catalogues brings the keywords its photos
        // carry into the master keyword list (they were read, but kept out
        // of it, while the folder was only browsed).
        if (!err && f->mCatalogRoot && !oldCatalog) {
            // Reached on the step from not being a root to being one, so saving an old root does
            // not gather its keywords again. The UPDATE above has already set catalog_root when
            // the join runs. A folder row without a path joins nothing.
            VXSQLiteStatement stored =
                db.prepare("SELECT path FROM items WHERE guid = ? AND path IS NOT NULL");
            stored.bind(1, guid);
            QStringList joined;
            if (stored.next())
                err = VXExploreJoinKeywordsInside(db, stored.text(0), &joined);
            else
                err = stored.error();
            for (const QString& keyword : joined)
                extra->append(VXExploreMakeChange(kVXExploreChangeKeyword, VXExploreKey(),
                                                  kVXExploreFlagKeywordCreated, keyword));
        }
        // A flag is set for each root setting that differs from the stored one: catalogued before
        // and now also watched gives the watched flag alone. Turning a root off counts as well.
        uint32_t rootFlags = 0;
        if (f->mCatalogRoot != oldCatalog) rootFlags |= kVXExploreFlagCatalogRoot;
        if (f->mWatchedRoot != oldWatched) rootFlags |= kVXExploreFlagWatchedRoot;
        if (!err && rootFlags) {
            if (main) main->flags |= rootFlags;
            VXExploreServiceChange roots;
            roots.type = kVXExploreChangeRootsChanged;
            roots.kind = kVXExploreItemFolder;
            roots.key = item->key();
            roots.guid = guid;
            roots.flags = rootFlags;
            roots.context = context;
            extra->append(roots);
        }
    }
    if (!err && !isNew && (mask & kVXExploreWriteProperties) && item->ndeSettings() != oldSettings) {
        // The edit settings changed. When that is all the write changed,
        // the update's own record says so (its flags "metadata" only);
        // otherwise a record of its own follows the update's.
        VXExploreBaseItem* stored = nullptr;
        bool onlySettings = false;
        // The read must still find the old row, since this comparison decides whether metadata or
        // blurhash changes too. If it fails, onlySettings stays false and the separate record is
        // used.
        if (VXExploreReadItem(db, guid, &stored) == kVXNoErr && stored) {
            onlySettings = stored->hasMetadata() == item->hasMetadata() &&
                           stored->metadata() == item->metadata() && stored->blurhash() == item->blurhash();
            // VXExploreReadItem() hands over a reference that is ours to release.
            stored->Release();
        }
        // Only a plain update may change its type; a main record of another kind keeps its own and
        // gets a separate settings record beside it.
        if (onlySettings && main && main->type == kVXExploreChangeUpdated) {
            main->type = kVXExploreChangeSettings;
        } else {
            VXExploreServiceChange settings;
            settings.type = kVXExploreChangeSettings;
            settings.kind = item->type();
            settings.key = item->key();
            settings.guid = guid;
            settings.flags = kVXExploreFlagMetadata;
            settings.context = context;
            extra->append(settings);
        }
    }
    // A new smart album, or a write of its album group, is reported even when no value differs
    // from the stored one.
    if (!err && item->type() == kVXExploreItemSmartAlbum && (isNew || (mask & kVXExploreWriteAlbum))) {
        VXExploreServiceChange smart;
        smart.type = kVXExploreChangeSmartAlbums;
        smart.kind = kVXExploreItemSmartAlbum;
        smart.key = item->key();
        smart.guid = guid;
        smart.context = context;
        extra->append(smart);
    }
    return err;
}

// A folder lists its subfolders, then its other items, each by name; an album lists its nested
// albums by name, then its members by position.
VXResult VXExploreFieldsAccess::childrenOf(VXSQLiteDatabase& db, const QString& guid, int32_t type,
                                           QList<VXExploreKey>* keys) {
    keys->clear();
    struct Row {
        QString guid;
        int32_t type;
        QString name;
    };
    std::vector<Row> folders;
    std::vector<Row> others;
    const bool album = type == kVXExploreItemStaticAlbum || type == kVXExploreItemSmartAlbum;
    {
        VXSQLiteStatement s = db.prepare(
            album ? "SELECT guid, type, name FROM items WHERE parent_guid = ? AND type IN (3, 5) "
                    "AND deleted = 0"
                  : "SELECT guid, type, name FROM items WHERE parent_guid = ? AND type IN (1, 2, 6, 7) "
                    "AND deleted = 0");
        s.bind(1, guid);
        while (s.next()) {
            // The test reads as (folder or album) ? folders : others, so an album's nested albums
            // go to the first list and the second stays empty.
            Row r{s.text(0), s.int32(1), s.text(2)};
            (r.type == kVXExploreItemFolder || album ? folders : others).push_back(std::move(r));
        }
        if (s.error()) return s.error();
    }
    auto byName = [](const Row& a, const Row& b) {
        const int c = VXExploreNaturalCompare(a.name, b.name);
        // Equal names fall back to the GUID, so the order does not vary between reads; std::sort
        // alone does not keep equal elements in place.
        return c != 0 ? c < 0 : a.guid < b.guid;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(others.begin(), others.end(), byName);
    for (const Row& r : folders)
        keys->append(VXExploreKeyOf(r.guid, r.type));
    for (const Row& r : others)
        keys->append(VXExploreKeyOf(r.guid, r.type));
    if (album) {
        // Members keep the album's own order.
        VXSQLiteStatement m =
            db.prepare("SELECT a.item_guid, i.type FROM album_items a JOIN items i ON i.guid = a.item_guid "
                       "WHERE a.album_guid = ? ORDER BY a.position");
        m.bind(1, guid);
        while (m.next())
            keys->append(VXExploreKeyOf(m.text(0), m.int32(1)));
        if (m.error()) return m.error();
    }
    return kVXNoErr;
}

VXResult VXExploreFieldsAccess::fillChildren(VXSQLiteDatabase& db, VXExploreBaseItem* item) {
    const int32_t type = item->type();
    if (type != kVXExploreItemFolder && type != kVXExploreItemStaticAlbum && type != kVXExploreItemSmartAlbum)
        return kVXNoErr;
    QList<VXExploreKey> keys;
    // Filled through a local list, so an error leaves the item's old children in place.
    if (VXResult err = childrenOf(db, item->guid(), type, &keys)) return err;
    item->mChildren = keys;
    return kVXNoErr;
}

VXResult VXExploreFieldsAccess::fillChildOrder(VXSQLiteDatabase& db, VXExploreBaseItem* item) {
    const int32_t type = item->type();
    const bool album = type == kVXExploreItemStaticAlbum || type == kVXExploreItemSmartAlbum;
    if (type != kVXExploreItemFolder && !album) return kVXNoErr;
    // Both queries give item, type and position, so one loop reads either; the join leaves out
    // entries whose item is no longer in items. An album's order lives in its member rows, a
    // folder's in child_order.
    VXSQLiteStatement s = db.prepare(album ? "SELECT o.item_guid, i.type, o.position FROM album_items o JOIN "
                                             "items i ON i.guid = o.item_guid "
                                             "WHERE o.album_guid = ?"
                                           : "SELECT o.item_guid, i.type, o.position FROM child_order o JOIN "
                                             "items i ON i.guid = o.item_guid "
                                             "WHERE o.parent_guid = ?");
    s.bind(1, item->guid());
    QMap<VXExploreKey, int32_t> order;
    while (s.next())
        order.insert(VXExploreKeyOf(s.text(0), s.int32(1)), s.int32(2));
    if (s.error()) return s.error();
    item->mChildOrder = order;
    // An order just read is not a change; otherwise the next writeChildOrder() would store it
    // again.
    item->mChildOrderChanged = false;
    return kVXNoErr;
}

VXResult VXExploreFieldsAccess::writeChildOrder(VXSQLiteDatabase& db, VXExploreBaseItem* item) {
    if (!item->mChildOrderChanged) return kVXNoErr;
    const int32_t type = item->type();
    const bool album = type == kVXExploreItemStaticAlbum || type == kVXExploreItemSmartAlbum;
    if (type != kVXExploreItemFolder && !album) return kVXNoErr;
    // A folder's rows in child_order hold nothing but order, so they are deleted and rebuilt, and
    // entries dropped from the map disappear. An album's rows are its membership: deleting them
    // would empty the album, so they are only updated.
    if (!album) {
        VXSQLiteStatement clear = db.prepare("DELETE FROM child_order WHERE parent_guid = ?");
        clear.bind(1, item->guid());
        if (VXResult err = clear.exec()) return err;
    }
    for (auto it = item->mChildOrder.constBegin(); it != item->mChildOrder.constEnd(); ++it) {
        // Keys of items the catalog does not hold are left out.
        VXSQLiteStatement s =
            db.prepare(album ? "UPDATE album_items SET position = ? WHERE album_guid = ? AND item_guid = ?"
                             : "INSERT OR REPLACE INTO child_order(parent_guid, item_guid, position) "
                               "SELECT ?, guid, ? FROM items WHERE guid = ?");
        // The two statements take their parameters in different orders: position, album, item for
        // the update; parent, position, item for the insert.
        if (album)
            s.bind(1, it.value()).bind(2, item->guid()).bind(3, it.key().value());
        else
            s.bind(1, item->guid()).bind(2, it.value()).bind(3, it.key().value());
        if (VXResult err = s.exec()) return err;
    }
    return kVXNoErr;
}

VXResult VXExploreFieldsAccess::fillMembership(VXSQLiteDatabase& db, VXExploreBaseItem* item) {
    // Albums get theirs from the parent in read(), and folders are left as they are.
    if (isAlbumItemType(item->type()) || item->type() == kVXExploreItemFolder) return kVXNoErr;
    VXSQLiteStatement s = db.prepare("SELECT a.album_guid, i.type FROM album_items a JOIN items i ON "
                                     "i.guid = a.album_guid WHERE a.item_guid = ? ORDER BY a.rowid");
    s.bind(1, item->guid());
    QList<VXExploreKey> albums;
    while (s.next())
        albums.append(VXExploreKeyOf(s.text(0), s.int32(1)));
    if (s.error()) return s.error();
    item->mAlbums = albums;
    return kVXNoErr;
}
