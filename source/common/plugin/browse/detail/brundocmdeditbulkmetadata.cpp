#include "brundocmdeditbulkmetadata.h"

#include "ibrcontroller.h"
#include "vx/framework/VXExploreService.h"

namespace {

using M = VXExploreMetadataProperties;

// The text fields a record can give, with the edit type of each: the
// catalog's text edits and the label.
const std::vector<VXExploreMetadataTextEdit>& textFields() {
    static const std::vector<VXExploreMetadataTextEdit> fields = [] {
        std::vector<VXExploreMetadataTextEdit> f = VXExploreMetadataTextEdits();
        f.push_back({kVXMetadataEditLabel, &M::label});
        return f;
    }();
    return fields;
}

// "<Mixed>" stands for values that differ between photos: it is never a
// value to write.
bool isValue(const QString& text) {
    return !text.isEmpty() && text != QLatin1String(M::kMixed);
}

bool isNumberValue(int32_t n) {
    return n != 0 && n != M::kMixedNumber && n != M::kInvalidRating;
}

QStringList valuesOf(const QStringList& list) {
    QStringList out;
    for (const QString& entry : list)
        if (isValue(entry)) out << entry;
    return out;
}

// The keywords the record adds: its paths, or its flat keywords when it
// has no paths.
QStringList addedKeywords(const M& record) {
    const QStringList paths = valuesOf(record.hierarchicalKeywords);
    return paths.isEmpty() ? valuesOf(record.keywords) : paths;
}

} // namespace

BRUndoCmdEditBulkMetaData::BRUndoCmdEditBulkMetaData(IBRController* controller,
                                                     BRGridController* gridController,
                                                     const QList<VXExploreKey>& keys,
                                                     const VXExploreMetadataProperties& record)
    : BRUndoCmdEditMetaData(controller, gridController, keys, BREditMetaDataMsg()), mRecord(record) {
    setText(tr("Edit Metadata"));
}

BRUndoCmdEditBulkMetaData::~BRUndoCmdEditBulkMetaData() {
    // The pass may still read the record.
    wait();
}

QList<int32_t> BRUndoCmdEditBulkMetaData::editTypes() const {
    QList<int32_t> types;
    if (!addedKeywords(mRecord).isEmpty()) types << kVXMetadataEditKeywordsAdd;
    if (!valuesOf(mRecord.artists).isEmpty()) types << kVXMetadataEditArtists;
    for (const VXExploreMetadataTextEdit& f : textFields())
        if (isValue(mRecord.*f.member)) types << f.code;
    if (isNumberValue(mRecord.rating)) types << kVXMetadataEditRating;
    if (isNumberValue(mRecord.userFlag)) types << kVXMetadataEditUserFlag;
    types << kVXMetadataEditTemplate;
    return types;
}

bool BRUndoCmdEditBulkMetaData::hasEdit() const {
    // The template identifier is always written, so there is always an
    // edit; an empty record with no identifier would only unlink photos,
    // which is not what a bulk edit is for.
    return editTypes().size() > 1 || !mRecord.metadataTemplateGUID.empty();
}

bool BRUndoCmdEditBulkMetaData::hasUndoValue(const VXExploreKey& key) const {
    return mBefore.contains(key);
}

bool BRUndoCmdEditBulkMetaData::hasUndoValues() const {
    return !mBefore.isEmpty();
}

VXResult BRUndoCmdEditBulkMetaData::redoItems(VXExploreService* service, TessolProgressMgr* progress) {
    mBefore.clear();
    const VXResult err = BRUndoCmdEditMetaData::redoItems(service, progress);
    // A preset is applied to all the photos or to none: the photos written
    // before a write failed get their values back (a cancelled pass has
    // put them back already), and nothing is left to undo.
    if (err && err != kVXErrCancelled && !mBefore.isEmpty()) undoItems(service, nullptr);
    return err;
}

VXResult BRUndoCmdEditBulkMetaData::undoItems(VXExploreService* service, TessolProgressMgr* progress) {
    const VXResult err = BRUndoCmdEditMetaData::undoItems(service, progress);
    mBefore.clear();
    return err;
}

void BRUndoCmdEditBulkMetaData::collectRefreshNeeds() {
    bool filter = false, sort = false;
    if (IBRController* owner = controller()) {
        for (int32_t type : editTypes()) {
            filter = filter || owner->filterDependsOnEdit(type);
            sort = sort || owner->sortDependsOnEdit(type);
        }
    }
    setRefreshNeeds(filter, sort);
}

VXResult BRUndoCmdEditBulkMetaData::applyEdit(const VXExploreKey& key,
                                              VXExploreMetadataProperties& metadata) {
    mBefore.insert(key, metadata);
    const QStringList keywords = addedKeywords(mRecord);
    if (!keywords.isEmpty()) {
        // Added keywords take the spelling the catalog already knows, as a
        // keyword edit's do.
        VXExploreService* catalog = service();
        VXExploreMetadataApplyEdit(kVXMetadataEditKeywordsAdd,
                                   catalog ? catalog->normalizeKeywordsToMKL(keywords) : keywords, &metadata);
    }
    const QStringList artists = valuesOf(mRecord.artists);
    if (!artists.isEmpty()) metadata.setArtists(artists, false);
    for (const VXExploreMetadataTextEdit& f : textFields())
        if (isValue(mRecord.*f.member)) metadata.*f.member = mRecord.*f.member;
    if (isNumberValue(mRecord.rating)) metadata.setRating(mRecord.rating);
    if (isNumberValue(mRecord.userFlag)) metadata.setUserFlag(mRecord.userFlag);
    metadata.setMetadataTemplateGUID(mRecord.metadataTemplateGUID);
    return kVXNoErr;
}

VXResult BRUndoCmdEditBulkMetaData::restoreEdit(const VXExploreKey& key,
                                                VXExploreMetadataProperties& metadata) {
    const auto found = mBefore.constFind(key);
    if (found == mBefore.constEnd()) return kVXNoErr;
    // Only what the edit wrote goes back: a change made to another field
    // since then stays.
    const M& before = *found;
    if (!addedKeywords(mRecord).isEmpty()) {
        metadata.setHierarchicalKeywords(before.hierarchicalKeywords, false);
        metadata.setKeywords(before.keywords, false);
    }
    if (!valuesOf(mRecord.artists).isEmpty()) metadata.setArtists(before.artists, false);
    for (const VXExploreMetadataTextEdit& f : textFields())
        if (isValue(mRecord.*f.member)) metadata.*f.member = before.*f.member;
    if (isNumberValue(mRecord.rating)) metadata.setRating(before.rating);
    if (isNumberValue(mRecord.userFlag)) metadata.setUserFlag(before.userFlag);
    metadata.setMetadataTemplateGUID(before.metadataTemplateGUID);
    return kVXNoErr;
}

#include "moc_brundocmdeditbulkmetadata.cpp"
