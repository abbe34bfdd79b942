#pragma once
// One metadata edit of the browse module: the field it changes (its edit
// type, a VXExploreMetadataEditCode 0 ... 41, -1 for none) and the value it
// gives that field. The metadata-edit command keeps a copy for redo and
// records each photo's previous value as a message of the same type.
//
// A message is a value: copies share the record built from it (metadata()),
// which is made at most once. Build the record on one thread at a time (the
// command's worker uses its own copy).

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>

#include "vx/framework/VXExploreItem.h"

struct BItemMetadataParams;

class BREditMetaDataMsg {
public:
    // No edit: type -1 and a null value.
    BREditMetaDataMsg() = default;
    BREditMetaDataMsg(int32_t editType, const QVariant& value);
    // The field's current value in a record (valueFromProperties).
    BREditMetaDataMsg(int32_t editType, const VXExploreMetadataProperties& record);
    // The grid's rating, label or like edit: a label gives type 25, a like
    // state type 26 (as the catalog's user flag), a rating type 24; when
    // several are given the last of these wins (a rating over a label).
    explicit BREditMetaDataMsg(const BItemMetadataParams& params);
    virtual ~BREditMetaDataMsg() = default;

    BREditMetaDataMsg(const BREditMetaDataMsg&) = default;
    BREditMetaDataMsg& operator=(const BREditMetaDataMsg&) = default;

    int32_t editType() const { return mEditType; }
    QVariant value() const { return mValue; }
    // Whether the type names a field (0 ... 41).
    bool isEdit() const;

    // The record with only the edited field set, built on first request
    // (propertiesFromValue) and kept.
    const VXExploreMetadataProperties& metadata() const;

    // A new record with only the field of the type set from the value:
    // keyword texts (types 0 and 2) and creator texts (5) are split at
    // commas, each part trimmed, empty parts skipped and duplicates dropped
    // (the first stays); keyword parts are condensed paths. A list value is
    // taken as the parts. Type 1 takes a list, or a text as one keyword.
    // Any type outside 0 ... 41 gives an empty record.
    static VXExploreMetadataProperties propertiesFromValue(int32_t editType, const QVariant& value);
    // The field's current value in a record (null for a null record or a
    // type outside 0 ... 41): keyword types read the hierarchical keywords,
    // 5 the artists, 24 the rating, 25 the label, 26 the user flag, 27 and
    // 28 the capture date, 41 the template identifier, the rest their text.
    static QVariant valueFromProperties(int32_t editType, const VXExploreMetadataProperties* record);
    static QVariant valueFromProperties(int32_t editType, const VXExploreMetadataProperties& record) {
        return valueFromProperties(editType, &record);
    }
    // A list text as the user types it ("Sky , Sea,, sky"): split at commas,
    // parts trimmed of white space (any Unicode space), empty parts
    // skipped, duplicates (case counts) dropped.
    static QStringList splitListText(const QString& text);

private:
    int32_t mEditType = -1;
    QVariant mValue;
    mutable std::shared_ptr<const VXExploreMetadataProperties> mMetadata;
};

// Raises the controller's auto-advance flag for as long as it lives: the
// rating, label and like menu handlers hold one so that their edits move on
// to the next photo when the user asked for that.
class BRAutoAdvanceRulesEnabled {
public:
    explicit BRAutoAdvanceRulesEnabled(bool& flag);
    virtual ~BRAutoAdvanceRulesEnabled();
    BRAutoAdvanceRulesEnabled(const BRAutoAdvanceRulesEnabled&) = delete;
    BRAutoAdvanceRulesEnabled& operator=(const BRAutoAdvanceRulesEnabled&) = delete;

    // The flag is raised and the setting "BrowseDoAutoAdvance" is on
    // (false without settings).
    static bool isEnabled(bool flag);

private:
    bool& mFlag;
};
