/*
 * Carries one metadata edit as a field code and a value, and converts between that value and a
 * full property record. The constructors reduce their input to the pair, and metadata builds the
 * record from it on first use through propertiesFromValue. Keywords and artists get their own list
 * handling there, while the other fields go through the library's apply function. A small scope
 * guard for a flag and a check against the auto-advance setting complete the code.
 */
#include "breditmetadatamsg.h"

#include "sxsettings.h"
#include "vx/widgets/browser/BItemMetadataParams.h"

namespace {

bool isFieldCode(int32_t code) {
    return code >= 0 && code <= kVXMetadataEditLast;
}

// The parts of a list value: a list as it is, a text split as typed.
QStringList partsOf(const QVariant& value) {
    if (value.type() == QVariant::StringList) return value.toStringList();
    if (value.type() == QVariant::String) return BREditMetaDataMsg::splitListText(value.toString());
    return {};
}

// Keeps the first of equal entries and their order, and drops empty ones; the comparison is
// case-sensitive.
QStringList withoutDuplicates(const QStringList& list) {
    QStringList out;
    for (const QString& s : list)
        if (!s.isEmpty() && !out.contains(s)) out << s;
    return out;
}

} // namespace

BREditMetaDataMsg::BREditMetaDataMsg(int32_t editType, const QVariant& value)
    : mEditType(editType), mValue(value) {}

BREditMetaDataMsg::BREditMetaDataMsg(int32_t editType, const VXExploreMetadataProperties& record)
    : mEditType(editType), mValue(valueFromProperties(editType, &record)) {}

// One message holds one edit, so a later test overrides an earlier one: with a liked state and a
// rating of 3, the result is a rating edit of 3.
BREditMetaDataMsg::BREditMetaDataMsg(const BItemMetadataParams& params) {
    if (!params.value.isNull()) {
        mEditType = kVXMetadataEditLabel;
        mValue = params.value;
    }
    if (params.likeState != -1) {
        mEditType = kVXMetadataEditUserFlag;
        // A state that is neither disliked nor liked stays at not set.
        int32_t flag = kVXMetaDataUserFlagNotSet;
        if (params.likeState == kBrowserItemUserFlagDisliked) flag = kVXMetaDataUserFlagDisliked;
        if (params.likeState == kBrowserItemUserFlagLiked) flag = kVXMetaDataUserFlagLiked;
        mValue = flag;
    }
    // The grid leaves an unchanged rating at -1; the catalog's own "no
    // rating given" counts as unchanged too.
    if (params.rating != -1 && params.rating != VXExploreMetadataProperties::kInvalidRating) {
        mEditType = kVXMetadataEditRating;
        mValue = params.rating;
    }
}

bool BREditMetaDataMsg::isEdit() const {
    return isFieldCode(mEditType);
}

const VXExploreMetadataProperties& BREditMetaDataMsg::metadata() const {
    // Built once and kept, so later calls return a reference to the same record.
    if (!mMetadata)
        mMetadata =
            std::make_shared<const VXExploreMetadataProperties>(propertiesFromValue(mEditType, mValue));
    return *mMetadata;
}

QStringList BREditMetaDataMsg::splitListText(const QString& text) {
    QStringList parts;
    // Parts are trimmed before duplicates are dropped: "a, b,,a " becomes a and b. A part of
    // spaces passes the split, turns empty when trimmed and is dropped afterwards.
    for (const QString& part : text.split(QChar(','), Qt::SkipEmptyParts))
        parts << part.trimmed();
    return withoutDuplicates(parts);
}

VXExploreMetadataProperties BREditMetaDataMsg::propertiesFromValue(int32_t editType, const QVariant& value) {
    VXExploreMetadataProperties record;
    if (!isFieldCode(editType)) return record;
    switch (editType) {
    case kVXMetadataEditKeywordsAdd:
    // Adding and setting build the same record, so only the edit type tells them apart. Duplicates
    // are removed after condensing, as different spellings may condense to one keyword.
    case kVXMetadataEditKeywordsSet: {
        if (value.type() != QVariant::StringList && value.type() != QVariant::String) return record;
        QStringList keywords;
        for (const QString& k : partsOf(value))
            keywords << VXExploreHierarchicalKeywordsModel::condenseHierarchicalKeyword(k);
        record.setKeywords(QStringList(), true);
        record.setHierarchicalKeywords(withoutDuplicates(keywords), true);
        return record;
    }
    // A text is taken whole here, so "a, b" names one keyword, not two.
    case kVXMetadataEditKeywordsRemove:
        if (value.type() == QVariant::StringList)
            record.setKeywords(value.toStringList(), true);
        else if (value.type() == QVariant::String)
            record.setKeywords(QStringList{value.toString()}, true);
        return record;
    case kVXMetadataEditArtists: {
        const QStringList artists = withoutDuplicates(partsOf(value));
        // An empty text or a value of another type gives no artists, which clears the field.
        if (artists.isEmpty())
            record.clearArtists();
        else
            record.setArtists(artists, false);
        return record;
    }
    default:
        // Every other field is set as the catalog applies an edit.
        VXExploreMetadataApplyEdit(editType, value, &record);
        return record;
    }
}

// A null record or a code outside the field range gives an invalid QVariant.
QVariant BREditMetaDataMsg::valueFromProperties(int32_t editType, const VXExploreMetadataProperties* record) {
    if (!record || !isFieldCode(editType)) return QVariant();
    return VXExploreMetadataEditValue(editType, *record);
}

// Holds a reference, so the flag must outlive the guard.
BRAutoAdvanceRulesEnabled::BRAutoAdvanceRulesEnabled(bool& flag) : mFlag(flag) {
    mFlag = true;
}

BRAutoAdvanceRulesEnabled::~BRAutoAdvanceRulesEnabled() {
    // Writes false whatever the flag held before the guard began.
    mFlag = false;
}

bool BRAutoAdvanceRulesEnabled::isEnabled(bool flag) {
    // The caller's flag is tested first, so the settings are read only when it is set; missing
    // settings count as off.
    if (!flag) return false;
    SXSettings* settings = SXSettings::sharedInstance();
    return settings && settings->browseDoAutoAdvance();
}
