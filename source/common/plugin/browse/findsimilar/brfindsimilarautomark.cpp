/*
 * Turns the enabled rules into a score per photo and marks the photos that fall short of their
 * group's best score. applyAutoMarkRules walks the groups and hands each to scoreGroup, which
 * reads the photos through forEachGroupPhoto and copies what the rules need into plain facts. The
 * group maxima are computed from those facts before the first rule is tested, because the
 * comparing rules measure a photo against the whole group. After that, autoMarkRuleApplies is a
 * pure test on the copied values and needs neither catalog nor lock.
 */
#include "brfindsimilarautomark.h"

#include <QFileInfo>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"

#include "brfindsimilarresults.h"
#include "sxhostconfig.h"
#include "sxsettings.h"

namespace {

// The extension is compared whole and without regard to case, so "JPEG" meets "jpeg" but not
// "jpg"; every spelling a rule accepts has to be listed.
bool extensionIn(const VXQtPath& path, std::initializer_list<const char*> extensions) {
    const QString ext = path.extension();
    for (const char* e : extensions)
        if (ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

// Without the settings the list stays empty, and the commands then skip auto-marking altogether;
// the defaults stand in only when the settings answer that no list is stored.
SXAutoMarkRuleList BRFindSimilarStoredRules() {
    SXAutoMarkRuleList rules;
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return rules;
    // A stored list, even one without a usable rule, is the user's choice.
    if (!settings->autoMarkRules(&rules)) rules = SXAutoMarkRules::defaults();
    return rules;
}

BRFindSimilarPhotoFacts BRFindSimilarReadPhotoFacts(VXExploreBaseItem* item) {
    BRFindSimilarPhotoFacts f;
    f.item = item;
    QString guid;
    {
        // The item is locked only while its fields are copied; the file system and the edit
        // records are asked afterwards, so slow lookups do not hold the lock.
        VXExploreItemLocker lock(item);
        guid = item->guid();
        f.path = item->path();
        f.itemType = item->type();
        f.isPhoto = item->type() == kVXExploreItemPhoto || item->type() == kVXExploreItemVersion;
        // An item that is not a VXExplorePhoto keeps kind 0 and so cannot meet the RAW rule.
        if (auto* photo = dynamic_cast<VXExplorePhoto*>(item)) f.photoKind = photo->photoKind();
        f.modified = item->fileModified();
        f.nimbrelState = item->getNimbrel();
        f.hasMetadata = item->hasMetadata();
        if (f.hasMetadata) {
            const VXExploreMetadataProperties& m = item->metadata();
            // Orientation does not matter: 4000 x 6000 and 6000 x 4000 both give 6000.
            f.longerSide = m.height < m.width ? m.width : m.height;
            f.rating = m.rating;
            f.userFlag = m.userFlag;
            f.label = m.label;
            f.location = m.gps;
        }
    }
    const QFileInfo info(f.path.toString());
    // The catalog's date comes first; the file's own date fills in only when the catalog has none
    // and the file exists.
    if (!f.modified.isValid() && info.exists()) f.modified = info.lastModified();
    f.created = f.path.creationDate();
    f.fileSize = info.exists() ? info.size() : 0;
    if (VXNDService* settings = VXNDService::sharedInstance(); settings && !guid.isEmpty()) {
        // The edits made in the product's modules, kept under its key.
        VXNDSettingsWrapper* record = nullptr;
        if (settings->getSettingForPhotoCopy(guid, &record, SXHostConfig::preferredSettingsKey(), false) ==
                kVXNoErr &&
            record) {
            f.hasEditRecord = true;
            // A record with an empty archive still sets hasEditRecord, which is how the Unedited
            // rule tells such a photo from one that has no record at all.
            f.edited = !record->archive().isEmpty();
            f.editDate = record->modified();
            // The record arrives with a reference, given back once its values are copied.
            record->Release();
        }
    }
    return f;
}

// Folds the facts into one set of extremes. An invalid date means "none yet", so the first valid
// date seeds each bound and photos without a date change nothing.
BRFindSimilarGroupMaxima BRFindSimilarGroupMaxima::of(const QList<BRFindSimilarPhotoFacts>& photos) {
    BRFindSimilarGroupMaxima m;
    for (const BRFindSimilarPhotoFacts& p : photos) {
        if (p.modified.isValid()) {
            if (!m.latestModified.isValid() || p.modified > m.latestModified) m.latestModified = p.modified;
            if (!m.earliestModified.isValid() || p.modified < m.earliestModified)
                m.earliestModified = p.modified;
        }
        if (p.created.isValid() && (!m.latestCreated.isValid() || p.created > m.latestCreated))
            m.latestCreated = p.created;
        // Only edited photos take part, so a newer record without edits cannot raise the bound
        // above every edited photo.
        if (p.edited && p.editDate.isValid() && (!m.latestEdit.isValid() || p.editDate > m.latestEdit))
            m.latestEdit = p.editDate;
        if (p.hasMetadata) m.largestSide = std::max(m.largestSide, p.longerSide);
        // The size comes from the file and not from the metadata, so it counts for photos without
        // metadata too.
        m.largestFile = std::max(m.largestFile, p.fileSize);
        // The maximum starts at 0, so a group of unrated photos keeps 0 and the stars rule can
        // tell that nobody has a star.
        if (p.hasMetadata) m.highestRating = std::max(m.highestRating, p.rating);
    }
    return m;
}

bool autoMarkRuleApplies(const BRFindSimilarGroupMaxima& g, const BRFindSimilarPhotoFacts& p,
                         const SXAutoMarkRule& rule) {
    // The action picks the rule; for the Latest, Largest and Published actions the rule's type
    // must also fit, and a type not handled there scores nothing.
    switch (rule.action) {
    case 1: // Prefer RAW
        return p.isPhoto && p.photoKind == kVXExplorePhotoKindRaw;
    case 2: // Prefer VXPhoto
        return extensionIn(p.path, {"vxphoto"});
    case 3: // Prefer JPG
        return extensionIn(p.path, {"jpg", "jpeg", "jpe"});
    case 4: // Prefer PSD
        return p.path.isPhotoshop();
    case 5: // Prefer Edited
        return p.hasEditRecord && p.edited;
    case 6: // Prefer Unedited: a record without edits (no record at all does not score)
        return p.hasEditRecord && !p.edited;
    case 7: // Prefer Original
        return p.itemType == kVXExploreItemPhoto;
    case 8: // Prefer Latest
        // "Not earlier than the latest" lets ties through: with dates of 10:00, 12:00 and 12:00,
        // both photos of 12:00 get the point.
        if (rule.type == 8) return p.modified.isValid() && !(p.modified < g.latestModified);
        if (rule.type == 3) return p.created.isValid() && !(p.created < g.latestCreated);
        // Edited photos: the one whose edit record changed last wins (of the
        // record dates, the latest; records without edits take no part).
        if (rule.type == 2) return p.edited && p.editDate.isValid() && p.editDate == g.latestEdit;
        return false;
    case 9: // Prefer Largest
        if (rule.type == 4) return p.hasMetadata && p.longerSide >= g.largestSide;
        if (rule.type == 5) return p.fileSize >= g.largestFile;
        return false;
    case 10: // Prefer More Stars
        // With ratings 0, 3 and 3 the two photos of 3 score; with 0, 0 and 0 the bound of 1 keeps
        // all of them from scoring.
        return p.hasMetadata && g.highestRating >= 1 && p.rating >= g.highestRating;
    case 11: // Prefer Liked
        return p.hasMetadata && p.userFlag == 4;
    case 12: // Prefer Liked and Unmarked
        // Flag 4 also meets the Liked rule above, so with both rules enabled a liked photo gains
        // two points and one with flag 0 gains one.
        return p.hasMetadata && (p.userFlag == 4 || p.userFlag == 0);
    case 13: // Prefer Oldest: the earliest modification date of the group
        return p.modified.isValid() && !(p.modified > g.earliestModified);
    case 14: // Prefer Published
        return rule.type == 9 && p.nimbrelState == 4;
    case 15: // Prefer Labeled
        return p.hasMetadata && !p.label.isEmpty();
    case 16:
        // The label must equal the English colour name exactly, case included; a label with other
        // text meets only the Labeled rule.
        return p.hasMetadata && p.label == QLatin1String("Red");
    case 17:
        return p.hasMetadata && p.label == QLatin1String("Green");
    case 18:
        return p.hasMetadata && p.label == QLatin1String("Yellow");
    case 19:
        return p.hasMetadata && p.label == QLatin1String("Blue");
    case 20:
        return p.hasMetadata && p.label == QLatin1String("Purple");
    case 21: // Prefer Location Metadata
        return p.hasMetadata && !p.location.isEmpty();
    case 22: // Prefer TIFF
        return extensionIn(p.path, {"tif", "tiff"});
    default:
        // An unknown action gives no point, so a stored rule with an unfamiliar number does no
        // harm to the scores.
        return false;
    }
}

VXResult forEachGroupPhoto(BRFindSimilarResultsGroup* group,
                           const std::function<void(VXExploreBaseItem*)>& function) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXResult last = kVXNoErr;
    for (const VXExploreKey& key : group->photoKeys()) {
        VXExploreBaseItem* item = nullptr;
        VXResult err = catalog->readCopy(key, 64, &item);
        // A read that reports success but yields no item is treated as not found, so the function
        // is never called with null.
        if (err || !item) {
            last = err ? err : kVXErrNotFound;
            if (last != kVXErrCancelled) VX_LOG_EVENT(last);
            continue;
        }
        function(item);
        // The reference from readCopy ends here; a function that keeps the item beyond its call
        // must add its own.
        item->Release();
    }
    return last;
}

VXResult scoreGroup(BRFindSimilarResultsGroup* group, const SXAutoMarkRuleList& rules, int32_t logLevel) {
    if (!group) return kVXNoErr;
    // Each photo is read once and the group's maxima worked out once, where
    // reading the whole group again for every photo and comparing rule grew
    // with the square of the group: the same scores.
    QList<BRFindSimilarPhotoFacts> photos;
    // Filled in step with photos: keys[i] belongs to photos[i], which the scoring loop relies on.
    QList<VXExploreKey> keys;
    const VXResult read = forEachGroupPhoto(group, [&](VXExploreBaseItem* item) {
        // Keeps the item alive after forEachGroupPhoto releases it, since the scoring loop still
        // needs its name.
        item->AddRef();
        photos.append(BRFindSimilarReadPhotoFacts(item));
        VXExploreItemLocker lock(item);
        keys.append(item->key());
    });
    const BRFindSimilarGroupMaxima maxima = BRFindSimilarGroupMaxima::of(photos);
    // Keys as the group holds them (a key the catalog answered under its
    // own form maps back by GUID).
    QHash<QString, VXExploreKey> groupKeys;
    for (const VXExploreKey& key : group->photoKeys())
        groupKeys.insert(key.value(), key);
    int32_t best = 0;
    for (int i = 0; i < photos.size(); ++i) {
        const BRFindSimilarPhotoFacts& photo = photos[i];
        // The score is stored under the group's own key with the same value; when there is none,
        // the catalog's key is used as it is.
        const VXExploreKey key = groupKeys.value(keys[i].value(), keys[i]);
        QByteArray name;
        {
            VXExploreItemLocker lock(photo.item);
            name = photo.item->name().toUtf8();
        }
        if (logLevel > 1) VXLog("*** %s score explanation:\n", name.constData());
        int32_t score = 0;
        for (const SXAutoMarkRule& rule : rules) {
            if (!rule.enabled || !autoMarkRuleApplies(maxima, photo, rule)) continue;
            ++score;
            if (logLevel > 1)
                VXLog("   %s +1\n", SXAutoMarkRules::actionName(rule.action).toUtf8().constData());
        }
        group->setScore(key, score);
        if (logLevel > 0) VXLog("%s score: %d\n", name.constData(), score);
        best = std::max(best, score);
    }
    // Balances the AddRef taken while reading; the item pointers in the facts must not be used
    // after this loop.
    for (BRFindSimilarPhotoFacts& photo : photos)
        photo.item->Release();
    // Scores of 3, 3 and 1 mark only the last photo, as ties for the best stay unmarked. With a
    // best of 0 no photo stands out, so nothing is marked.
    if (best >= 1) {
        for (const VXExploreKey& key : group->photoKeys())
            if (group->score(key) < best) group->setMarked(key, true);
    }
    return read;
}

VXResult applyAutoMarkRules(BRFindSimilarResults* results, int32_t logLevel, const SXAutoMarkRuleList& rules,
                            VXProgress* progress) {
    if (!results) return kVXNoErr;
    const QList<BRFindSimilarResultsGroup*> groups = results->groups();
    VXResult last = kVXNoErr;
    int32_t i = 0;
    for (BRFindSimilarResultsGroup* group : groups) {
        ++i;
        last = scoreGroup(group, rules, logLevel);
        if (last && last != kVXErrCancelled) VX_LOG_EVENT(last);
        // Progress is reported, and a cancel noticed, only after every hundredth group; marks
        // already set in earlier groups stay.
        if (progress && i % 100 == 0) {
            const VXResult err = VXProgressDoProgressUpdateStage(progress, i);
            if (err == kVXErrCancelled) return err;
            if (err) return VX_LOG_EVENT(err);
        }
    }
    return last;
}
